// Linked into test builds of the program only, on Linux and on Windows. In
// one every other press rolls the outcome before it again (a chance of about
// one in 50,000 a press), so that a screen reader's check can hear a repeated
// outcome each time it presses; in the other every other press rolls the
// outcome before with the first upper group's cross one place on, words a
// screen reader may take for the ones before (ROLL_AGAIN_SHIFT, the first
// draw's shift). The window, its toolkit and its words are the program's own;
// only the random source behind the roll's one seam is replaced, before main
// runs. The program itself has no such hook and takes no option that could
// reach one.

#include "duel/duel_random.h"
#include "duel/random_source.h"

#include <vector>

namespace {

// The program's own generator for the first roll (the window's opening
// outcome) and every other one after it; the others play back the draws of
// the roll before.
class RepeatingRolls final : public duel::RandomSource {
public:
    int RandomBelow(int n) override {
        if (repeating_) {
            const int draw = last_.at(next_);
            return next_++ == 0 ? (draw + ROLL_AGAIN_SHIFT) % n : draw;
        }
        const int draw = fresh_.RandomBelow(n);
        last_.push_back(draw);
        return draw;
    }

    void ReseedFromClock() override {
        repeating_ = rolls_++ % 2 == 1;
        next_ = 0;
        if (!repeating_) {
            last_.clear();
            fresh_.ReseedFromClock();
        }
    }

private:
    duel::DuelRandom fresh_;
    std::vector<int> last_;
    std::size_t next_ = 0;
    int rolls_ = 0;
    bool repeating_ = false;
};

RepeatingRolls rolls;
// The program's own source is reached only through a pointer that starts
// null, so this guard takes its place whatever order the statics start in.
const duel::ScopedProgramRandom seam(rolls);

} // namespace
