// Recording every game and playing one back: the tape of each frame's outside input, the
// seed, the state checksums, attract mode and the two command-line uses.
#include "shell/replay.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/gamepad.h"
#include "platform/keyboard.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "platform/sound.h"
#include "playfield/asteroid.h"
#include "playfield/missile.h"
#include "playfield/play_field.h"
#include "playfield/ship.h"
#include "playfield/ufo.h"
#include "records/high_scores.h"
#include "records/options.h"
#include "records/options_screen.h"
#include "records/replay_store.h"
#include "shell/flow.h"
#include "shell/game.h"
#include "state/assets.h"
#include "state/game_values.h"
#include "state/rules_clock.h"
#include "vorrakai_version.h"

namespace {

// The game shown on the title before any game was recorded here.
constexpr const char* kShippedReplay = "incbin::res/attract.replay";

enum class TMode { Idle, Recording, Playing };
TMode mode = TMode::Idle;

bool gameEnded = false;  // NoteGameEnded in this frame
TReplayEnding ending = TReplayEnding::GameOver;

// --- Recording ---
TReplay recording;
TReplayTapeWriter tapeWriter;
TReplayFrame pendingFrame;  // the frame being played: its keys, and its clock readings so far
std::uint32_t framesRecorded = 0;
TGameState stateAfterHandler = STATE_TITLE;
// The key table as the last frame's handler left it (empty before the first frame): each
// frame keeps what changed from it.
TKeyTable keysLeft;

// --- Playing back ---
TReplay playing;
std::optional<TReplayTapeReader> tape;
TReplayUse use = TReplayUse::Watch;
TReplayFrame playingFrame;    // this frame's record, read from the tape
std::size_t nextReading = 0;  // of its clock readings
int lastReading = 0;
TReplayOutcome outcome;

// What a replay puts aside and gives back.
struct TPlayerState {
    TGame game;
    TBindings keys;
    TGameOptions options;
    TOptionsScreen optionsScreen;
    int screenMode = 0;
    float volume = 1;
};
TPlayerState playerState;

int titleIdleSinceMs = -1;       // -1: not on the title
std::uint32_t activitySeen = 0;  // InputActivity() at the last frame that looked

// FNV-1a, over the bits of each value.
class TChecksum {
public:
    void Add(std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) {
            hash_ ^= (value >> shift) & 0xFF;
            hash_ *= 16777619u;
        }
    }
    void Add(int value) { Add(static_cast<std::uint32_t>(value)); }
    void Add(float value) {
        // (std::bit_cast is not in every standard library the game is built with.)
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        Add(bits);
    }
    void Add(bool value) { Add(value ? 1u : 0u); }
    void Add(std::uint64_t value) {
        Add(static_cast<std::uint32_t>(value));
        Add(static_cast<std::uint32_t>(value >> 32));
    }
    void AddObject(const TGameObject& object) {
        Add(object.x);
        Add(object.y);
        Add(object.dx);
        Add(object.dy);
        Add(object.rotation);
    }
    std::uint32_t Value() const { return hash_; }

private:
    std::uint32_t hash_ = 2166136261u;
};

// Empty again, keeping the room its lists had: a frame allocates nothing once the first
// few have been recorded.
void ClearFrame(TReplayFrame& frame) {
    frame.down.fill(false);
    frame.hitChanges.clear();
    frame.textKept = 0;
    frame.textAdded.clear();
    frame.padLastUsed = false;
    frame.pausedOutside = false;
    frame.clockReadings.clear();
}

void NoteDifference() {
    if (outcome.firstDifferingFrame < 0) outcome.firstDifferingFrame = outcome.frames;
}

void CompareChecksum(std::size_t index) {
    if (index >= playing.checksums.size() || playing.checksums[index] != GameStateChecksum()) NoteDifference();
}

int PlaybackClock(int) {
    if (nextReading < playingFrame.clockReadings.size()) {
        lastReading = playingFrame.clockReadings[nextReading++];
    } else {
        // The game asks the clock more often than the recorded one did: it has gone its own way.
        NoteDifference();
    }
    return lastReading;
}

void FinishRecording() {
    tapeWriter.Append(pendingFrame, recording.frameData);
    recording.frameCount = framesRecorded;
    recording.score = game.score;
    recording.ending = ending;
    recording.name = ending == TReplayEnding::GameOver ? game.playerName : "";
    recording.checksums.push_back(GameStateChecksum());
    SetRulesClockTap({});
    mode = TMode::Idle;
    SaveLastGameReplay(recording);
    if (ending == TReplayEnding::GameOver && game.highScoreSaved) ArrangeTableReplays(highScores, {recording});
}

void RestorePlayerState() {
    ClearPlayField();
    game = playerState.game;
    keys = playerState.keys;
    options = playerState.options;
    optionsScreen = playerState.optionsScreen;
    screenMode = playerState.screenMode;
    SetSoundVolume(playerState.volume);
    SpawnTitleAsteroids();
    FlushKeys();
    FlushPads();
}

void FinishPlayback() {
    outcome.score = game.score;
    outcome.matches = gameEnded && outcome.frames == playing.frameCount && outcome.score == playing.score;
    SetRulesClockTap({});
    mode = TMode::Idle;
    gameEnded = false;
    tape.reset();
    switch (use) {
        case TReplayUse::Attract: RestorePlayerState(); break;
        case TReplayUse::Watch: game.quit = true; break;
        case TReplayUse::Verify: break;
    }
    titleIdleSinceMs = -1;
}

// The replay line over the picture.
void DrawReplayLine() {
    SetTransform(0, 1, 1);
    SetBlend(TBlend::Masked);
    SetAlpha(1);
    SetColor(255, 255, 255);
    SetFont(&assets.smallFont);
    DrawCentredText(use == TReplayUse::Attract ? "Replay - press any key" : "Replay - Escape leaves", 575);
}

// A key or button of the watcher's since the last frame (the replayed frames move nothing:
// their keys are put in place, not pressed).
bool AnyWatcherInput() {
    bool any = InputActivity() != activitySeen;
    activitySeen = InputActivity();
    for (const int presses : TakePadHits()) any = any || presses > 0;
    return any;
}

// The replay named on the command line; a file it cannot read is one line on stderr.
bool ReadNamedReplay(const std::string& path, TReplay& replay) {
    std::string error;
    if (ReadReplayFile(path, replay, error)) return true;
    std::fprintf(stderr, "vorrakai: %s: %s\n", path.c_str(), error.c_str());
    return false;
}

}  // namespace

void SeedNewGame() {
    gameEnded = false;
    if (mode == TMode::Playing) {
        SetRandomState(playing.seed);
        return;
    }
    // The generator goes on as it is (seeded from the clock at start-up); its state now is
    // the game's seed.
    recording = TReplay{};
    recording.gameVersion = VORRAKAI_VERSION;
    recording.seed = RandomState();
    recording.bindings = keys;
    recording.optionsRow = optionsScreen.row;
    tapeWriter = TReplayTapeWriter{};
    // The set-up's record: no keys, the clock readings it takes.
    ClearFrame(pendingFrame);
    framesRecorded = 0;
    SetRulesClockTap([](int clockMs) {
        pendingFrame.clockReadings.push_back(clockMs);
        return clockMs;
    });
    mode = TMode::Recording;
}

void NoteGameEnded(TReplayEnding how) {
    gameEnded = true;
    ending = how;
}

void BeforeFrame() {
    if (mode == TMode::Recording) {
        tapeWriter.Append(pendingFrame, recording.frameData);
        ClearFrame(pendingFrame);
        NoteKeys(pendingFrame, keysLeft, KeyTableNow());
        // Only the window's focus or a pad pulled out changes the state between frames.
        pendingFrame.pausedOutside = game.state != stateAfterHandler;
        ++framesRecorded;
    } else if (mode == TMode::Playing) {
        // The file was read whole before it started: it has a record for every frame.
        if (!tape->Next(playingFrame)) return;
        SetKeyTable(KeysOf(playingFrame, keysLeft));
        if (playingFrame.pausedOutside && game.state == STATE_PLAYING) game.state = STATE_PAUSED;
        nextReading = 0;
        ++outcome.frames;
    }
}

void AfterFrame() {
    if (mode == TMode::Recording) {
        stateAfterHandler = game.state;
        // The frame the new game was set up in is the title's: recording starts after it.
        if (framesRecorded == 0) {
            keysLeft = TKeyTable{};
            return;
        }
        keysLeft = KeyTableNow();
        if (framesRecorded % recording.checksumInterval == 0) recording.checksums.push_back(GameStateChecksum());
        if (gameEnded) {
            gameEnded = false;
            FinishRecording();
        }
    } else if (mode == TMode::Playing) {
        if (nextReading != playingFrame.clockReadings.size()) NoteDifference();
        if (outcome.frames % playing.checksumInterval == 0)
            CompareChecksum(outcome.frames / playing.checksumInterval - 1);
        if (gameEnded || outcome.frames >= playing.frameCount) {
            CompareChecksum(playing.checksums.size() - 1);
            FinishPlayback();
            return;
        }
        if (use != TReplayUse::Verify) DrawReplayLine();
        // What the keys hold from here to the next frame is the watcher's input.
        keysLeft = KeyTableNow();
        FlushKeys();
    }
}

void FollowReplayWatcher() {
    if (!AnyWatcherInput()) return;
    const bool leave = use == TReplayUse::Attract || KeyHit(VK_ESCAPE) > 0;
    FlushKeys();
    FlushPads();
    if (!leave) return;
    NoteDifference();  // left before its end: not a whole game
    FinishPlayback();
}

void FollowTitleIdle() {
    if (game.state != STATE_TITLE || game.quit) {
        titleIdleSinceMs = -1;
        return;
    }
    const int now = ElapsedMilliseconds();
    // A press the title does not read stays pending: only new presses count as a touch.
    if (titleIdleSinceMs < 0 || InputActivity() != activitySeen) titleIdleSinceMs = now;
    activitySeen = InputActivity();
    if (now - titleIdleSinceMs < kAttractIdleMs) return;
    TReplay best;
    std::string error;
    if (LoadBestReplay(best) || DecodeReplay(FindResource(kShippedReplay), best, error)) {
        StartReplay(best, TReplayUse::Attract);
    } else {
        titleIdleSinceMs = now;  // nothing to show: wait another while
    }
}

bool ReplayPlaying() { return mode == TMode::Playing; }

void StartReplay(const TReplay& replay, TReplayUse how) {
    playerState = {game, keys, options, optionsScreen, screenMode, SoundVolume()};
    playing = replay;
    use = how;
    outcome = TReplayOutcome{};
    tape.emplace(playing.frameData);
    keysLeft = TKeyTable{};
    mode = TMode::Playing;
    gameEnded = false;

    ClearPlayField();
    game = TGame{};
    game.replay = true;
    keys = replay.bindings;
    options.keys = replay.bindings;
    optionsScreen = TOptionsScreen{};
    optionsScreen.row = replay.optionsRow;
    if (use == TReplayUse::Attract) SetSoundVolume(0);

    tape->Next(playingFrame);  // the set-up's record
    nextReading = 0;
    lastReading = 0;
    SetRulesClockTap(PlaybackClock);
    StartLevel();
    if (nextReading != playingFrame.clockReadings.size()) NoteDifference();
    playingFrame.clockReadings.clear();
    nextReading = 0;
    // What the watcher presses from now on ends it; nothing pressed before.
    FlushKeys();
    FlushPads();
    activitySeen = InputActivity();
}

const TReplayOutcome& ReplayOutcome() { return outcome; }

const TReplay& LastRecordedGame() { return recording; }

void ResetReplays() {
    SetRulesClockTap({});
    mode = TMode::Idle;
    gameEnded = false;
    tape.reset();
    titleIdleSinceMs = -1;
    stateAfterHandler = STATE_TITLE;
}

std::uint32_t GameStateChecksum() {
    TChecksum sum;
    sum.Add(static_cast<int>(game.state));
    sum.Add(game.score);
    sum.Add(game.level);
    sum.Add(game.shipsLeft);
    sum.Add(game.nextExtraShipScore);
    sum.Add(ufoSchedule.minDelay);
    sum.Add(ufoSchedule.maxDelay);
    sum.Add(ufoSchedule.delay);
    sum.Add(ufoSchedule.lastSpawn);
    sum.Add(ufoSchedule.aimError);
    sum.Add(shield.on);
    sum.Add(shield.charge);
    sum.Add(shield.angle);
    sum.Add(game.speedBonus);
    sum.Add(RandomState());
    playField.asteroidList.ForEach([&](const TAsteroid& asteroid) {
        sum.AddObject(asteroid);
        sum.Add(asteroid.size);
        sum.Add(asteroid.spin);
    });
    playField.shipList.ForEach([&](const TShip& ship) {
        sum.AddObject(ship);
        sum.Add(ship.rotationSpeed);
    });
    playField.missileList.ForEach([&](const TMissile& missile) {
        sum.AddObject(missile);
        sum.Add(missile.owner);
    });
    playField.ufoList.ForEach([&](const TUfo& ufo) {
        sum.AddObject(ufo);
        sum.Add(ufo.createTime);
        sum.Add(ufo.lastShot);
        sum.Add(ufo.turretAngle);
        sum.Add(ufo.waypointX);
        sum.Add(ufo.waypointY);
    });
    return sum.Value();
}

int VerifyReplayFile(const std::string& path) {
    TReplay replay;
    if (!ReadNamedReplay(path, replay)) return 2;
    if (!StartUp(TStartUpDisplay::None)) return 2;
    SetCanvasDrawing(false);
    StartReplay(replay, TReplayUse::Verify);
    while (ReplayPlaying()) Step();
    const TReplayOutcome& result = ReplayOutcome();
    std::printf("score %d in %u frames; recorded %d in %u frames: %s\n", result.score, result.frames, replay.score,
                replay.frameCount, result.matches ? "the same" : "different");
    if (result.firstDifferingFrame >= 0) {
        std::printf("the game first differs from the recording by frame %lld\n",
                    static_cast<long long>(result.firstDifferingFrame));
    }
    ShutDown();
    return result.matches ? 0 : 1;
}

int WatchReplayFile(const std::string& path) {
    TReplay replay;
    if (!ReadNamedReplay(path, replay)) return 2;
    if (!StartUp(TStartUpDisplay::Open)) return 1;
    StartReplay(replay, TReplayUse::Watch);
    while (!QuitChosen()) Step();
    ShutDown();
    return 0;
}
