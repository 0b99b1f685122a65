#include "win32_backend.h"

#include <utility>

namespace vcl {

struct TLabel::Impl {
    explicit Impl(TLabel& owner)
        : control{ChildControl::Kind::Label, &owner, ToColorRef(clWindowText)} {}

    ChildControl control;
    HWND window = nullptr;
    HFONT font = nullptr;
    std::wstring caption;
    int left = 0;
    int top = 0;

    // A label sizes itself to its caption in its font.
    void FitToCaption() const {
        if (window == nullptr) {
            return;
        }
        HDC dc = GetDC(window);
        const HGDIOBJ previous = SelectObject(dc, font);
        SIZE size{};
        GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, previous);
        ReleaseDC(window, dc);
        SetWindowPos(window, nullptr, left, top, size.cx, metrics.tmHeight,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // A move keeps the size: nothing to measure.
    void Move() const {
        if (window != nullptr) {
            SetWindowPos(window, nullptr, left, top, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
};

TLabel::TLabel(TComponent* AOwner)
    : TComponent(AOwner)
    , impl_(std::make_unique<Impl>(*this)) {}

TLabel::~TLabel() {
    if (impl_->window != nullptr) {
        DestroyWindow(impl_->window);
    }
}

void TLabel::SetParent(TForm& parent) {
    // Without SS_NOTIFY a static control is transparent to the mouse. Labels
    // lie beneath the form's controls and never paint over them.
    impl_->window =
        CreateChild(L"STATIC", SS_LEFT | SS_NOPREFIX | WS_CLIPSIBLINGS, parent, impl_->control);
    SetWindowPos(impl_->window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    impl_->font = parent.Backend().font;
    SetWindowTextW(impl_->window, impl_->caption.c_str());
    impl_->FitToCaption();
}

void TLabel::SetLeft(int left) {
    impl_->left = left;
    impl_->Move();
}

void TLabel::SetTop(int top) {
    impl_->top = top;
    impl_->Move();
}

void TLabel::SetCaption(std::string_view caption) {
    std::wstring text = ToWide(caption);
    if (text == impl_->caption) {
        return;
    }
    impl_->caption = std::move(text);
    if (impl_->window != nullptr) {
        SetWindowTextW(impl_->window, impl_->caption.c_str());
        impl_->FitToCaption();
    }
}

// Screen readers read a static control's own text; it carries no other name.
void TLabel::SetAccessibleName(std::string_view) {}

void TLabel::SetFontColor(TColor color) {
    const COLORREF textColor = ToColorRef(color);
    // Most of a reset's colours are already in place; repaint only real changes.
    if (textColor == impl_->control.textColor) {
        return;
    }
    impl_->control.textColor = textColor;
    if (impl_->window != nullptr) {
        InvalidateRect(impl_->window, nullptr, TRUE);
    }
}

} // namespace vcl
