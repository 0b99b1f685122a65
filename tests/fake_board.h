#pragma once

#include "board_picture.h"
#include "duel/duel_board.h"
#include "scripted_random.h"

#include <gtest/gtest.h>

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

// Forty fake markers in the board's arrays, as the window leaves them before
// its first roll except that the upper markers start unset.
class FakeBoardTest : public ::testing::Test {
protected:
    FakeBoardTest();
    ~FakeBoardTest() override;

    std::string Picture() const;
    std::string Outcome() const { return OutcomeOf(Picture()); }

    std::vector<std::string> log;

private:
    std::vector<FakeMarker> upper_;
    std::vector<FakeMarker> lower_;
};

// A scripted source whose faults fail the running test.
inline ScriptedRandom Scripted(std::vector<ScriptedDraw> script) {
    return {std::move(script), [](const std::string& fault) { ADD_FAILURE() << fault; }};
}
