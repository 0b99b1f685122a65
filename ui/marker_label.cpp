/*
 * Each change of glyph or colour is stored, shown on the label and then passed through State to
 * decide whether the accessible name needs renewing.
 */
#include "marker_label.h"

TMarkerLabel::TMarkerLabel(vcl::TComponent* AOwner, duel::MarkerSide side, int g, int p)
    : vcl::TLabel(AOwner)
    , side_(side)
    , group_(g)
    , position_(p) {}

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

duel::MarkerState TMarkerLabel::State() const {
    // The side decides what counts: a red upper marker without the crossed glyph is still Plain.
    const bool changed =
        side_ == duel::MarkerSide::Upper ? glyph_ == duel::kCrossedGlyph : colour_ == duel::clRed;
    return changed ? duel::MarkerState::Changed : duel::MarkerState::Plain;
}

// Named anew only when its state changes: most calls of a reset change none.
void TMarkerLabel::Describe() {
    const duel::MarkerState state = State();
    // named_ lets the first call through, since namedState_'s default could equal the real state
    // and leave the marker unnamed.
    if (named_ && state == namedState_) {
        return;
    }
    named_ = true;
    namedState_ = state;
    SetAccessibleName(duel::DescribeMarker(side_, group_, position_, state, ReaderLanguage()));
}

duel::Language ReaderLanguage() {
    static const duel::Language language = duel::LanguageOf(vcl::UserLocale());
    return language;
}
