// Replays: every game is recorded, from its set-up to its end, and a recorded game can be
// played again exactly: watched in the window, shown on the title when nobody plays
// (attract mode), or re-simulated without a window to check its score.
//
// A replay puts back, frame by frame, everything the rules read from outside the game's
// state: the key table (the pad arrives there too), the clock's readings and a pause
// forced from outside (the window losing the focus). With the random generator's state at
// the new game (the seed), those frames give the same game again.
#pragma once

#include <cstdint>
#include <string>

#include "records/replay_file.h"

// --- Hooks in the game's flow ---

// A new game is being set up (StartLevel, before anything random is drawn): a replay puts
// the generator's state back to its seed; otherwise the recording of the game begins, with
// the generator's state as its seed.
void SeedNewGame();
// The game ends in this frame: ENTER on the game-over screen, or Exit Game.
void NoteGameEnded(TReplayEnding ending);
// Step calls these around the frame's handler.
void BeforeFrame();
void AfterFrame();
// At the end of each frame, in place of the player's input handling while a replay
// plays: the watcher's keys (any key ends attract mode, Escape ends a watched replay).
void FollowReplayWatcher();
// At the end of each frame otherwise: a title left alone for kAttractIdleMs starts the
// best recorded game.
void FollowTitleIdle();

// --- Playing back ---

enum class TReplayUse {
    Watch,    // --replay: in the window, with sound; the program ends with it
    Attract,  // on the title, silent; back to the title at its end or at any key
    Verify,   // --verify-replay: no window, nothing drawn, as fast as it goes
};

constexpr int kAttractIdleMs = 20000;

bool ReplayPlaying();
// Starts playing `replay` from the next frame on. The player's state (the title, the
// options, the bindings) is put back when it ends.
void StartReplay(const TReplay& replay, TReplayUse use);

// How a replay played back ended.
struct TReplayOutcome {
    std::int32_t score = 0;                 // the score it reached
    std::uint32_t frames = 0;               // the frames it played
    std::int64_t firstDifferingFrame = -1;  // a checksum first differed after this frame; -1 none
    bool matches = false;                   // the recorded score, frames and checksums all reached
};
const TReplayOutcome& ReplayOutcome();

// The state checksum kept in the replay every kReplayChecksumInterval frames: the game's
// values, every object in play but the sparks, and the random generator.
std::uint32_t GameStateChecksum();

// Nothing recorded or playing, the title's wait started afresh (tests start so).
void ResetReplays();

// The last game recorded in this run, finished or not (for tests).
const TReplay& LastRecordedGame();

// --- The command line ---

// --verify-replay: exit 0 when the file's game reaches its recorded score and frame count,
// 1 when it does not, 2 when the file cannot be read. One line on stdout (or stderr).
int VerifyReplayFile(const std::string& path);
// --replay: the game in the window; Escape leaves. Exit 2 when the file cannot be read.
int WatchReplayFile(const std::string& path);
