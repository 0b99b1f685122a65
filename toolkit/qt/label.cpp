#include "qt_backend.h"

#include <QLabel>
#include <QPointer>

namespace vcl {

struct TLabel::Impl {
    QPointer<QLabel> label;
};

TLabel::TLabel(TComponent* AOwner)
    : TComponent(AOwner)
    , impl_(std::make_unique<Impl>()) {
    impl_->label = new QLabel;
    QLabel& label = *impl_->label;
    label.setTextFormat(Qt::PlainText);
    // Clicks go through to whatever lies below; only the button acts.
    label.setAttribute(Qt::WA_TransparentForMouseEvents);
    label.setFocusPolicy(Qt::NoFocus);
}

TLabel::~TLabel() {
    delete impl_->label.data();
}

void TLabel::SetParent(TForm& parent) {
    impl_->label->setParent(&parent.Backend().window);
    // Labels lie beneath the form's controls, as text drawn on the form would.
    impl_->label->lower();
    impl_->label->setVisible(true);
    // The parent's font is the label's font now; an empty label is fitted when
    // it gets a caption.
    if (!impl_->label->text().isEmpty()) {
        impl_->label->adjustSize();
    }
}

void TLabel::SetLeft(int left) {
    impl_->label->move(left, impl_->label->y());
}

void TLabel::SetTop(int top) {
    impl_->label->move(impl_->label->x(), top);
}

void TLabel::SetCaption(std::string_view caption) {
    const QString text = ToQString(caption);
    if (impl_->label->text() == text) {
        return;
    }
    impl_->label->setText(text);
    impl_->label->adjustSize();
}

void TLabel::SetAccessibleName(std::string_view name) {
    const QString accessibleName = ToQString(name);
    // Each change is announced to assistive technology; unchanged names are not.
    if (impl_->label->accessibleName() != accessibleName) {
        impl_->label->setAccessibleName(accessibleName);
    }
}

void TLabel::SetFontColor(TColor color) {
    QPalette palette = impl_->label->palette();
    const QColor textColor = ToQColor(color, palette);
    // Setting a palette is costly (it resolves and propagates); most of a
    // reset's colours are already in place.
    if (palette.color(QPalette::WindowText) == textColor) {
        return;
    }
    palette.setColor(QPalette::WindowText, textColor);
    impl_->label->setPalette(palette);
}

} // namespace vcl
