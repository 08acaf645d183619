// The game-wide values. The structs start with their start values; the rest are zero (a
// window, no key bound) until start-up loads the options.
#include "state/game_values.h"

TGame game;
TUfoSchedule ufoSchedule;

int screenMode;
TBindings keys;

void ResetGameValues() {
    game = TGame{};
    ufoSchedule = TUfoSchedule{};
    // Until the options are loaded: a window, and no key bound.
    screenMode = 0;
    keys = TBindings{};
}
