#pragma once

#include "duel/colour.h"
#include "duel/marker_view.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace duel {

inline constexpr int kGroupsPerSide = 4;
inline constexpr int kMarkersPerGroup = 5;
inline constexpr std::size_t kMarkersPerSide = std::size_t{kGroupsPerSide} * kMarkersPerGroup;

inline constexpr std::string_view kUncrossedGlyph = "o";
inline constexpr std::string_view kCrossedGlyph = "x";

enum class MarkerSide { Upper, Lower };

// Top-left corner of a marker in pixels of the window's client area.
struct MarkerPoint {
    int left;
    int top;

    friend constexpr bool operator==(MarkerPoint, MarkerPoint) = default;
};

using MarkerArray = std::array<MarkerView*, kMarkersPerSide>;

// The one board: non-owning references, group-major (element g * 5 + p),
// filled once by the window that owns the markers.
extern MarkerArray UpperMarkers;
extern MarkerArray LowerMarkers;

// g in 0..3, p in 0..4; not checked. The marker's element in its side's array.
constexpr std::size_t MarkerIndex(int g, int p) {
    return static_cast<std::size_t>(g) * kMarkersPerGroup + static_cast<std::size_t>(p);
}

// g in 0..3, p in 0..4; not checked. Every group is the same wedge, apex up.
constexpr MarkerPoint MarkerOrigin(MarkerSide side, int g, int p) {
    const int base = side == MarkerSide::Upper ? 8 : 64;
    const int fromApex = p < 2 ? 2 - p : p - 2;
    return {64 * g + 8 * p + 8, 16 * fromApex + base};
}

// Every marker array element must be set; not checked.
// Upper markers back to blue "o", lower markers back to green.
void ResetBoard();

} // namespace duel
