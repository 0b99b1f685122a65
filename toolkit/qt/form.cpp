#include "backend.h"
#include "scale.h"

#include <QFont>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace vcl {

namespace {

double ScreenDotsPerInch() {
    return QGuiApplication::primaryScreen()->logicalDotsPerInchY();
}

QFont LoadFont(const TFontDescription& description, int designDpi) {
    QFont font(ToQString(description.name));
    font.setPixelSize(FontPixels(description.height, designDpi, ScreenDotsPerInch()));
    return font;
}

} // namespace

TForm::TForm(TComponent* AOwner, const TFormDescription& description)
    : TComponent(AOwner)
    , impl_(std::make_unique<Impl>()) {
    QWidget& window = impl_->window;
    window.setWindowTitle(ToQString(description.caption));
    window.resize(description.clientWidth, description.clientHeight);
    window.setFont(LoadFont(description.font, description.pixelsPerInch));
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, ToQColor(description.color, palette));
    palette.setColor(QPalette::WindowText, ToQColor(description.font.color, palette));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
}

void TForm::SetCaption(std::string_view caption) {
    impl_->window.setWindowTitle(ToQString(caption));
}

std::string TForm::Caption() const {
    return impl_->window.windowTitle().toStdString();
}

void TForm::SetClientWidth(int width) {
    impl_->window.resize(width, impl_->window.height());
}

void TForm::SetClientHeight(int height) {
    impl_->window.resize(impl_->window.width(), height);
}

int TForm::ClientWidth() const {
    return impl_->window.width();
}

int TForm::ClientHeight() const {
    return impl_->window.height();
}

void TForm::Show() {
    QWidget& window = impl_->window;
    window.show();
    window.raise();
    window.activateWindow();
    const QWidgetList children = window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    const auto first = std::find_if(children.begin(), children.end(), [](const QWidget* child) {
        return child->focusPolicy() & Qt::TabFocus;
    });
    if (first != children.end()) {
        (*first)->setFocus(Qt::ActiveWindowFocusReason);
    }
}

} // namespace vcl
