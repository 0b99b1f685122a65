#pragma once

#include "duel/colour.h"

#include <string_view>

namespace duel {

// What the duel logic needs of a marker's display element. The logic never
// reads a marker back: its glyph and colour live in the display element only.
class MarkerView {
public:
    // text is "o" or "x".
    virtual void SetGlyph(std::string_view text) = 0;
    virtual void SetColour(Colour colour) = 0;

protected:
    MarkerView() = default;
    MarkerView(const MarkerView&) = default;
    MarkerView& operator=(const MarkerView&) = default;
    ~MarkerView() = default;
};

} // namespace duel
