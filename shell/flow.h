// The game's state machine: the six frame handlers, levels, lives, extra ships, the
// saucer's schedule and the end of a game.
#pragma once

#include "records/replay_file.h"
#include "state/game_values.h"

void TitleFrame();
void PlayingFrame();
void PausedFrame();
void GameMenuFrame();
void ShipLostFrame();
void OptionsFrame();

// From a menu: the options screen from the next frame on, with the keys handed to it now,
// so that nothing pressed for the menu acts on it; leaving it returns to the state the
// menu's frame left (play, when Escape and Options were hit in the same frame of the
// in-game menu).
void ShowOptionsScreen();
// The state the options screen returns to: the title's, the in-game menu's or play's.
TGameState OptionsReturnState();

// Nothing left in play: no asteroid, saucer, missile, ship or spark (a replay starts so).
void ClearPlayField();

// Frames the game-over screen is shown before it takes a press (half a second): fire
// hammered as the last ship blew up is not an answer to it.
constexpr int kGameOverGuardFrames = 30;

// A new game when newGamePending is 1, otherwise the next level; enters play.
void StartLevel();
// Fills the level with its budget of asteroids, none within 200 of the ship.
void SpawnLevelAsteroids();
// 15 asteroids of random sizes anywhere, behind the title menu.
void SpawnTitleAsteroids();
// Starts a saucer when the level's delay has run out.
void CheckUfoSpawn();
// Once per game: the score and name into the high-score table as the file holds it now,
// and the table to disk (one line on stderr when it cannot be written), with `recorded`
// (the game that earned the entry, when there is one) kept beside it. When another copy of
// the game holds the table locked, the entry is shown at once and RetryHighScoreSave tries
// again in the next frames; a save that ends by itself (the browser's) is followed by
// RetryHighScoreSave until it has.
void SubmitHighScore(const TReplay* recorded);
// Once a frame (at its end): another try at a table that was locked, for a few frames; then
// one line on stderr, and the entry waits for the next high score or the end of the game.
// A save under way is asked how it ended, and a failure said, once it has.
void RetryHighScoreSave();
// No save waiting to be tried again.
void ResetHighScoreSave();
double Distance(int x1, int y1, int x2, int y2);

// Whether `score` earns a place in the high-score table: it beats the table's lowest score
// as the frame began (the table is the player's file, so the rules read it as the frame's
// input, and a replay gets the recorded one).
bool ScoreEntersTable(int score);

// The saucers' time between shots at a level: 1000 − 100 × level ms, at least 200.
int UfoFireInterval(int forLevel);
