#pragma once

// What the Qt backend's parts share; never included outside toolkit/qt.

#include "toolkit/components.h"

#include <QColor>
#include <QPalette>
#include <QString>
#include <QWidget>

namespace vcl {

struct TForm::Impl {
    QWidget window;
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

} // namespace vcl
