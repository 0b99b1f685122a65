/*
 * Paints a form's labels, works out their bounds in pixels and marks areas for repainting.
 * Painting and measuring both select the form's font, which keeps the bounds in step with the
 * drawn text. Measured sizes are kept by caption in captionSizes, so a repeated caption needs no
 * device context.
 */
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
            // Labels wholly outside the clipping region need not be drawn.
            return RectVisible(dc, &rect) != FALSE;
        },
        [dc](const TLabel::Impl& label) {
            SetTextColor(dc, ToColorRef(label.color));
            const std::wstring caption = ToWide(label.caption);
            TextOutW(dc, label.bounds.left, label.bounds.top, caption.c_str(),
                     static_cast<int>(caption.size()));
        });
    // GDI cannot properly delete a font while it is selected into a device context.
    SelectObject(dc, previous);
}

namespace {

// The caption's width and the font's line height.
SIZE MeasureCaption(const TForm::Impl& form, const std::string& caption) {
    HDC dc = GetDC(form.window);
    const HGDIOBJ previous = SelectObject(dc, form.font);
    const std::wstring text = ToWide(caption);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, previous);
    ReleaseDC(form.window, dc);
    // The height comes from the font, not the text, so even an empty caption gets a full line.
    return {size.cx, metrics.tmHeight};
}

} // namespace

namespace backend {

TRect LabelBounds(TForm& form, const TLabel::Impl& label) {
    TForm::Impl& impl = form.Backend();
    // The caption alone is the key, so an entry holds only for the font it was measured with.
    auto measured = impl.captionSizes.find(label.caption);
    if (measured == impl.captionSizes.end()) {
        measured =
            impl.captionSizes.emplace(label.caption, MeasureCaption(impl, label.caption)).first;
    }
    const SIZE size = measured->second;
    return {Scaled(label.left, impl.scale), Scaled(label.top, impl.scale), size.cx, size.cy};
}

void Invalidate(TForm& form, const std::vector<TRect>& rects) {
    // CombineRgn needs an existing region as its target; starting empty, no rects means nothing is
    // invalidated.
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
    // Posting returns at once; the message is handled later, from the message loop.
    PostMessageW(form.Backend().window, kRepaintChanged, 0, 0);
}

} // namespace backend

} // namespace vcl
