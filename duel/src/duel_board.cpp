#include "duel/duel_board.h"

namespace duel {

MarkerArray UpperMarkers{};
MarkerArray LowerMarkers{};

void ResetBoard() {
    for (int g = 0; g < kGroupsPerSide; ++g) {
        for (int p = 0; p < kMarkersPerGroup; ++p) {
            MarkerView& upper = *UpperMarkers[MarkerIndex(g, p)];
            upper.SetColour(clBlue);
            upper.SetGlyph(kUncrossedGlyph);
            // A lower marker never shows anything but "o", so only its colour returns.
            LowerMarkers[MarkerIndex(g, p)]->SetColour(clGreen);
        }
    }
}

} // namespace duel
