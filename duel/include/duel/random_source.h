#pragma once

namespace duel {

// What the roll and the window need of the program's pseudo-random generator.
class RandomSource {
public:
    // n > 0; not checked. Uniform over 0..n-1; advances the state.
    virtual int RandomBelow(int n) = 0;
    // Replaces the state with one drawn from a fast clock.
    virtual void ReseedFromClock() = 0;

protected:
    RandomSource() = default;
    RandomSource(const RandomSource&) = default;
    RandomSource& operator=(const RandomSource&) = default;
    ~RandomSource() = default;
};

// The program's one source, shared by the roll and the window's handlers.
RandomSource& ProgramRandom();

// Points ProgramRandom() at source until the returned guard is destroyed;
// the seam by which tests script the draws.
class ScopedProgramRandom {
public:
    explicit ScopedProgramRandom(RandomSource& source);
    ~ScopedProgramRandom();
    ScopedProgramRandom(const ScopedProgramRandom&) = delete;
    ScopedProgramRandom& operator=(const ScopedProgramRandom&) = delete;

private:
    RandomSource* previous_;
};

} // namespace duel
