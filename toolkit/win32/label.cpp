#include "backend.h"
#include "scale.h"

namespace vcl {

void PaintLabels(HDC dc, const TForm::Impl& form) {
    const HGDIOBJ previous = SelectObject(dc, form.font);
    SetBkMode(dc, TRANSPARENT);
    PaintLabels(
        form.graphics,
        [dc](const TRect& bounds) {
            const RECT rect{bounds.left, bounds.top, bounds.left + bounds.width,
                            bounds.top + bounds.height};
            return RectVisible(dc, &rect) != FALSE;
        },
        [dc](const TLabel::Impl& label) {
            SetTextColor(dc, ToColorRef(label.color));
            const std::wstring caption = ToWide(label.caption);
            TextOutW(dc, label.bounds.left, label.bounds.top, caption.c_str(),
                     static_cast<int>(caption.size()));
        });
    SelectObject(dc, previous);
}

namespace backend {

TRect LabelBounds(TForm& form, const TLabel::Impl& label) {
    const TForm::Impl& impl = form.Backend();
    HDC dc = GetDC(impl.window);
    const HGDIOBJ previous = SelectObject(dc, impl.font);
    const std::wstring caption = ToWide(label.caption);
    SIZE size{};
    GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, previous);
    ReleaseDC(impl.window, dc);
    return {Scaled(label.left, impl.scale), Scaled(label.top, impl.scale), size.cx,
            metrics.tmHeight};
}

void Invalidate(TForm& form, const std::vector<TRect>& rects) {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    for (const TRect& rect : rects) {
        HRGN part =
            CreateRectRgn(rect.left, rect.top, rect.left + rect.width, rect.top + rect.height);
        CombineRgn(region, region, part, RGN_OR);
        DeleteObject(part);
    }
    InvalidateRgn(form.Backend().window, region, TRUE);
    DeleteObject(region);
}

void ScheduleRepaint(TForm& form) {
    PostMessageW(form.Backend().window, kRepaintChanged, 0, 0);
}

} // namespace backend

} // namespace vcl
