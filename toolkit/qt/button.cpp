#include "backend.h"
#include "qt_quirks.h"
#include "scale.h"

#include <QFocusEvent>
#include <QFont>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPointer>

namespace vcl {

namespace {

// The caption is in its form's font unless the button is lower than that
// font's line, which would cut it: a face in Tahoma's place may be far taller
// (Nimbus Sans at 120 dpi is 21 pixels for the 16-pixel button). Then it is
// in the largest pixel size of that face whose line the button holds.
void FitCaption(QPushButton& button) {
    const QFont formFont = button.parentWidget()->font();
    QFont fitted = formFont;
    while (fitted.pixelSize() > 1 && QFontMetrics(fitted).height() > button.height()) {
        fitted.setPixelSize(fitted.pixelSize() - 1);
    }
    // A font of no explicit property leaves the button the form's.
    button.setFont(fitted == formFont ? QFont() : fitted);
}

} // namespace

struct TButton::Impl {
    QPointer<ButtonWidget> button;
    // The form it is on, whose scale it takes: places and sizes come in design pixels.
    TForm::Impl* form = nullptr;

    int ToScreen(int designPixels) const { return Scaled(designPixels, form->scale); }
};

TButton::TButton(TComponent* AOwner, TForm& parent, const TButtonDescription& description)
    : TComponent(AOwner)
    , impl_(std::make_unique<Impl>()) {
    impl_->form = &parent.Backend();
    impl_->button = new ButtonWidget(ToQString(description.caption), &impl_->form->window);
    ButtonWidget& button = *impl_->button;
    button.setGeometry(impl_->ToScreen(description.left), impl_->ToScreen(description.top),
                       impl_->ToScreen(description.width), impl_->ToScreen(description.height));
    FitCaption(button);
    // Enter clicks the focused button as Space does.
    button.setAutoDefault(true);
    QObject::connect(&button, &QPushButton::clicked,
                     [this, &parent] { ClickButton(*this, parent); });
}

TButton::~TButton() {
    delete impl_->button.data();
}

void TButton::SetLeft(int left) {
    // The coordinate that stays is read back from the widget, already in screen pixels, so scaling
    // it again would shift the button.
    impl_->button->move(impl_->ToScreen(left), impl_->button->y());
}

void TButton::SetTop(int top) {
    impl_->button->move(impl_->button->x(), impl_->ToScreen(top));
}

void TButton::SetWidth(int width) {
    impl_->button->resize(impl_->ToScreen(width), impl_->button->height());
}

void TButton::SetHeight(int height) {
    impl_->button->resize(impl_->button->width(), impl_->ToScreen(height));
    FitCaption(*impl_->button);
}

void TButton::SetCaption(std::string_view caption) {
    impl_->button->setText(ToQString(caption));
}

void TButton::SetAccessibleDescription(std::string_view description) {
    QString& held = impl_->button->description;
    held = ToQString(DescriptionToHold(held.toStdString(), description));
    AnnounceDescription(impl_->form->graphics, *this);
}

void ButtonWidget::focusInEvent(QFocusEvent* event) {
    // Qt tells assistive technology of the focus right after this event.
    if (event->reason() == Qt::ActiveWindowFocusReason) {
        HoldFocusToldWithActivation(*this);
    }
    QPushButton::focusInEvent(event);
}

void ButtonWidget::mousePressEvent(QMouseEvent* event) {
    HoldFocusToldUntilRelease();
    QPushButton::mousePressEvent(event);
}

// The click, and the changes it announces, come within the release.
void ButtonWidget::mouseReleaseEvent(QMouseEvent* event) {
    QPushButton::mouseReleaseEvent(event);
    TellHeldFocus();
}

namespace backend {

// The signature is every backend's (graphic_controls.h).
// cppcheck-suppress [constParameter, constParameterReference]
void NotifyDescriptionChange(TButton& button) {
    ButtonWidget& widget = *button.Backend().button;
    // The focus told after the press presents the button with these words:
    // told now as well, an announcement would be heard besides.
    if (!FocusToldLater(widget)) {
        TellNewDescription(widget, widget.description);
    }
}

} // namespace backend

} // namespace vcl
