#pragma once

// The one rule that turns design pixels into screen pixels. Below 144 dpi
// places and sizes stay plain pixels and only the font follows the screen
// (8 points); from 144 dpi on, where plain pixels could no longer hold that
// font, the whole window grows by dpi / 96.

namespace vcl {

inline constexpr double kDesignDotsPerInch = 96.0;
inline constexpr double kScaledFromDotsPerInch = 144.0;

constexpr double ScaleFactor(double dotsPerInch) {
    return dotsPerInch < kScaledFromDotsPerInch ? 1.0 : dotsPerInch / kDesignDotsPerInch;
}

// Rounded to the nearest pixel, halves away from zero.
constexpr int Scaled(int designPixels, double factor) {
    const double scaled = designPixels * factor;
    return static_cast<int>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
}

// The pixel height of a font designed as designPixels high at designDpi, kept
// at the same size in points on a screen of dotsPerInch.
constexpr int FontPixels(int designPixels, int designDpi, double dotsPerInch) {
    const int height = designPixels < 0 ? -designPixels : designPixels;
    return Scaled(height, dotsPerInch / designDpi);
}

} // namespace vcl
