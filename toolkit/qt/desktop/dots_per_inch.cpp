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
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace vcl {

namespace {

void TellBrokenSetting(const std::string& setting) {
    TellUser(NoScreensDotsPerInch(setting));
}

// The whole text as a number of type T, as Qt reads the setting.
template <class T> std::optional<T> Number(std::string_view text) {
    T number{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return number;
}

bool IsScreenSetting(std::optional<double> dotsPerInch) {
    return dotsPerInch.has_value() && IsScreenDotsPerInch(*dotsPerInch);
}

} // namespace

// Qt reads QT_FONT_DPI as a whole number, ignores it where it is none, and
// sizes its own fonts and style by it before the toolkit sees any dpi.
void CheckFontDpiSetting() {
    const char* setting = Variable("QT_FONT_DPI");
    if (!IsSet(setting)) {
        return;
    }
    const std::optional<int> dotsPerInch = Number<int>(setting);
    if (!dotsPerInch || !IsScreenDotsPerInch(*dotsPerInch)) {
        TellBrokenSetting(std::string("QT_FONT_DPI=") + setting);
        SetVariable("QT_FONT_DPI", "96");
    }
}

// Under X11 the screen's dpi is Xft.dpi, which Qt ignores where it is no
// number: it is checked as set, so that a broken one is told either way.
double UsableScreenDotsPerInch() {
    const double reported = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    bool told = false;
    if (!IsSet(Variable("QT_FONT_DPI"))) {
        const std::string xft = XftDotsPerInch();
        if (!xft.empty() && !IsScreenSetting(Number<double>(xft))) {
            TellBrokenSetting("the X resource Xft.dpi: " + xft);
            told = true;
        }
    }
    if (!IsScreenDotsPerInch(reported)) {
        if (!told) {
            std::array<char, 32> number{};
            static_cast<void>(std::snprintf(number.data(), number.size(), "%g", reported));
            TellBrokenSetting(std::string("the screen's ") + number.data());
        }
        // Qt's style sizes its frames by the dpi as well.
        QCoreApplication::setAttribute(Qt::AA_Use96Dpi);
    }
    return UsableDotsPerInch(reported);
}

} // namespace vcl
