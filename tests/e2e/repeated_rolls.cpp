// Linked into a test build of the program only: every other press rolls the
// outcome before it again (a chance of about one in 50,000 a press), so that
// a screen reader's check can hear a repeated outcome each time it presses.
// The window, its toolkit and its words are the program's own; only the
// random source behind the roll's one seam is replaced. The program itself
// has no such hook and takes no option that could reach one.

#include "duel/duel_random.h"
#include "duel/random_source.h"

#include <QCoreApplication>

#include <vector>

namespace {

// The program's own generator for the first roll (the window's opening
// outcome) and every other one after it; the others play back the draws of
// the roll before.
class RepeatingRolls final : public duel::RandomSource {
public:
    int RandomBelow(int n) override {
        if (repeating_) {
            return last_.at(next_++);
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

void RepeatEveryOtherRoll() {
    static RepeatingRolls rolls;
    static const duel::ScopedProgramRandom seam(rolls);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(RepeatEveryOtherRoll)
