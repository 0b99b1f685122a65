#include "fake_board.h"

#include <algorithm>

namespace {

std::string ColourName(duel::Colour colour) {
    if (colour == duel::clBlue) {
        return "blue";
    }
    if (colour == duel::clGreen) {
        return "green";
    }
    if (colour == duel::clRed) {
        return "red";
    }
    return "other";
}

} // namespace

void FakeMarker::SetGlyph(std::string_view text) {
    glyph = text;
    log_->push_back(name_ + " glyph " + glyph);
}

void FakeMarker::SetColour(duel::Colour newColour) {
    colour = newColour;
    log_->push_back(name_ + " colour " + ColourName(colour));
}

FakeBoardTest::FakeBoardTest() {
    upper_.reserve(duel::kMarkersPerSide);
    lower_.reserve(duel::kMarkersPerSide);
    for (int g = 0; g < duel::kGroupsPerSide; ++g) {
        for (int p = 0; p < duel::kMarkersPerGroup; ++p) {
            const std::string place = std::to_string(g) + "." + std::to_string(p);
            upper_.emplace_back("U" + place, "", log);
            lower_.emplace_back("L" + place, "o", log);
        }
    }
    const auto address = [](FakeMarker& marker) { return &marker; };
    std::transform(upper_.begin(), upper_.end(), duel::UpperMarkers.begin(), address);
    std::transform(lower_.begin(), lower_.end(), duel::LowerMarkers.begin(), address);
}

FakeBoardTest::~FakeBoardTest() {
    // The arrays outlive the fixture and would otherwise keep pointing at destroyed markers.
    duel::UpperMarkers.fill(nullptr);
    duel::LowerMarkers.fill(nullptr);
}

std::string FakeBoardTest::Picture() const {
    std::string cells;
    for (const FakeMarker& marker : upper_) {
        cells += PictureCell(marker.glyph, marker.colour, duel::clBlue);
    }
    for (const FakeMarker& marker : lower_) {
        cells += PictureCell(marker.glyph, marker.colour, duel::clGreen);
    }
    return PictureOf(cells);
}
