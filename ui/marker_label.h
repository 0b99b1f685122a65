#pragma once

#include "duel/duel_board.h"
#include "duel/marker_view.h"
#include "toolkit/components.h"

#include <string>

// A text label that is a marker of the board: the glyph is its caption, the
// colour its font colour. It names itself for screen readers as it changes.
class TMarkerLabel final : public vcl::TLabel, public duel::MarkerView {
public:
    TMarkerLabel(vcl::TComponent* AOwner, duel::MarkerSide side, int g, int p);

    void SetGlyph(std::string_view text) override;
    void SetColour(duel::Colour colour) override;

private:
    void Describe();

    std::string place_;
    std::string glyph_;
    duel::Colour colour_{};
};
