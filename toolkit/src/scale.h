#pragma once

// The one rule that turns design pixels into screen pixels. Below 144 dpi
// places and sizes stay plain pixels and only the font follows the screen
// (8 points); from 144 dpi on, where plain pixels could no longer hold that
// font, the whole window grows by dpi / 96.

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>

namespace vcl {

inline constexpr double kDesignDotsPerInch = 96.0;
inline constexpr double kScaledFromDotsPerInch = 144.0;
inline constexpr double kLowestScreenDotsPerInch = 48.0;
inline constexpr double kHighestScreenDotsPerInch = 960.0;

// Whether a screen can have this dpi; not a number cannot.
constexpr bool IsScreenDotsPerInch(double dotsPerInch) {
    return dotsPerInch >= kLowestScreenDotsPerInch && dotsPerInch <= kHighestScreenDotsPerInch;
}

// A dpi no screen has is a broken setting, and counts as the design's 96.
constexpr double UsableDotsPerInch(double dotsPerInch) {
    return IsScreenDotsPerInch(dotsPerInch) ? dotsPerInch : kDesignDotsPerInch;
}

// What the program says of a dpi setting no screen has; setting names it
// with its value, such as "QT_FONT_DPI=1".
inline std::string NoScreensDotsPerInch(std::string_view setting) {
    const auto whole = [](double dotsPerInch) {
        return std::to_string(static_cast<int>(dotsPerInch));
    };
    return std::string(setting) + " is no screen's dots per inch (a number from " +
           whole(kLowestScreenDotsPerInch) + " to " + whole(kHighestScreenDotsPerInch) +
           "); counting " + whole(kDesignDotsPerInch);
}

// At most 10, however broken the setting.
constexpr double ScaleFactor(double dotsPerInch) {
    const double usable = UsableDotsPerInch(dotsPerInch);
    return usable < kScaledFromDotsPerInch ? 1.0 : usable / kDesignDotsPerInch;
}

// Rounded to the nearest pixel, halves away from zero, and kept within int.
// factor: a finite number, as ScaleFactor gives.
constexpr int Scaled(int designPixels, double factor) {
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    const double scaled = designPixels * factor;
    const double rounded = scaled < 0 ? scaled - 0.5 : scaled + 0.5;
    return static_cast<int>(std::clamp(rounded, lowest, highest));
}

// The pixel height of a font designed as designPixels high at designDpi, kept
// at the same size in points on a screen of dotsPerInch; never below 1 pixel.
// designDpi > 0; not checked.
constexpr int FontPixels(int designPixels, int designDpi, double dotsPerInch) {
    const int height = designPixels < 0 ? -designPixels : designPixels;
    return std::max(1, Scaled(height, UsableDotsPerInch(dotsPerInch) / designDpi));
}

} // namespace vcl
