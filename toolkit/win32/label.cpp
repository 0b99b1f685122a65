#include "backend.h"
#include "scale.h"

namespace vcl {

namespace {

TRect ToTRect(const RECT& rect) {
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

RECT ToRect(const TRect& rect) {
    return {rect.left, rect.top, rect.left + rect.width, rect.top + rect.height};
}

} // namespace

void PaintLabels(HDC dc, const TForm::Impl& form, const RECT& dirty) {
    const HGDIOBJ previous = SelectObject(dc, form.font);
    SetBkMode(dc, TRANSPARENT);
    // The dirty rectangle bounds the update region; only labels that meet the
    // region itself, the rectangles that changed, are drawn again.
    PaintLabels(form.graphics, ToTRect(dirty), [dc](const TLabel::Impl& label) {
        if (const RECT bounds = ToRect(label.bounds); !RectVisible(dc, &bounds)) {
            return;
        }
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

void Invalidate(TForm& form, const TRect& rect) {
    const RECT dirty = ToRect(rect);
    InvalidateRect(form.Backend().window, &dirty, TRUE);
}

} // namespace backend

} // namespace vcl
