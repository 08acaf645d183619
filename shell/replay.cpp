// Recording every game and playing one back: the tape of each frame's outside input with
// the state's checksum after the frame, the seed, the checks a replay must pass to count as
// a game the game could have played, attract mode and the two command-line uses.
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
#include "records/online.h"
#include "records/options.h"
#include "records/options_screen.h"
#include "records/replay_store.h"
#include "shell/flow.h"
#include "shell/game.h"
#include "shell/ship_lost_screen.h"
#include "state/assets.h"
#include "state/game_values.h"
#include "state/outside_reads.h"
#include "vorrakai_version.h"

namespace {

// The game shown on the title before any game was recorded here.
constexpr const char* kShippedReplay = "incbin::res/attract.replay";
// Attract mode shows no game longer than this (about 45 minutes of play): reading it must
// not hold up the title's frame.
constexpr std::size_t kMostAttractBytes = 1u << 20;

enum class TMode { Idle, Recording, Playing };
TMode mode = TMode::Idle;

bool gameEnded = false;  // NoteGameEnded in this frame
TReplayEnding ending = TReplayEnding::GameOver;
bool endedInTable = false;  // the score earned a place in the high-score table

// --- Recording ---
TReplay recording;
TReplayTapeWriter tapeWriter;
TReplayFrame pendingFrame;   // the frame being played: its keys, and its readings so far
bool startRecorded = false;  // the set-up's record is on the tape
std::uint32_t framesRecorded = 0;
TGameState stateAfterHandler = STATE_TITLE;
// The state as the last frame's handler left it, and the frames since the game began in
// which something between two frames changed it (only input may change between frames, and
// only into the next frame's record: anything else is a leak the replay would not see).
std::uint32_t checksumAfterHandler = 0;
std::uint32_t leaksBetweenFrames = 0;
// The key table as the last frame's handler left it (empty before the first frame): each
// frame keeps what changed from it.
TKeyTable keysLeft;

// --- Playing back ---
TReplay playing;
std::optional<TReplayTapeReader> tape;
TReplayUse use = TReplayUse::Watch;
TReplayFrame playingFrame;           // this frame's record, read from the tape
std::size_t nextReading = 0;         // of its clock readings
std::size_t nextOptionsReading = 0;  // of its readings of "game.opt"
int lastReading = 0;
TReplayOutcome outcome;

// The recorded clock, watched as it is read: the game's clock never runs backwards, and the
// frame pacer never shows more than 60 frames a second.
struct TClockWatch {
    bool any = false;
    int first = 0, last = 0;                      // ms
    std::uint32_t firstFrame = 0, lastFrame = 0;  // the frames they were read in
};
TClockWatch clockWatch;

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

// A checksum over 32-bit words: each word mixed in by a multiply and a shift, cheap enough
// to run after every frame and thorough enough that a value gone astray shows at once.
class TChecksum {
public:
    void Add(std::uint32_t value) {
        hash_ = (hash_ ^ value) * 0x9E3779B1u;
        hash_ ^= hash_ >> 15;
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
    void Add(const std::string& text) {
        Add(static_cast<std::uint32_t>(text.size()));
        for (const char letter : text) Add(static_cast<std::uint32_t>(static_cast<unsigned char>(letter)));
    }
    void Add(const TBindings& bindings) {
        for (const std::int32_t code : bindings.codes) Add(code);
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
    frame.padActionChanges.clear();
    frame.textKept = 0;
    frame.textAdded.clear();
    frame.padLastUsed = false;
    frame.pausedOutside = false;
    frame.clockReadings.clear();
    frame.tableFloor = 0;
    frame.optionsReadings.clear();
    frame.checksum = 0;
}

// The lowest score of the table the player's file gave: a score above it earns a place.
// Every entry counts, not only the last: a hand-edited file may be out of order.
int LowestTableScore() {
    int lowest = highScores.scores[0];
    for (const std::int32_t score : highScores.scores) lowest = score < lowest ? score : lowest;
    return lowest;
}

// The replay has left the recorded game (or shows it is no game the game could have
// recorded) in this frame: the first such frame and why are kept.
void NoteDifference(const std::string& what) {
    if (outcome.firstDifferingFrame >= 0) return;
    outcome.firstDifferingFrame = outcome.frames;
    outcome.difference = what;
}

// --- Recording ---

int RecordReading(TOutsideRead what, int value) {
    if (what == TOutsideRead::Clock) {
        pendingFrame.clockReadings.push_back(value);
    } else {
        pendingFrame.optionsReadings.push_back(value);
    }
    return value;
}

void RecordStart() {
    tapeWriter.Append(pendingFrame, recording.frameData);
    // The first frame keeps the whole table.
    keysLeft = TKeyTable{};
    stateAfterHandler = game.state;
    startRecorded = true;
}

void FinishRecording() {
    recording.frameCount = framesRecorded;
    recording.score = game.score;
    recording.ending = ending;
    recording.name = ending == TReplayEnding::GameOver ? game.playerName : "";
    SetOutsideTap({});
    mode = TMode::Idle;
    SaveLastGameReplay(recording);
    // For the world's table too, when the player has turned it on.
    QueueGameForWorld(recording);
    // The table's entry goes in now that its game is whole: the game is kept beside the
    // table before the table names it.
    if (endedInTable && !game.replay) SubmitHighScore(&recording);
}

// --- Playing back ---

// The clock as recorded must run as the game's does: never backwards, and never faster
// than the frames can be shown, counted from its first reading (60 frames a second at
// most, give or take a frame for where in a frame the clock was read). The frame pacer
// makes that hold at every frame of a real game, not only over the whole of it.
void WatchClock(int reading) {
    if (clockWatch.any && reading < clockWatch.last) {
        NoteDifference("the clock runs backwards (" + std::to_string(reading) + " ms after " +
                       std::to_string(clockWatch.last) + " ms)");
    }
    if (!clockWatch.any) {
        clockWatch.first = reading;
        clockWatch.firstFrame = outcome.frames;
        clockWatch.any = true;
    }
    clockWatch.last = reading;
    clockWatch.lastFrame = outcome.frames;
    const std::int64_t frames = static_cast<std::int64_t>(clockWatch.lastFrame) - clockWatch.firstFrame;
    const std::int64_t elapsedMs = static_cast<std::int64_t>(clockWatch.last) - clockWatch.first;
    if (elapsedMs * 60 + 1000 < frames * 1000) {
        NoteDifference("the clock ran faster than the frames can be shown (" + std::to_string(frames) + " frames in " +
                       std::to_string(elapsedMs) + " ms)");
    }
}

int PlaybackReading(TOutsideRead what, int value) {
    if (what == TOutsideRead::OptionsFile) {
        if (nextOptionsReading < playingFrame.optionsReadings.size()) {
            return playingFrame.optionsReadings[nextOptionsReading++];
        }
        NoteDifference("the options were read back where the recording has no reading");
        return value;
    }
    if (nextReading < playingFrame.clockReadings.size()) {
        lastReading = playingFrame.clockReadings[nextReading++];
        WatchClock(lastReading);
    } else {
        // The game asks the clock more often than the recorded one did: it has gone its own
        // way, or the recording left the clock out.
        NoteDifference("the rules read the clock where the recording has no reading");
    }
    return lastReading;
}

// Each frame's readings were all taken, no more and no fewer.
void CheckReadingsTaken() {
    if (nextReading != playingFrame.clockReadings.size()) {
        NoteDifference("the rules read the clock fewer times than the recording");
    }
    if (nextOptionsReading != playingFrame.optionsReadings.size()) {
        NoteDifference("the options were read back fewer times than the recording");
    }
}

// A key pressed twice within one frame (a sixtieth of a second) is no player's; once on the
// keyboard and once by the pad standing for it may be.
constexpr int kMostPressesPerFrame = 2;
void CheckPressesPlausible() {
    for (const auto& [code, presses] : playingFrame.hitChanges) {
        if (presses > keysLeft.hits[code] + kMostPressesPerFrame) {
            const std::string_view name = KeyName(code);
            NoteDifference("key " + (name.empty() ? std::to_string(code) : std::string(name)) + " pressed " +
                           std::to_string(presses - keysLeft.hits[code]) + " times in one frame");
        }
    }
}

void JudgeEnd() {
    outcome.score = game.score;
    outcome.ended = gameEnded;
    outcome.ending = ending;
    outcome.name = gameEnded && ending == TReplayEnding::GameOver ? game.playerName : "";
    if (!gameEnded) {
        NoteDifference("the game had not ended when the recording did");
    } else if (outcome.frames != playing.frameCount) {
        NoteDifference("the game ended at frame " + std::to_string(outcome.frames) + ", not at frame " +
                       std::to_string(playing.frameCount));
    } else if (outcome.score != playing.score) {
        NoteDifference("the score is " + std::to_string(outcome.score) + ", not " + std::to_string(playing.score));
    } else if (outcome.ending != playing.ending) {
        NoteDifference("the game ended another way");
    } else if (outcome.name != playing.name) {
        NoteDifference("the name typed is \"" + outcome.name + "\", not \"" + playing.name + "\"");
    }
    outcome.matches = outcome.firstDifferingFrame < 0;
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
    FlushPads();
}

void FinishPlayback() {
    JudgeEnd();
    SetOutsideTap({});
    mode = TMode::Idle;
    gameEnded = false;
    tape.reset();
    playing.frameData = {};
    // The table holds the recorded player's keys: none of them may act after the replay
    // (an M typed into a recorded name would turn the watcher's sound off).
    FlushKeys();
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

// --- The verifier's answer ---

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (const char character : text) {
        const auto byte = static_cast<unsigned char>(character);
        if (character == '"' || character == '\\') {
            out += '\\';
            out += character;
        } else if (byte < 0x20 || byte >= 0x7F) {
            // Names and reasons are plain ASCII; anything else is escaped, never passed on.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += character;
        }
    }
    return out + "\"";
}

const char* EndingName(TReplayEnding how) { return how == TReplayEnding::ExitGame ? "exit game" : "game over"; }

void PrintJsonUnreadable(const std::string& reason) {
    std::printf("{\"verdict\":\"unreadable\",\"reason\":%s,\"verifierVersion\":%s}\n", JsonString(reason).c_str(),
                JsonString(VORRAKAI_VERSION).c_str());
}

void PrintJsonOutcome(const TReplay& header, const TReplayOutcome& result) {
    const std::string differing = result.firstDifferingFrame < 0 ? "null" : std::to_string(result.firstDifferingFrame);
    // The reason says where: the frame the game left the recording, and what differed.
    const std::string reason = result.firstDifferingFrame < 0 ? "" : "at frame " + differing + ": " + result.difference;
    std::printf(
        "{\"verdict\":\"%s\",\"reason\":%s,\"score\":%d,\"frames\":%u,\"name\":%s,\"ending\":\"%s\","
        "\"recorded\":{\"score\":%d,\"frames\":%u,\"name\":%s,\"ending\":\"%s\"},"
        "\"version\":%s,\"verifierVersion\":%s,\"firstDifferingFrame\":%s}\n",
        result.matches ? "same" : "different", JsonString(reason).c_str(), result.score, result.frames,
        JsonString(result.name).c_str(), result.ended ? EndingName(result.ending) : "none", header.score,
        header.frameCount, JsonString(header.name).c_str(), EndingName(header.ending),
        JsonString(header.gameVersion).c_str(), JsonString(VORRAKAI_VERSION).c_str(), differing.c_str());
}

}  // namespace

void SeedNewGame() {
    gameEnded = false;
    endedInTable = false;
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
    // The set-up's record: no keys, the readings it takes.
    ClearFrame(pendingFrame);
    pendingFrame.tableFloor = game.tableFloor;
    startRecorded = false;
    framesRecorded = 0;
    leaksBetweenFrames = 0;
    SetOutsideTap(RecordReading);
    mode = TMode::Recording;
}

void NoteGameEnded(TReplayEnding how, bool entersTable) {
    gameEnded = true;
    ending = how;
    endedInTable = entersTable;
    // A game that was not recorded (a test sets a game up by hand) goes into the table at once.
    if (mode == TMode::Idle && entersTable && !game.replay) SubmitHighScore(nullptr);
}

void BeforeFrame() {
    if (mode == TMode::Recording) {
        // The set-up happened outside a frame (a test calls StartLevel itself).
        if (!startRecorded) RecordStart();
        ClearFrame(pendingFrame);
        NoteKeys(pendingFrame, keysLeft, KeyTableNow());
        // Only the window's focus or a pad pulled out changes the state between frames.
        pendingFrame.pausedOutside = game.state != stateAfterHandler;
        if (!pendingFrame.pausedOutside && framesRecorded > 0 && GameStateChecksum() != checksumAfterHandler) {
            ++leaksBetweenFrames;
        }
        game.tableFloor = LowestTableScore();
        pendingFrame.tableFloor = game.tableFloor;
        ++framesRecorded;
    } else if (mode == TMode::Playing) {
        // The file was read whole before it started: it has a record for every frame.
        if (!tape->Next(playingFrame)) return;
        ++outcome.frames;
        CheckPressesPlausible();
        SetKeyTable(KeysOf(playingFrame, keysLeft));
        if (playingFrame.pausedOutside && game.state == STATE_PLAYING) {
            game.state = STATE_PAUSED;
            game.pausedFromOutside = true;
        }
        game.tableFloor = playingFrame.tableFloor;
        nextReading = 0;
        nextOptionsReading = 0;
    } else {
        game.tableFloor = LowestTableScore();
    }
}

void AfterFrame() {
    if (mode == TMode::Recording) {
        // The frame the new game was set up in is the title's: the set-up is the start's
        // record, and the frames are recorded from the next one.
        if (!startRecorded) {
            RecordStart();
            return;
        }
        stateAfterHandler = game.state;
        pendingFrame.checksum = GameStateChecksum();
        checksumAfterHandler = pendingFrame.checksum;
        tapeWriter.Append(pendingFrame, recording.frameData);
        keysLeft = KeyTableNow();
        if (gameEnded) {
            gameEnded = false;
            FinishRecording();
        }
    } else if (mode == TMode::Playing) {
        CheckReadingsTaken();
        if (GameStateChecksum() != playingFrame.checksum) NoteDifference("the state after the frame");
        if (gameEnded || outcome.frames >= playing.frameCount) {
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
    NoteDifference("left before its end");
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
    if (LoadBestReplay(best, kMostAttractBytes) || DecodeReplay(FindResource(kShippedReplay), best, error)) {
        StartReplay(std::move(best), TReplayUse::Attract);
    } else {
        titleIdleSinceMs = now;  // nothing to show: wait another while
    }
}

bool ReplayPlaying() { return mode == TMode::Playing; }

void StartReplay(TReplay replay, TReplayUse how) {
    playerState = {game, keys, options, optionsScreen, screenMode, SoundVolume()};
    playing = std::move(replay);
    use = how;
    outcome = TReplayOutcome{};
    clockWatch = TClockWatch{};
    tape.emplace(playing.frameData);
    keysLeft = TKeyTable{};
    mode = TMode::Playing;
    gameEnded = false;

    ClearPlayField();
    game = TGame{};
    game.replay = true;
    keys = playing.bindings;
    options.keys = playing.bindings;
    optionsScreen = TOptionsScreen{};
    optionsScreen.row = playing.optionsRow;
    if (use == TReplayUse::Attract) SetSoundVolume(0);

    // A replay longer than any game is not played at all.
    if (playing.frameCount > kMostReplayFrames) {
        NoteDifference("the recording is longer than " + std::to_string(kMostReplayFrames / 60 / 3600) +
                       " hours of play, which no game lasts");
        FinishPlayback();
        return;
    }
    tape->Next(playingFrame);  // the set-up's record
    game.tableFloor = playingFrame.tableFloor;
    nextReading = 0;
    nextOptionsReading = 0;
    lastReading = 0;
    SetOutsideTap(PlaybackReading);
    StartLevel();
    CheckReadingsTaken();
    // What the watcher presses from now on ends it; nothing pressed before.
    FlushKeys();
    FlushPads();
    activitySeen = InputActivity();
}

const TReplayOutcome& ReplayOutcome() { return outcome; }

const TReplay& LastRecordedGame() { return recording; }

std::uint32_t LastRecordingLeaks() { return leaksBetweenFrames; }

void ResetReplays() {
    SetOutsideTap({});
    mode = TMode::Idle;
    gameEnded = false;
    endedInTable = false;
    tape.reset();
    titleIdleSinceMs = -1;
    stateAfterHandler = STATE_TITLE;
    startRecorded = false;
}

std::uint32_t GameStateChecksum() {
    TChecksum sum;
    // The flow of the game.
    sum.Add(static_cast<int>(game.state));
    sum.Add(game.quit);
    sum.Add(game.newGamePending);
    sum.Add(game.score);
    sum.Add(game.level);
    sum.Add(game.speedBonus);
    sum.Add(game.shipsLeft);
    sum.Add(game.nextExtraShipScore);
    sum.Add(game.playerName);
    sum.Add(static_cast<int>(NameCursor()));
    sum.Add(game.highScoreSaved);
    sum.Add(game.menuChoice);
    sum.Add(game.shipLostFrames);
    sum.Add(game.pausedFromOutside);
    sum.Add(game.tableFloor);
    // The saucers' schedule.
    sum.Add(ufoSchedule.minDelay);
    sum.Add(ufoSchedule.maxDelay);
    sum.Add(ufoSchedule.delay);
    sum.Add(ufoSchedule.lastSpawn);
    sum.Add(ufoSchedule.aimError);
    sum.Add(ufoSchedule.fireInterval);
    // The bindings play reads, and the options screen: its row and, while it is open, its
    // working copy and the screen it goes back to.
    sum.Add(keys);
    sum.Add(options.keys);
    sum.Add(optionsScreen.row);
    sum.Add(optionsScreen.capturing);
    sum.Add(optionsScreen.open);
    if (optionsScreen.open) {
        sum.Add(options.editKeys);
        sum.Add(static_cast<int>(OptionsReturnState()));
    }
    // The ship's shield, and the random generator.
    sum.Add(shield.on);
    sum.Add(shield.charge);
    sum.Add(shield.angle);
    sum.Add(RandomState());
    // Every object in play but the sparks.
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
        sum.Add(ufo.side);
        sum.Add(ufo.speed);
        sum.Add(ufo.createTime);
        sum.Add(ufo.lastThrustSound);
        sum.Add(ufo.thrustSoundInterval);
        sum.Add(ufo.lastShot);
        sum.Add(ufo.frame);
        sum.Add(ufo.desiredAngle);
        sum.Add(ufo.turretAngle);
        sum.Add(ufo.waypointX);
        sum.Add(ufo.waypointY);
        sum.Add(ufo.frameDelay);
        sum.Add(ufo.lastFrameTime);
    });
    return sum.Value();
}

int VerifyReplayFile(const std::string& path, TVerifyFormat format) {
    TReplay replay;
    std::string error;
    if (!ReadReplayFile(path, replay, error)) {
        if (format == TVerifyFormat::Json) {
            PrintJsonUnreadable(error);
        } else {
            std::fprintf(stderr, "vorrakai: %s: %s\n", path.c_str(), error.c_str());
        }
        return 2;
    }
    if (!StartUp(TStartUpDisplay::None)) return 2;
    SetCanvasDrawing(false);
    // The header is kept for the answer; the frames go to the replay, not copied.
    std::vector<std::uint8_t> frames = std::move(replay.frameData);
    const TReplay header = replay;
    replay.frameData = std::move(frames);
    StartReplay(std::move(replay), TReplayUse::Verify);
    while (ReplayPlaying()) Step();
    const TReplayOutcome& result = ReplayOutcome();
    if (format == TVerifyFormat::Json) {
        PrintJsonOutcome(header, result);
    } else {
        std::printf("score %d in %u frames; recorded %d in %u frames: %s\n", result.score, result.frames, header.score,
                    header.frameCount, result.matches ? "the same" : "different");
        if (result.firstDifferingFrame >= 0) {
            std::printf("the game first differs from the recording at frame %lld: %s\n",
                        static_cast<long long>(result.firstDifferingFrame), result.difference.c_str());
        }
    }
    ShutDown();
    return result.matches ? 0 : 1;
}

int WatchReplayFile(const std::string& path) {
    TReplay replay;
    std::string error;
    if (!ReadReplayFile(path, replay, error)) {
        std::fprintf(stderr, "vorrakai: %s: %s\n", path.c_str(), error.c_str());
        return 2;
    }
    if (!StartUp(TStartUpDisplay::Open)) return 1;
    StartReplay(std::move(replay), TReplayUse::Watch);
    while (!QuitChosen()) Step();
    ShutDown();
    return 0;
}
