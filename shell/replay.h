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
// The game ends in this frame: ENTER on the game-over screen, or Exit Game. When its score
// earns a place in the high-score table, the entry goes in at the end of the frame, with
// its game whole (see SubmitHighScore).
void NoteGameEnded(TReplayEnding ending, bool entersTable);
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
// Starts playing `replay` (taken over, not copied: a long one is not held twice) from the
// next frame on. The player's state (the title, the options, the bindings) is put back when
// it ends.
void StartReplay(TReplay replay, TReplayUse use);

// How a replay played back ended, and whether it is the recorded game.
struct TReplayOutcome {
    std::int32_t score = 0;    // the score it reached
    std::uint32_t frames = 0;  // the frames it played
    std::string name;          // the high-score name it typed (none at Exit Game)
    TReplayEnding ending = TReplayEnding::GameOver;
    bool ended = false;                     // it reached an ending of its own
    std::int64_t firstDifferingFrame = -1;  // the frame where it first left the recording; -1 none
    std::string difference;                 // what differed there, or why the file is not a game
    bool matches = false;                   // every checksum, the frames, score, ending and name reached
};
const TReplayOutcome& ReplayOutcome();

// The state checksum kept in the replay after every frame: every value the rules read or
// write. Left out, and why: the sparks (they change nothing of the rules; only their bursts
// draw random numbers, and the generator is in), the stars (made once at start-up, never
// changed), the sounds, the drawing state, the volume and "sound.opt" (none of them changes
// what happens in play), the window-or-full-screen setting and its working copy (it takes
// effect at the next start only; a replay keeps the watcher's), the options screen's working
// copy of the keys while the screen is closed (the next visit starts it afresh), which
// screen holds the keys (that decides only what the devices' input becomes, and the input
// is what the replay keeps), and whether the game is a replay.
std::uint32_t GameStateChecksum();

// Nothing recorded or playing, the title's wait started afresh (tests start so).
void ResetReplays();

// The last game recorded in this run, finished or not (for tests).
const TReplay& LastRecordedGame();
// In how many frames of it something other than input changed the game's state between two
// frames, where no recording would see it (for tests: none may).
std::uint32_t LastRecordingLeaks();

// --- The command line ---

// How --verify-replay answers: a line for a person, or one JSON object for a program.
enum class TVerifyFormat { Text, Json };
// --verify-replay: exit 0 when the file's game reaches exactly what it recorded (every
// state checksum, the frame count, the score, the ending and the name), 1 when it does not
// or is not a game the game could have played (the frame and the reason say which), 2 when
// the file cannot be read or was recorded by other rules. The answer goes to stdout; as
// text, a file that cannot be read is one line on stderr instead.
int VerifyReplayFile(const std::string& path, TVerifyFormat format = TVerifyFormat::Text);
// --replay: the game in the window; Escape leaves. Exit 2 when the file cannot be read.
int WatchReplayFile(const std::string& path);
