#pragma once

#include "duel/random_source.h"

#include <functional>
#include <string>
#include <vector>

// One scripted draw: the bound the roll must ask for and the value it gets.
struct ScriptedDraw {
    int bound;
    int value;
};

// A random source that plays back a script and reports, through onFault, a
// draw asked for with another bound or past the script's end.
class ScriptedRandom final : public duel::RandomSource {
public:
    using FaultReporter = std::function<void(const std::string&)>;

    explicit ScriptedRandom(FaultReporter onFault)
        : onFault_(std::move(onFault)) {}
    ScriptedRandom(std::vector<ScriptedDraw> script, FaultReporter onFault)
        : script_(std::move(script))
        , onFault_(std::move(onFault)) {}

    // Replaces the script and starts it from its first draw.
    void Load(std::vector<ScriptedDraw> script);

    int RandomBelow(int n) override;
    void ReseedFromClock() override { ++reseeds_; }

    std::size_t Draws() const { return next_; }
    int Reseeds() const { return reseeds_; }

private:
    std::vector<ScriptedDraw> script_;
    FaultReporter onFault_;
    std::size_t next_ = 0;
    int reseeds_ = 0;
};
