/*
 * Selects the generator the program draws from: the one set by a live guard, or else a built-in
 * one constructed on first use.
 */
#include "duel/random_source.h"

#include "duel/duel_random.h"

namespace duel {

namespace {

RandomSource& BuiltInRandom() {
    static DuelRandom random;
    return random;
}

RandomSource* active = nullptr;

} // namespace

RandomSource& ProgramRandom() {
    return active != nullptr ? *active : BuiltInRandom();
}

ScopedProgramRandom::ScopedProgramRandom(RandomSource& source)
    : previous_(active) {
    active = &source;
}

// Guards may nest, but must end in reverse order of creation.
ScopedProgramRandom::~ScopedProgramRandom() {
    active = previous_;
}

} // namespace duel
