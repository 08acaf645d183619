// Start values from the program's first instruction. Each part writes its start values once,
// in its own reset; start-up runs the whole-game reset before anything is read, and a
// TStartValues beside the values runs the part's reset once more before main, so that code
// that never starts the game (a benchmark, a fuzz target) finds start values too, never a
// row 0 or an empty meter.
#pragma once

struct TStartValues {
    explicit TStartValues(void (*reset)()) { reset(); }
};
