// The game-wide values and program-wide objects, kept together in one place, with the one
// function that puts every one of them back to its start value (for tests).
#pragma once

#include <string>

#include "platform/font.h"
#include "platform/sound.h"

class TGameOptions;
class THighScoreTable;
class TStarField;

// Game states.
constexpr int STATE_TITLE = 1;
constexpr int STATE_SHIP_LOST = 2;
constexpr int STATE_PLAYING = 3;
constexpr int STATE_PAUSED = 4;
constexpr int STATE_GAME_MENU = 5;

// The flow of a game.
extern int gameState;           // one of the states above
extern int quitGame;            // 1 ends the frame loop and the program
extern int newGamePending;      // 1: the next StartLevel starts a new game
extern int score;
extern int level;               // 1 for the first level
extern int shipsLeft;           // the one in play included
constexpr int extraShipStep = 1000;  // points between two extra ships
extern int nextExtraShipScore;  // the score to exceed for the next extra ship
extern std::string playerName;  // name for a new high score
extern int highScoreSaved;      // 1 once this game's score went into the table
extern int ufoMinDelay;         // ms
extern int ufoMaxDelay;         // ms
extern int ufoDelay;            // ms between saucers in this level
extern int ufoLastSpawn;        // clock ms of the last saucer or level start
extern int ufoAimError;         // degrees

// The display.
constexpr int screenWidth = 800;
constexpr int screenHeight = 600;
extern int screenMode;          // 0 window, anything else full screen

// The six ship controls (virtual-key codes), copied from the options by LoadOptions.
extern int keyFire;
extern int keyShield;
extern int keyThrust;
extern int keyReverseThrust;
extern int keyRotateLeft;
extern int keyRotateRight;

// Program-wide objects.
extern TFont largeFont;         // 42 px display face
extern TFont smallFont;         // 18 px clear face
extern TSound extraShipSound;
extern TGameOptions options;
extern THighScoreTable highScores;
extern TStarField starField;
extern const std::string highScoreFile;  // "highscores.dat"

// Puts every game-wide value back to its start value (fonts and sounds stay loaded).
void ResetGameGlobals();
