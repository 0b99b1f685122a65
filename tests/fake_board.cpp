#include "fake_board.h"

#include <algorithm>

using duel::Colour;

namespace {

std::string ColourName(Colour colour) {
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

char Cell(const FakeMarker& marker, Colour startColour) {
    if (marker.glyph.size() != 1) {
        return '?';
    }
    const char glyph = marker.glyph[0];
    if (marker.colour == startColour) {
        return glyph;
    }
    if (marker.colour == duel::clRed) {
        return static_cast<char>(glyph - 'a' + 'A');
    }
    return '?';
}

std::string GroupCells(const std::string& picture, int side, int g) {
    const std::size_t sideStart = side == 0 ? 0 : picture.find('|') + 1;
    return picture.substr(sideStart + static_cast<std::size_t>(g) * 6, 5);
}

char UpperOutcome(const std::string& cells) {
    const auto crossed = std::count(cells.begin(), cells.end(), 'X');
    const auto plain = std::count(cells.begin(), cells.end(), 'o');
    if (crossed != 1 || plain != 4) {
        return '?';
    }
    return static_cast<char>('0' + cells.find('X'));
}

char LowerOutcome(const std::string& cells) {
    if (cells == "OoooO") {
        return 'O';
    }
    if (cells == "OOooo") {
        return 'L';
    }
    if (cells == "oooOO") {
        return 'R';
    }
    return '?';
}

} // namespace

void FakeMarker::SetGlyph(std::string_view text) {
    glyph = text;
    log_->push_back(name_ + " glyph " + glyph);
}

void FakeMarker::SetColour(Colour newColour) {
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
    for (std::size_t i = 0; i < upper_.size(); ++i) {
        duel::UpperMarkers[i] = &upper_[i];
        duel::LowerMarkers[i] = &lower_[i];
    }
}

FakeBoardTest::~FakeBoardTest() {
    duel::UpperMarkers.fill(nullptr);
    duel::LowerMarkers.fill(nullptr);
}

std::string FakeBoardTest::Picture() const {
    std::string picture;
    const auto side = [&picture](const std::vector<FakeMarker>& markers, Colour start) {
        for (std::size_t i = 0; i < markers.size(); ++i) {
            if (i > 0 && i % duel::kMarkersPerGroup == 0) {
                picture += ' ';
            }
            picture += Cell(markers[i], start);
        }
    };
    side(upper_, duel::clBlue);
    picture += '|';
    side(lower_, duel::clGreen);
    return picture;
}

std::string FakeBoardTest::Outcome() const {
    const std::string picture = Picture();
    std::string outcome;
    for (int g = 0; g < duel::kGroupsPerSide; ++g) {
        outcome += UpperOutcome(GroupCells(picture, 0, g));
    }
    outcome += '/';
    for (int g = 0; g < duel::kGroupsPerSide; ++g) {
        outcome += LowerOutcome(GroupCells(picture, 1, g));
    }
    return outcome;
}

int ScriptedRandom::RandomBelow(int n) {
    if (next_ >= script_.size()) {
        ADD_FAILURE() << "draw " << next_ + 1 << " (below " << n << ") is past the script";
        ++next_;
        return 0;
    }
    const ScriptedDraw draw = script_[next_++];
    EXPECT_EQ(draw.bound, n) << "draw " << next_ << " asked for the wrong bound";
    return draw.value;
}
