#include "dots_per_inch.h"

#include "environment.h"
#include "scale.h"
#include "x11.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <array>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>

namespace vcl {

namespace {

// The whole text as a number of type T, as Qt reads the setting; 0, no
// screen's dpi, where it is none.
template <class T> T Number(std::string_view text) {
    T number{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) {
        return 0;
    }
    return number;
}

} // namespace

// Qt reads QT_FONT_DPI as a whole number, ignores it where it is none, and
// sizes its own fonts and style by it before the toolkit sees any dpi.
void CheckFontDpiSetting() {
    const char* setting = Variable("QT_FONT_DPI");
    if (!IsSet(setting)) {
        return;
    }
    if (!IsScreenDotsPerInch(Number<int>(setting))) {
        TellUser(NoScreensDotsPerInch(std::string("QT_FONT_DPI=") + setting));
        SetVariable("QT_FONT_DPI", "96");
    }
}

// Under X11 the screen's dpi is Xft.dpi, which Qt ignores where it is no
// number: it is checked as set, so that a broken one is told either way.
double UsableScreenDotsPerInch() {
    const double reported = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    const std::string xft = IsSet(Variable("QT_FONT_DPI")) ? std::string() : XftDotsPerInch();
    const bool xftBroken = !xft.empty() && !IsScreenDotsPerInch(Number<double>(xft));
    if (xftBroken) {
        TellUser(NoScreensDotsPerInch("the X resource Xft.dpi: " + xft));
    }
    if (!IsScreenDotsPerInch(reported)) {
        if (!xftBroken) {
            std::array<char, 32> number{};
            static_cast<void>(std::snprintf(number.data(), number.size(), "%g", reported));
            TellUser(NoScreensDotsPerInch(std::string("the screen's ") + number.data()));
        }
        // Qt's style sizes its frames by the dpi as well.
        QCoreApplication::setAttribute(Qt::AA_Use96Dpi);
    }
    return UsableDotsPerInch(reported);
}

} // namespace vcl
