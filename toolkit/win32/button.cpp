#include "accessibility.h"
#include "backend.h"

namespace vcl {

struct TButton::Impl {
    explicit Impl(TButton& owner)
        : control{ChildControl::Kind::Button, &owner} {}

    ChildControl control;
    HWND window = nullptr;
    AccessibleDescription description;

    RECT Bounds() const {
        RECT bounds{};
        GetWindowRect(window, &bounds);
        MapWindowPoints(HWND_DESKTOP, GetParent(window), reinterpret_cast<POINT*>(&bounds), 2);
        return bounds;
    }
    void Place(int left, int top, int width, int height) const {
        SetWindowPos(window, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
};

TButton::TButton(TComponent* AOwner, TForm& parent, const TButtonDescription& description)
    : TComponent(AOwner)
    , impl_(std::make_unique<Impl>(*this)) {
    impl_->window = CreateChild(L"BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_CLIPSIBLINGS, parent,
                                impl_->control);
    impl_->Place(description.left, description.top, description.width, description.height);
    SetCaption(description.caption);
}

TButton::~TButton() {
    DestroyWindow(impl_->window);
}

void TButton::SetLeft(int left) {
    const RECT r = impl_->Bounds();
    impl_->Place(left, r.top, r.right - r.left, r.bottom - r.top);
}

void TButton::SetTop(int top) {
    const RECT r = impl_->Bounds();
    impl_->Place(r.left, top, r.right - r.left, r.bottom - r.top);
}

void TButton::SetWidth(int width) {
    const RECT r = impl_->Bounds();
    impl_->Place(r.left, r.top, width, r.bottom - r.top);
}

void TButton::SetHeight(int height) {
    const RECT r = impl_->Bounds();
    impl_->Place(r.left, r.top, r.right - r.left, height);
}

void TButton::SetCaption(std::string_view caption) {
    SetWindowTextW(impl_->window, ToWide(caption).c_str());
}

void TButton::SetAccessibleDescription(std::string_view description) {
    impl_->description.Set(impl_->window, description);
}

} // namespace vcl
