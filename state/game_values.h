// The game-wide values: the flow of a game, the saucers' schedule, the display setting and
// the six ship controls. Plain values only, read and written by the play field, the records
// and the shell; nothing here knows a type of theirs. Each struct carries its start values;
// a reset assigns a fresh one.
#pragma once

#include <string>

#include "state/bindings.h"

// The screens of the frame loop, one frame handler each.
enum class TGameState { Title, ShipLost, Playing, Paused, GameMenu, Options };
constexpr TGameState STATE_TITLE = TGameState::Title;
constexpr TGameState STATE_SHIP_LOST = TGameState::ShipLost;
constexpr TGameState STATE_PLAYING = TGameState::Playing;
constexpr TGameState STATE_PAUSED = TGameState::Paused;
constexpr TGameState STATE_GAME_MENU = TGameState::GameMenu;
// From the title or the in-game menu, and back to it on leaving.
constexpr TGameState STATE_OPTIONS = TGameState::Options;

constexpr int extraShipStep = 1000;      // points between two extra ships
constexpr int kUfoAimErrorAtStart = 20;  // degrees, at the start of every game

// The flow of the program and of one game.
struct TGame {
    TGameState state = STATE_TITLE;
    bool quit = false;                       // ends the frame loop and the program
    bool newGamePending = true;              // the next StartLevel starts a new game
    int score = 0;                           //
    int level = 0;                           // 1 for the first level
    float speedBonus = 0;                    // the level's: each point adds 0.1 pixels per update to an asteroid
    int shipsLeft = 0;                       // the one in play included
    int nextExtraShipScore = extraShipStep;  // the score to exceed for the next extra ship
    std::string playerName;                  // name for a new high score
    bool highScoreSaved = false;             // once this game's score went into the table
    int menuChoice = 1;                      // highlighted item: title menu 1..3, in-game menu 2..4
    bool replay = false;                     // a recorded game played again: it writes no file
    int shipLostFrames = 0;                  // frames the ship-lost screen has been shown
    int tableFloor = 0;                      // the table's lowest score as the frame began (read from outside)
    bool pausedFromOutside = false;          // the pause came from the window's focus or a pad pulled out
};
extern TGame game;

// When the next saucer comes, and how well the saucers shoot.
struct TUfoSchedule {
    int minDelay = 0;                    // ms
    int maxDelay = 0;                    // ms
    int delay = 0;                       // ms between saucers in this level
    int lastSpawn = 0;                   // clock ms of the last saucer or level start
    int aimError = kUfoAimErrorAtStart;  // degrees
    int fireInterval = 1000;             // ms between two shots of a saucer, shared by all
};
extern TUfoSchedule ufoSchedule;

// The screen and the play area, in pixels: everything is drawn to a canvas of this size.
constexpr int screenWidth = 800;
constexpr int screenHeight = 600;
extern int screenMode;  // 0 window, anything else full screen

// The six ship controls play reads (keys[TControl::Fire] ...), copied from the options by
// LoadOptions.
extern TBindings keys;

// Puts every value above back to its start value.
void ResetGameValues();
