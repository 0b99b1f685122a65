#include "backend.h"
#include "scale.h"

#include <QFont>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QStaticText>

#include <algorithm>
#include <cmath>

namespace vcl {

FormWindow::FormWindow(const GraphicControls& graphics)
    : graphics_(graphics) {
    InstallAccessibility();
}

// The reference returned is into the cache, so it must not be kept across a font change.
const CaptionLayout& FormWindow::Layout(const std::string& caption) {
    auto cached = captions_.find(caption);
    if (cached == captions_.end()) {
        const QString text = ToQString(caption);
        QStaticText laidOut(text);
        // Without this, a caption that looks like markup would be drawn as rich text, while the
        // metrics below measure it as plain.
        laidOut.setTextFormat(Qt::PlainText);
        laidOut.prepare(QTransform(), font());
        const QSize size =
            QFontMetrics(font()).boundingRect(QRect(), Qt::AlignLeft | Qt::AlignTop, text).size();
        cached = captions_.emplace(caption, CaptionLayout{laidOut, size}).first;
    }
    return cached->second;
}

void FormWindow::changeEvent(QEvent* event) {
    // Cached layouts belong to the old font. The labels' stored bounds stay as they are until
    // RefitLabels measures again.
    if (event->type() == QEvent::FontChange) {
        captions_.clear();
    }
    QWidget::changeEvent(event);
}

void FormWindow::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRegion& dirty = event->region();
    PaintLabels(
        graphics_, [&](const TRect& bounds) { return dirty.intersects(ToQRect(bounds)); },
        [&](const TLabel::Impl& label) {
            // The colour is looked up at each paint, so a WindowText label takes the form's font
            // colour, which the constructor puts in the palette.
            painter.setPen(ToQColor(label.color, palette()));
            painter.drawStaticText(label.bounds.left, label.bounds.top, Layout(label.caption).text);
        });
}

TForm::TForm(TComponent* AOwner, const TFormDescription& description)
    : TComponent(AOwner)
    , impl_(std::make_unique<Impl>()) {
    QWidget& window = impl_->window;
    // Under X11 Qt's own scaling is off and the dots per inch are Xft.dpi's;
    // under Wayland they stay 96 and the compositor's scale is Qt's device
    // pixel ratio, so the window is not grown twice.
    const double dotsPerInch = Application().Backend().qt.dotsPerInch;
    impl_->scale = ScaleFactor(dotsPerInch);
    window.setWindowTitle(ToQString(description.caption));
    window.resize(Scaled(description.clientWidth, impl_->scale),
                  Scaled(description.clientHeight, impl_->scale));
    QFont font(ToQString(description.font.name));
    font.setPixelSize(FontPixels(description.font.height, description.pixelsPerInch, dotsPerInch));
    window.setFont(font);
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
    impl_->window.resize(Scaled(width, impl_->scale), impl_->window.height());
}

void TForm::SetClientHeight(int height) {
    impl_->window.resize(impl_->window.width(), Scaled(height, impl_->scale));
}

// Design pixels, as they were set: a scale of 1.5 or more undoes the rounding.
int TForm::ClientWidth() const {
    // At scale 1.5 a window 151 pixels wide gives 100.67, read back as 101.
    return static_cast<int>(std::lround(impl_->window.width() / impl_->scale));
}

int TForm::ClientHeight() const {
    return static_cast<int>(std::lround(impl_->window.height() / impl_->scale));
}

void TForm::Show() {
    QWidget& window = impl_->window;
    window.show();
    window.raise();
    window.activateWindow();
    // Labels are not widgets, so they never take part; a child that takes focus only by click is
    // passed over too.
    const QWidgetList children = window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    const auto first = std::find_if(children.begin(), children.end(), [](const QWidget* child) {
        return child->focusPolicy() & Qt::TabFocus;
    });
    if (first != children.end()) {
        (*first)->setFocus(Qt::ActiveWindowFocusReason);
    }
}

} // namespace vcl
