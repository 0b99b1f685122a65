#include "marker_label.h"

namespace {

std::string ColourWord(duel::Colour colour) {
    if (colour == duel::clRed) {
        return "red";
    }
    if (colour == duel::clBlue) {
        return "blue";
    }
    return "green";
}

} // namespace

TMarkerLabel::TMarkerLabel(vcl::TComponent* AOwner, duel::MarkerSide side, int g, int p)
    : vcl::TLabel(AOwner)
    , place_(std::string(side == duel::MarkerSide::Upper ? "upper" : "lower") + " group " +
             std::to_string(g + 1) + ", position " + std::to_string(p + 1) + ": ") {}

void TMarkerLabel::SetGlyph(std::string_view text) {
    glyph_ = text;
    SetCaption(text);
    Describe();
}

void TMarkerLabel::SetColour(duel::Colour colour) {
    colour_ = colour;
    SetFontColor(vcl::TColor::Rgb(colour.red, colour.green, colour.blue));
    Describe();
}

void TMarkerLabel::Describe() {
    const std::string state = glyph_ == duel::kCrossedGlyph ? "crossed" : ColourWord(colour_);
    SetAccessibleName(place_ + state);
}
