#pragma once

#include "duel/duel_board.h"
#include "duel/random_source.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

// A marker that remembers what it shows and logs every call in order.
class FakeMarker final : public duel::MarkerView {
public:
    FakeMarker(std::string name, std::string startGlyph, std::vector<std::string>& log)
        : glyph(std::move(startGlyph))
        , name_(std::move(name))
        , log_(&log) {}

    void SetGlyph(std::string_view text) override;
    void SetColour(duel::Colour colour) override;

    std::string glyph;
    duel::Colour colour{1, 2, 3};

private:
    std::string name_;
    std::vector<std::string>* log_;
};

// Forty fake markers in the board's arrays, as the window would leave them
// before its first roll except that upper markers start unset.
class FakeBoardTest : public ::testing::Test {
protected:
    FakeBoardTest();
    ~FakeBoardTest() override;

    // Per marker: its glyph if in the side's start colour, upper case if red,
    // '?' for anything else; groups spaced, sides split by '|':
    // "ooooo ooooo ooooo ooooo|ooooo ooooo ooooo ooooo".
    std::string Picture() const;
    // "0123/OLRO": crossed position per upper group, reddened pair per lower
    // group; '?' for a group that shows no legal outcome.
    std::string Outcome() const;

    FakeMarker& Upper(int g, int p) {
        return upper_[static_cast<std::size_t>(duel::MarkerIndex(g, p))];
    }
    FakeMarker& Lower(int g, int p) {
        return lower_[static_cast<std::size_t>(duel::MarkerIndex(g, p))];
    }

    std::vector<std::string> log;

private:
    std::vector<FakeMarker> upper_;
    std::vector<FakeMarker> lower_;
};

// A random source that plays back a script of (bound, value) draws and fails
// the test when asked for a different bound or for more draws than scripted.
struct ScriptedDraw {
    int bound;
    int value;
};

class ScriptedRandom final : public duel::RandomSource {
public:
    explicit ScriptedRandom(std::vector<ScriptedDraw> script)
        : script_(std::move(script)) {}

    int RandomBelow(int n) override;
    void ReseedFromClock() override { ++reseeds; }

    std::size_t Draws() const { return next_; }
    int reseeds = 0;

private:
    std::vector<ScriptedDraw> script_;
    std::size_t next_ = 0;
};
