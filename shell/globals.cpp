// The game-wide values and their start values.
#include "shell/globals.h"

#include "platform/keyboard.h"
#include "playfield/asteroid.h"
#include "playfield/missile.h"
#include "playfield/ship.h"
#include "playfield/spark.h"
#include "playfield/ufo.h"
#include "records/high_scores.h"
#include "records/options.h"
#include "records/options_screen.h"
#include "shell/pad_input.h"
#include "shell/screens.h"

// Defines the shared values of a game and puts them back for a fresh start. The start values stand
// both here and in ResetGameGlobals, so a change to one needs the same change in the other.
int gameState = STATE_TITLE;
int quitGame = 0;
int newGamePending = 1;
int score = 0;
int level = 0;
int shipsLeft = 0;
int nextExtraShipScore = extraShipStep;
std::string playerName;
int highScoreSaved = 0;
int ufoMinDelay = 0;
int ufoMaxDelay = 0;
int ufoDelay = 0;
int ufoLastSpawn = 0;
int ufoAimError = 20;

int screenMode = 0;
int keyFire = 0;
int keyShield = 0;
int keyThrust = 0;
int keyReverseThrust = 0;
int keyRotateLeft = 0;
int keyRotateRight = 0;

TFont largeFont;
TFont smallFont;
TSound extraShipSound;
const std::string highScoreFile = "highscores.dat";

void ResetGameGlobals() {
    gameState = STATE_TITLE;
    quitGame = 0;
    newGamePending = 1;
    score = 0;
    level = 0;
    shipsLeft = 0;
    nextExtraShipScore = extraShipStep;
    playerName.clear();
    highScoreSaved = 0;
    ufoMinDelay = ufoMaxDelay = ufoDelay = ufoLastSpawn = 0;
    ufoAimError = 20;
    menuChoice = 1;

    // Assigned over in place, so the objects keep their addresses.
    options = TGameOptions();
    highScores = THighScoreTable();
    optionsRow = 1;
    optionsCapturing = 0;
    optionsSaved = 0;

    ResetAsteroids();
    ResetMissiles();
    ResetShip();
    ResetUfos();
    // The list may not exist yet; when it does, it is emptied and kept.
    if (sparkList) sparkList->Clear();
    FlushKeys();
    // Lets go of keys the pad still holds and drops a pending focus loss, which would otherwise
    // pause the game once in play.
    ResetPadInput();
}
