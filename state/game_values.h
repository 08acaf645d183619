// The game-wide values: the flow of a game, the display setting, the six ship controls,
// the two fonts and the shared extra-ship sound. Plain values only, read and written by
// the play field, the records and the shell; nothing here knows a type of theirs.
#pragma once

#include <string>

#include "platform/font.h"
#include "platform/sound.h"

// Game states.
constexpr int STATE_TITLE = 1;
constexpr int STATE_SHIP_LOST = 2;
constexpr int STATE_PLAYING = 3;
constexpr int STATE_PAUSED = 4;
constexpr int STATE_GAME_MENU = 5;
constexpr int STATE_OPTIONS = 6;  // from the title or the in-game menu, back to it on leaving

// The flow of a game.
extern int gameState;       // one of the states above
extern int quitGame;        // 1 ends the frame loop and the program
extern int newGamePending;  // 1: the next StartLevel starts a new game
extern int score;
extern int level;                        // 1 for the first level
extern int shipsLeft;                    // the one in play included
constexpr int extraShipStep = 1000;      // points between two extra ships
extern int nextExtraShipScore;           // the score to exceed for the next extra ship
extern std::string playerName;           // name for a new high score
extern int highScoreSaved;               // 1 once this game's score went into the table
extern int ufoMinDelay;                  // ms
extern int ufoMaxDelay;                  // ms
extern int ufoDelay;                     // ms between saucers in this level
extern int ufoLastSpawn;                 // clock ms of the last saucer or level start
extern int ufoAimError;                  // degrees
constexpr int kUfoAimErrorAtStart = 20;  // degrees, at the start of every game
extern int menuChoice;                   // highlighted item: title menu 1..3, in-game menu 2..4

// The display.
constexpr int screenWidth = 800;
constexpr int screenHeight = 600;
extern int screenMode;  // 0 window, anything else full screen

// The six ship controls (virtual-key codes), copied from the options by LoadOptions.
extern int keyFire;
extern int keyShield;
extern int keyThrust;
extern int keyReverseThrust;
extern int keyRotateLeft;
extern int keyRotateRight;

// Loaded once at start-up and kept.
extern TFont largeFont;  // 42 px display face
extern TFont smallFont;  // 18 px clear face
extern TSound extraShipSound;

// Puts every value above back to its start value; the fonts and the sound stay loaded.
// This is the one place the start values are written: start-up runs it before anything
// reads them.
void ResetGameValues();
