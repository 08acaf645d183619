// Worlds for the benchmarks: the real game started once without a window, and play fields
// built to order (the heaviest moments of play, an ordinary level).
#pragma once

// Starts the game once (in a temporary folder, silent, hand-moved clock).
void StartBenchGame();

// A game in play with the given numbers of objects; the ship at the centre, asteroids kept
// away from it so the frame measured is not a frame of loss.
struct TWorldRecipe {
    int asteroids = 0;
    int saucers = 0;
    int missiles = 0;
    int bursts = 0;
};
void BuildWorld(const TWorldRecipe& recipe);

// The heaviest moments of play: 10,000 sparks from 20 bursts among 60 rocks, 5 saucers and
// 30 missiles.
constexpr TWorldRecipe kStressWorld{.asteroids = 60, .saucers = 5, .missiles = 30, .bursts = 20};
// An ordinary level: 40 rocks, a saucer, a few missiles and one burst.
constexpr TWorldRecipe kOrdinaryWorld{.asteroids = 40, .saucers = 1, .missiles = 4, .bursts = 1};
