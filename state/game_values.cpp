// The game-wide values. Their start values are written once, in ResetGameValues, which also
// runs before main.
#include "state/game_values.h"
#include "state/start_values.h"

int gameState;
int quitGame;
int newGamePending;
int score;
int level;
int shipsLeft;
int nextExtraShipScore;
std::string playerName;
int highScoreSaved;
int ufoMinDelay;
int ufoMaxDelay;
int ufoDelay;
int ufoLastSpawn;
int ufoAimError;
int menuChoice;

int screenMode;
int keyFire;
int keyShield;
int keyThrust;
int keyReverseThrust;
int keyRotateLeft;
int keyRotateRight;

TFont largeFont;
TFont smallFont;
TSound extraShipSound;

void ResetGameValues() {
    gameState = STATE_TITLE;
    quitGame = 0;
    newGamePending = 1;
    score = 0;
    level = 0;
    shipsLeft = 0;
    nextExtraShipScore = extraShipStep;
    playerName.clear();
    highScoreSaved = 0;
    ufoMinDelay = 0;
    ufoMaxDelay = 0;
    ufoDelay = 0;
    ufoLastSpawn = 0;
    ufoAimError = kUfoAimErrorAtStart;
    menuChoice = 1;

    // Until the options are loaded: a window, and no key bound.
    screenMode = 0;
    keyFire = keyShield = keyThrust = keyReverseThrust = keyRotateLeft = keyRotateRight = 0;
}

const TStartValues gameValuesAtStart(ResetGameValues);
