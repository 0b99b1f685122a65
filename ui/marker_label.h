#pragma once

#include "duel/duel_board.h"
#include "duel/marker_view.h"
#include "duel/outcome_words.h"
#include "toolkit/components.h"

#include <string>

// A text label that is a marker of the board: the glyph is its caption, the
// colour its font colour. It names its place and state for screen readers.
class TMarkerLabel final : public vcl::TLabel, public duel::MarkerView {
public:
    TMarkerLabel(vcl::TComponent* AOwner, duel::MarkerSide side, int g, int p);

    void SetGlyph(std::string_view text) override;
    void SetColour(duel::Colour colour) override;

    // Crossed for an upper marker showing "x", marked for a red lower marker.
    duel::MarkerState State() const;

private:
    void Describe();

    duel::MarkerSide side_;
    int group_;
    int position_;
    std::string glyph_;
    duel::Colour colour_{};
    bool named_ = false;
    duel::MarkerState namedState_{};
};

// The language of the user's locale, read once.
duel::Language ReaderLanguage();
