#pragma once

// What the Qt backend's parts share; never included outside toolkit/.

#include "desktop.h"
#include "graphic_controls.h"
#include "toolkit/components.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QPushButton>
#include <QSize>
#include <QStaticText>
#include <QString>
#include <QWidget>

#include <array>
#include <map>
#include <string>

namespace vcl {

// A caption laid out and measured once in the window's font: the board only
// ever shows "o" and "x".
struct CaptionLayout {
    QStaticText text;
    QSize size;
};

// The form's window: it paints the form's labels, which have no widget, and
// stands for them to assistive technology (accessibility.cpp).
class FormWindow final : public QWidget {
public:
    explicit FormWindow(const GraphicControls& graphics);

    const GraphicControls& Graphics() const { return graphics_; }

    const CaptionLayout& Layout(const std::string& caption);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    const GraphicControls& graphics_;
    std::map<std::string, CaptionLayout> captions_;
};

// A form's push button, with the words assistive technology reads for it
// besides its caption (accessibility.cpp).
class ButtonWidget final : public QPushButton {
    Q_OBJECT

public:
    using QPushButton::QPushButton;

    QString description;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// A press on a button that also made its window active (a click coming from
// another window): assistive technology hears of the button's focus once the
// press is over, after what the press changed (accessibility.cpp). Told of the
// focus first, a screen reader presents the button with its description as it
// is by the time it gets there and may speak the change again (Orca 43 does,
// twice). Told after the press, the focus brings the new words once, and the
// change itself is not told (an announcement would be spoken besides).
void HoldFocusToldWithActivation(QWidget& widget);
void HoldFocusToldUntilRelease();
void TellHeldFocus();
// Whether widget's focus is held back, to be told after the press.
bool FocusToldLater(const QWidget& widget);

// Qt finds the form's and the button's accessible interfaces through the
// toolkit's factory; installed once, when the first form is made.
void InstallAccessibility();

struct TForm::Impl {
    // Before the window: its accessible interfaces read the labels until the
    // window is gone, while Qt destroys it.
    GraphicControls graphics;
    FormWindow window{graphics};
    // Design pixels to screen pixels (scale.h).
    double scale = 1.0;
};

struct TApplication::Impl {
    // The program takes no arguments, so Qt sees none either.
    int argc = 1;
    std::array<char, 5> name{'d', 'u', 'e', 'l', '\0'};
    std::array<char*, 2> argv{name.data(), nullptr};
    // Qt, and the primary screen's dots per inch as the scale can use them (scale.h).
    QtOnDesktop qt;
    void Start();
    // The loop's own exit code: a platform plugin may end it with a failure.
    int RunMessageLoop();
    void Stop();
};

inline QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// System colours come from the widget style's own palette.
inline QColor ToQColor(TColor color, const QPalette& palette) {
    switch (color.kind) {
    case TColor::Kind::ButtonFace:
        return palette.color(QPalette::Button);
    case TColor::Kind::WindowText:
        return palette.color(QPalette::WindowText);
    case TColor::Kind::Rgb:
        break;
    }
    return {color.red, color.green, color.blue};
}

inline QRect ToQRect(const TRect& rect) {
    return {rect.left, rect.top, rect.width, rect.height};
}

} // namespace vcl
