#pragma once

#include <cstdint>

namespace duel {

// A marker's text colour as red, green and blue components 0-255.
struct Colour {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;

    friend constexpr bool operator==(Colour, Colour) = default;
};

inline constexpr Colour clBlue{0, 0, 255};
inline constexpr Colour clGreen{0, 128, 0};
inline constexpr Colour clRed{255, 0, 0};

} // namespace duel
