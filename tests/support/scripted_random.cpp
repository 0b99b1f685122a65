/*
 * Plays scripted values back in order and counts each request, even one past the end; after
 * reporting a fault it still returns a value.
 */
#include "scripted_random.h"

void ScriptedRandom::Load(std::vector<ScriptedDraw> script) {
    script_ = std::move(script);
    next_ = 0;
}

int ScriptedRandom::RandomBelow(int n) {
    const std::size_t draw = next_++;
    if (draw >= script_.size()) {
        onFault_("draw " + std::to_string(draw + 1) + " (below " + std::to_string(n) +
                 ") is past the script");
        // Zero is within range for any positive bound.
        return 0;
    }
    if (script_[draw].bound != n) {
        onFault_("draw " + std::to_string(draw + 1) + " asked for a draw below " +
                 std::to_string(n) + ", the script has " + std::to_string(script_[draw].bound));
    }
    return script_[draw].value;
}
