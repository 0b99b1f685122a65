#include "accessibility.h"
#include "backend.h"

namespace vcl {

struct TButton::Impl {
    Impl(TButton& owner, TForm& parent)
        : control{ChildControl::Kind::Button, &owner}
        , form(parent.Backend()) {}

    ChildControl control;
    TForm::Impl& form;
    HWND window = nullptr;
    AccessibleDescription description;
    // What description holds, as the toolkit gave it.
    std::string held;

    // Moves the button to control.place, at the form's scale.
    void Place() const { PlaceChild(window, control, form); }
};

TButton::TButton(TComponent* AOwner, TForm& parent, const TButtonDescription& description)
    : TComponent(AOwner)
    , impl_(std::make_unique<Impl>(*this, parent)) {
    impl_->window = CreateChild(L"BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_CLIPSIBLINGS, parent,
                                impl_->control);
    // CreateChild makes the window with no size, so the whole place is recorded first and applied
    // in one move.
    impl_->control.place = {description.left, description.top, description.width,
                            description.height};
    impl_->Place();
    SetCaption(description.caption);
}

TButton::~TButton() {
    // Done while impl_ still lives: the window's last messages may reach the subclass that points
    // at description.
    DestroyWindow(impl_->window);
}

void TButton::SetLeft(int left) {
    impl_->control.place.left = left;
    impl_->Place();
}

void TButton::SetTop(int top) {
    impl_->control.place.top = top;
    impl_->Place();
}

void TButton::SetWidth(int width) {
    impl_->control.place.width = width;
    impl_->Place();
}

void TButton::SetHeight(int height) {
    impl_->control.place.height = height;
    impl_->Place();
}

void TButton::SetCaption(std::string_view caption) {
    SetWindowTextW(impl_->window, ToWide(caption).c_str());
}

void TButton::SetAccessibleDescription(std::string_view description) {
    impl_->held = DescriptionToHold(impl_->held, description);
    impl_->description.Set(impl_->window, impl_->held);
    AnnounceDescription(impl_->form.graphics, *this);
}

namespace backend {

// For the button's own object, which a screen reader speaks while it has the
// focus.
void NotifyDescriptionChange(TButton& button) {
    NotifyWinEvent(EVENT_OBJECT_DESCRIPTIONCHANGE, button.Backend().window, OBJID_CLIENT,
                   CHILDID_SELF);
}

} // namespace backend

} // namespace vcl
