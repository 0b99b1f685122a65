#include "backend.h"

#include <QPointer>
#include <QPushButton>

namespace vcl {

struct TButton::Impl {
    QPointer<QPushButton> button;
};

TButton::TButton(TComponent* AOwner, TForm& parent, const TButtonDescription& description)
    : TComponent(AOwner)
    , impl_(std::make_unique<Impl>()) {
    impl_->button = new QPushButton(ToQString(description.caption), &parent.Backend().window);
    QPushButton& button = *impl_->button;
    button.setGeometry(description.left, description.top, description.width, description.height);
    // Enter clicks the focused button as Space does.
    button.setAutoDefault(true);
    QObject::connect(&button, &QPushButton::clicked,
                     [this, &parent] { ClickButton(*this, parent); });
}

TButton::~TButton() {
    delete impl_->button.data();
}

void TButton::SetLeft(int left) {
    impl_->button->move(left, impl_->button->y());
}

void TButton::SetTop(int top) {
    impl_->button->move(impl_->button->x(), top);
}

void TButton::SetWidth(int width) {
    impl_->button->resize(width, impl_->button->height());
}

void TButton::SetHeight(int height) {
    impl_->button->resize(impl_->button->width(), height);
}

void TButton::SetCaption(std::string_view caption) {
    impl_->button->setText(ToQString(caption));
}

void TButton::SetAccessibleDescription(std::string_view description) {
    impl_->button->setAccessibleDescription(ToQString(description));
}

} // namespace vcl
