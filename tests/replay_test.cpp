// Replays: the file read back exactly and refused whole when damaged; a game played on the
// keyboard or on a pad, recorded and played again, ends with the same score, frame count
// and state checksums, drawn or not; a changed input is found at the frame it shows;
// attract mode on a title left alone; the replay files following the high-score table.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <span>

#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/resources.h"
#include "playfield/asteroid.h"
#include "playfield/play_field.h"
#include "playfield/ship.h"
#include "records/high_scores.h"
#include "records/replay_file.h"
#include "records/replay_store.h"
#include "records/sound_settings.h"
#include "shell/flow.h"
#include "shell/frame.h"
#include "shell/game.h"
#include "shell/replay.h"
#include "shell/ship_lost_screen.h"
#include "state/game_values.h"
#include "tests/scenario.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

// The fixtures: games recorded with the game (see RecordFixtures below), kept so that a
// change of the rules that changes them is seen.
const fs::path kFixtures = fs::path(VORRAKAI_SOURCE_DIR) / "tests" / "replays";

TReplayFrame FrameWith(std::initializer_list<int> down, std::initializer_list<std::pair<int, int>> hits,
                       std::string typed, bool pad, bool paused, std::vector<int> clock, std::uint32_t checksum = 0) {
    TReplayFrame frame;
    for (const int code : down) frame.down[code] = true;
    for (const auto& [code, count] : hits) {
        frame.hitChanges.emplace_back(static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(count));
    }
    frame.textKept = typed.size() > 1 ? 1 : 0;
    frame.textAdded = std::move(typed);
    frame.padLastUsed = pad;
    frame.pausedOutside = paused;
    frame.clockReadings = std::move(clock);
    frame.checksum = checksum;
    return frame;
}

std::vector<TReplayFrame> FramesOf(const TReplay& replay) {
    std::vector<TReplayFrame> frames;
    TReplayTapeReader tape(replay.frameData);
    TReplayFrame frame;
    while (tape.Next(frame)) frames.push_back(frame);
    return frames;
}

void SetFrames(TReplay& replay, const std::vector<TReplayFrame>& frames) {
    replay.frameData.clear();
    TReplayTapeWriter writer;
    for (const TReplayFrame& frame : frames) writer.Append(frame, replay.frameData);
}

bool SameFrame(const TReplayFrame& a, const TReplayFrame& b) {
    return a.down == b.down && a.hitChanges == b.hitChanges && a.padActionChanges == b.padActionChanges &&
           a.textKept == b.textKept && a.textAdded == b.textAdded && a.padLastUsed == b.padLastUsed &&
           a.pausedOutside == b.pausedOutside && a.clockReadings == b.clockReadings && a.tableFloor == b.tableFloor &&
           a.optionsReadings == b.optionsReadings && a.checksum == b.checksum;
}

TReplay SmallReplay() {
    TReplay replay;
    replay.gameVersion = "1.0.0";
    replay.seed = 0x0123456789ABCDEFull;
    replay.bindings.codes = {162, 160, 38, 40, 37, 39};
    replay.frameCount = 3;
    replay.score = 1234;
    replay.name = "ACE";
    std::vector<TReplayFrame> frames = {
        FrameWith({}, {}, "", false, false, {100000, 100000}),
        FrameWith({37, 162}, {{162, 1}}, "", false, false, {100016}, 7),
        FrameWith({162}, {{13, 2}, {65, 1}, {162, 0}}, "AB", true, true, {100033, 99000, 2000000000}, 8),
        FrameWith({}, {}, "", false, false, {}, 0xFFFFFFFFu)};
    // The table's lowest score as each frame began: the tape keeps only its changes.
    for (const int at : {0, 1}) frames[at].tableFloor = 130;
    for (const int at : {2, 3}) frames[at].tableFloor = -5;
    frames[2].padActionChanges = {{0, 2}, {4, 1}};
    frames[2].optionsReadings = {0, 90, 160, 38, 40, 37, 39};
    SetFrames(replay, frames);
    return replay;
}

TEST(ReplayFile, WhatIsWrittenReadsBackTheSame) {
    const TReplay written = SmallReplay();
    TReplay read;
    std::string error;
    ASSERT_TRUE(DecodeReplay(EncodeReplay(written), read, error)) << error;
    EXPECT_EQ(read.gameVersion, written.gameVersion);
    EXPECT_EQ(read.seed, written.seed);
    EXPECT_EQ(read.bindings, written.bindings);
    EXPECT_EQ(read.frameCount, written.frameCount);
    EXPECT_EQ(read.score, written.score);
    EXPECT_EQ(read.name, written.name);
    EXPECT_EQ(read.frameData, written.frameData);
    const auto before = FramesOf(written), after = FramesOf(read);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(SameFrame(after[i], before[i])) << "frame " << i;
    // The header alone reads from the first bytes of the file.
    const std::vector<std::uint8_t> bytes = EncodeReplay(written);
    TReplay header;
    ASSERT_TRUE(PeekReplayHeader(std::span(bytes).first(64), header));
    EXPECT_EQ(header.score, 1234);
    EXPECT_EQ(header.name, "ACE");
}

TEST(ReplayFile, AFramesKeysComeBackWholeFromWhatTheLastFrameLeft) {
    TKeyTable before;
    before.hits[VK_UP] = 3;      // pending, nobody asked
    before.hits[VK_ESCAPE] = 1;  // about to be flushed
    before.typedText = "ACX";
    before.down[VK_UP] = true;
    TKeyTable now = before;
    now.hits[VK_ESCAPE] = 0;
    now.hits[VK_LCONTROL] = 300;  // more than a byte holds: as many as a frame can use
    now.typedText = "ACE";
    now.down[VK_LEFT] = true;
    now.padLastUsed = true;
    TReplayFrame frame;
    NoteKeys(frame, before, now);
    EXPECT_EQ(frame.hitChanges.size(), 2u);
    EXPECT_EQ(frame.textKept, 2u);
    EXPECT_EQ(frame.textAdded, "E");
    const TKeyTable back = KeysOf(frame, before);
    now.hits[VK_LCONTROL] = 255;
    EXPECT_EQ(back.hits, now.hits);
    EXPECT_EQ(back.down, now.down);
    EXPECT_EQ(back.typedText, now.typedText);
    EXPECT_TRUE(back.padLastUsed);
}

TEST(ReplayFile, ADamagedCutOrForeignFileIsRefusedWithOneLine) {
    const std::vector<std::uint8_t> good = EncodeReplay(SmallReplay());
    auto refused = [](std::vector<std::uint8_t> bytes) {
        TReplay replay;
        std::string error;
        const bool read = DecodeReplay(bytes, replay, error);
        EXPECT_TRUE(read || (!error.empty() && error.find('\n') == std::string::npos)) << error;
        return !read;
    };
    // Cut anywhere, even one byte short.
    for (std::size_t length = 0; length < good.size(); ++length) {
        EXPECT_TRUE(refused({good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length)})) << "cut at " << length;
    }
    // Any one byte changed, and a byte too many.
    for (std::size_t at = 0; at < good.size(); ++at) {
        std::vector<std::uint8_t> bytes = good;
        bytes[at] ^= 0x41;
        EXPECT_TRUE(refused(bytes)) << "byte " << at << " changed";
    }
    std::vector<std::uint8_t> longer = good;
    longer.push_back(0);
    EXPECT_TRUE(refused(longer));

    // Well-formed files that are still not a replay to play, each with its own line.
    struct TCase {
        const char* what;
        void (*change)(TReplay&);
        const char* says;
    };
    const TCase cases[] = {
        {"no seed", [](TReplay& r) { r.seed = 0; }, "no seed"},
        {"a checksum missing", [](TReplay& r) { r.frameData.pop_back(); }, "frames"},
        {"a frame more than it says", [](TReplay& r) { r.frameCount = 2; }, "frames"},
        {"a frame less than it says", [](TReplay& r) { r.frameCount = 4; }, "frames"},
        {"an options row the screen has not", [](TReplay& r) { r.optionsRow = 11; }, "options row"},
        {"a record with an unknown flag", [](TReplay& r) { r.frameData.push_back(0x80); }, "frames"},
    };
    for (const TCase& c : cases) {
        TReplay replay = SmallReplay();
        c.change(replay);
        TReplay read;
        std::string error;
        EXPECT_FALSE(DecodeReplay(EncodeReplay(replay), read, error)) << c.what;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    }
    TReplay read;
    std::string error;
    const std::string png = "\x89PNG\r\n\x1a\n0000000000000000";
    EXPECT_FALSE(DecodeReplay(std::vector<std::uint8_t>(png.begin(), png.end()), read, error));
    EXPECT_EQ(error, "not a Vorrakai replay");
    // A replay of other rules is whole but not this game's to judge, and says so.
    for (const std::uint8_t format : {std::uint8_t{1}, std::uint8_t{kReplayFormat + 1}}) {
        std::vector<std::uint8_t> other = good;
        other[8] = format;
        EXPECT_FALSE(DecodeReplay(other, read, error));
        EXPECT_TRUE(IsOtherRulesError(error)) << error;
        EXPECT_NE(error.find(format == 1 ? "older version of the rules" : "newer version"), std::string::npos) << error;
    }
}

// A player at the keyboard or on a pad, pressing at random but like a player: turning,
// thrusting and firing in play, a pause and a visit to the in-game menu, Space after a ship
// is lost, a name at the end. The game's own input path carries it (SDL events, the pad
// mapping), so the recording sees what a real player's would.
class ReplayGames : public GameScenario {
protected:
    void TearDown() override {
        Unplug();
        Frames(1);
        GameScenario::TearDown();
    }

    void Plug() {
        deviceIndex_ = AttachVirtualPad("Vorrakai replay pad");
        ASSERT_GE(deviceIndex_, 0) << SDL_GetError();
        pad_ = SDL_JoystickOpen(deviceIndex_);
        ASSERT_NE(pad_, nullptr) << SDL_GetError();
        Frames(1);
    }
    void Unplug() {
        if (pad_ == nullptr) return;
        SDL_JoystickClose(pad_);
        pad_ = nullptr;
        SDL_JoystickDetachVirtual(deviceIndex_);
    }

    static void KeyEvent(SDL_Scancode key, bool down) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = key;
        SDL_PushEvent(&event);
    }
    void Button(SDL_GameControllerButton button, bool down) { SDL_JoystickSetVirtualButton(pad_, button, down); }
    void Lean(SDL_GameControllerAxis axis, int value) {
        SDL_JoystickSetVirtualAxis(pad_, axis, static_cast<Sint16>(value));
    }

    static bool RockNearTheShip() {
        if (playField.shipList.IsEmpty()) return false;
        const TShip& ship = *playField.shipList.First();
        bool near = false;
        playField.asteroidList.ForEach([&](const TAsteroid& rock) {
            if (std::hypot(rock.x - ship.x, rock.y - ship.y) < 25.0f * static_cast<float>(rock.size) + 30.0f)
                near = true;
        });
        return near;
    }

    // Plays one game from the title to its end; the frames it took.
    using TTyping = std::vector<std::pair<SDL_Scancode, const char*>>;
    int PlayAGame(unsigned seed, bool onPad, const TTyping& name = {{SDL_SCANCODE_A, "ACE"}}) {
        std::mt19937 random(seed);
        auto chance = [&random](double p) { return std::uniform_real_distribution<double>(0, 1)(random) < p; };
        int turn = 0, frame = 0;
        bool thrust = false, typedName = false, buttonDown = false, shielded = false;
        SDL_GameControllerButton held = SDL_CONTROLLER_BUTTON_INVALID;
        auto tap = [&](SDL_Scancode key, SDL_GameControllerButton button) {
            if (onPad) {
                Button(button, true);
                held = button;
                buttonDown = true;
            } else {
                KeyEvent(key, true);
                KeyEvent(key, false);
            }
        };
        game.menuChoice = 1;
        tap(SDL_SCANCODE_RETURN, SDL_CONTROLLER_BUTTON_A);
        for (; frame < 60000; ++frame) {
            // The clock moves as in a real game, so that the saucers come and shoot.
            AdvanceManualClockMicroseconds(16667);
            Frames(1);
            if (buttonDown) {
                Button(held, false);
                buttonDown = false;
                continue;
            }
            if (game.state == STATE_TITLE && frame > 2) break;
            switch (game.state) {
                case STATE_PLAYING:
                    if (chance(0.04)) {
                        const int newTurn = static_cast<int>(random() % 3) - 1;
                        if (onPad) {
                            Lean(SDL_CONTROLLER_AXIS_LEFTX, newTurn * 32767);
                        } else {
                            if (turn != 0) KeyEvent(turn < 0 ? SDL_SCANCODE_LEFT : SDL_SCANCODE_RIGHT, false);
                            if (newTurn != 0) KeyEvent(newTurn < 0 ? SDL_SCANCODE_LEFT : SDL_SCANCODE_RIGHT, true);
                        }
                        turn = newTurn;
                    }
                    if (chance(0.02)) {
                        thrust = !thrust;
                        if (onPad) {
                            Lean(SDL_CONTROLLER_AXIS_LEFTY, thrust ? -32767 : 0);
                        } else {
                            KeyEvent(SDL_SCANCODE_UP, thrust);
                        }
                    }
                    if (chance(0.08)) tap(SDL_SCANCODE_LCTRL, SDL_CONTROLLER_BUTTON_A);
                    // The shield up while a rock is close, as long as the heat allows.
                    if (const bool wantShield = RockNearTheShip(); wantShield != shielded) {
                        shielded = wantShield;
                        if (onPad) {
                            Button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, shielded);
                        } else {
                            KeyEvent(SDL_SCANCODE_LSHIFT, shielded);
                        }
                    }
                    if (frame == 300) tap(SDL_SCANCODE_PAUSE, SDL_CONTROLLER_BUTTON_START);
                    if (frame == 700) tap(SDL_SCANCODE_ESCAPE, SDL_CONTROLLER_BUTTON_BACK);
                    break;
                case STATE_TITLE: break;  // the Enter that starts the game is on its way
                case STATE_PAUSED:
                    if (chance(0.05)) tap(SDL_SCANCODE_PAUSE, SDL_CONTROLLER_BUTTON_START);
                    break;
                case STATE_GAME_MENU:
                    // Down to Cancel and choose it, a key every few frames as a player does.
                    if (frame % 6 != 0) break;
                    if (game.menuChoice != 4) {
                        tap(SDL_SCANCODE_DOWN, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
                    } else {
                        tap(SDL_SCANCODE_RETURN, SDL_CONTROLLER_BUTTON_A);
                    }
                    break;
                case STATE_SHIP_LOST:
                    if (game.shipsLeft > 0) {
                        if (chance(0.05)) tap(SDL_SCANCODE_SPACE, SDL_CONTROLLER_BUTTON_A);
                    } else if (NameEntryShown() && !typedName && !onPad) {
                        // Typed once the screen takes presses.
                        if (game.shipLostFrames < kGameOverGuardFrames) break;
                        typedName = true;
                        for (const auto& [key, text] : name) PressOnKeyboard(key, text);
                    } else if (chance(0.05)) {
                        tap(SDL_SCANCODE_RETURN, SDL_CONTROLLER_BUTTON_A);
                    }
                    break;
                default:
                    ADD_FAILURE() << "the player got lost at " << ::testing::PrintToString(game.state);
                    return frame;
            }
        }
        // Nothing held into the next game.
        if (onPad) {
            Lean(SDL_CONTROLLER_AXIS_LEFTX, 0);
            Lean(SDL_CONTROLLER_AXIS_LEFTY, 0);
            Button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false);
        } else {
            for (const SDL_Scancode key : {SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_UP})
                KeyEvent(key, false);
        }
        Frames(1);
        return frame;
    }

    // Frames for `seconds` of the clock (the scenario's clock moves only when told to).
    static void Seconds(int seconds) {
        for (int frame = 0; frame < 60 * seconds; ++frame) {
            AdvanceManualClockMicroseconds(16667);
            Frames(1);
        }
    }

    // Plays `replay` again in this process, drawn or not, to its end.
    static TReplayOutcome PlayBack(const TReplay& replay, bool drawn) {
        SetCanvasDrawing(drawn);
        StartReplay(replay, TReplayUse::Verify);
        int guard = 0;
        while (ReplayPlaying() && guard++ < 1000000) Step();
        SetCanvasDrawing(true);
        return ReplayOutcome();
    }

    int deviceIndex_ = -1;
    SDL_Joystick* pad_ = nullptr;
};

TEST_F(ReplayGames, AGameOnTheKeyboardOrThePadPlaysAgainToTheSameEndDrawnOrNot) {
    for (const bool onPad : {false, true}) {
        SCOPED_TRACE(onPad ? "on the pad" : "on the keyboard");
        if (onPad) Plug();
        const int frames = PlayAGame(onPad ? 7 : 3, onPad);
        ASSERT_EQ(game.state, STATE_TITLE) << "the game did not end in " << frames << " frames";
        const TReplay recorded = LastRecordedGame();
        ASSERT_GT(recorded.frameCount, 600u);
        // The last game is on disk, as recorded.
        TReplay onDisk;
        std::string error;
        ASSERT_TRUE(ReadReplayFile(kLastGameReplayFile, onDisk, error)) << error;
        EXPECT_EQ(EncodeReplay(onDisk), EncodeReplay(recorded));

        const std::int32_t score = recorded.score;
        for (const bool drawn : {false, true}) {
            const TReplayOutcome outcome = PlayBack(recorded, drawn);
            EXPECT_TRUE(outcome.matches) << "score " << outcome.score << " of " << score << ", frames "
                                         << outcome.frames << " of " << recorded.frameCount << (drawn ? ", drawn" : "")
                                         << "; at frame " << outcome.firstDifferingFrame << ": " << outcome.difference;
            EXPECT_EQ(outcome.firstDifferingFrame, -1);
        }
        // Playing it wrote nothing: the last game's file is still the recorded one.
        ASSERT_TRUE(ReadReplayFile(kLastGameReplayFile, onDisk, error)) << error;
        EXPECT_EQ(EncodeReplay(onDisk), EncodeReplay(recorded));

        if (std::getenv("VORRAKAI_RECORD_FIXTURES") != nullptr) {
            ASSERT_TRUE(WriteReplayFile((kFixtures / (onPad ? "pad.replay" : "keyboard.replay")).string(), recorded));
            // And one whose recorded score its game does not reach, for --verify-replay's "no".
            TReplay wrong = recorded;
            wrong.score += 1;
            if (!onPad) {
                ASSERT_TRUE(WriteReplayFile((kFixtures / "wrong-score.replay").string(), wrong));
            }
        }
    }
}

// Every frame's state is checked: a changed input shows in the very frame it acts in, even
// when the game comes back in step soon after; and every recorded value of the ending counts.
// A program at the keys: fire tapped in every frame, turning all the while, the shield up
// whenever it can be: a game full of bursts of sparks. It is a game the game could have
// recorded (one press a frame), and it verifies like any other; it is also the heaviest
// game to check (bench/replay_bench.cpp).
TEST_F(ReplayGames, AGameOfABotFiringEveryFramePlaysAgainToTheSameEnd) {
    game.menuChoice = 1;
    Tap(VK_RETURN);
    Hold(VK_LEFT);
    int frame = 0;
    for (; frame < 60 * 60 * 5 && (frame < 3 || game.state != STATE_TITLE); ++frame) {
        AdvanceManualClockMicroseconds(16667);
        Frames(1);
        switch (game.state) {
            case STATE_PLAYING:
                Tap(keys[TControl::Fire]);
                if (shield.charge > 60 && (frame / 90) % 2 == 0) {
                    Hold(keys[TControl::Shield]);
                } else {
                    Release(keys[TControl::Shield]);
                }
                break;
            case STATE_SHIP_LOST:
                Release(keys[TControl::Shield]);
                if (game.shipsLeft > 0) Tap(VK_SPACE);
                if (game.shipsLeft == 0 && game.shipLostFrames >= kGameOverGuardFrames) Tap(VK_RETURN);
                break;
            default: break;
        }
    }
    Release(VK_LEFT);
    Frames(1);
    ASSERT_EQ(game.state, STATE_TITLE) << "the bot's game did not end in " << frame << " frames";
    const TReplay recorded = LastRecordedGame();
    const TReplayOutcome outcome = PlayBack(recorded, false);
    EXPECT_TRUE(outcome.matches) << "at frame " << outcome.firstDifferingFrame << ": " << outcome.difference;
    if (std::getenv("VORRAKAI_RECORD_FIXTURES") != nullptr) {
        ASSERT_TRUE(WriteReplayFile((kFixtures / "bot.replay").string(), recorded));
    }
}

TEST_F(ReplayGames, AnythingChangedShowsAtTheFrameItActsIn) {
    PlayAGame(5, false);
    const TReplay recorded = LastRecordedGame();
    ASSERT_TRUE(PlayBack(recorded, false).matches);
    const std::vector<TReplayFrame> frames = FramesOf(recorded);
    const struct {
        const char* what;
        std::function<void(TReplay&, std::vector<TReplayFrame>&)> change;
        std::int64_t frame;  // -1: the end of the game
        const char* says;
    } cases[] = {
        // The ship turns left from frame 130 to 140 where the player did not (the first ship
        // is in play then: the pause comes at 300).
        {"a turn",
         [](TReplay&, std::vector<TReplayFrame>& f) {
             for (int frame = 130; frame < 140; ++frame) f[frame].down[VK_LEFT] = !f[frame].down[VK_LEFT];
         },
         130, "state"},
        // Fire pressed in frame 3: a missile flies a few frames and leaves, then all is as before.
        {"a shot", [](TReplay&, std::vector<TReplayFrame>& f) { f[3].hitChanges.emplace_back(VK_LCONTROL, 1); }, 3,
         "state"},
        {"a state checksum", [](TReplay&, std::vector<TReplayFrame>& f) { f[500].checksum ^= 1; }, 500, "state"},
        {"the score", [](TReplay& r, std::vector<TReplayFrame>&) { r.score += 1; }, -1, "score"},
        {"the name", [](TReplay& r, std::vector<TReplayFrame>&) { r.name = "CHEAT"; }, -1, "name"},
        {"the ending", [](TReplay& r, std::vector<TReplayFrame>&) { r.ending = TReplayEnding::ExitGame; }, -1,
         "another way"},
        {"a frame less",
         [](TReplay& r, std::vector<TReplayFrame>& f) {
             f.pop_back();
             --r.frameCount;
         },
         -1, "had not ended"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TReplay replay = recorded;
        std::vector<TReplayFrame> changed = frames;
        c.change(replay, changed);
        SetFrames(replay, changed);
        const TReplayOutcome outcome = PlayBack(replay, false);
        EXPECT_FALSE(outcome.matches);
        EXPECT_EQ(outcome.firstDifferingFrame, c.frame < 0 ? std::int64_t{replay.frameCount} : c.frame);
        EXPECT_NE(outcome.difference.find(c.says), std::string::npos) << outcome.difference;
    }
}

// The options screen opened a second time from the in-game menu, with Pause pressed in the
// same frame: a press made for the menu never acts on a later screen, and the replay must
// see the same. It once did not: the replay lost track of which screen had the keys, kept
// the stray Pause, and paused the game when play came back.
TEST_F(ReplayGames, TheOptionsScreenOpenedTwiceGetsTheSameKeysInTheReplay) {
    SetPresentHook([] { AdvanceManualClockMicroseconds(16667); });
    auto tap = [](std::initializer_list<int> codes) {
        for (const int code : codes) Tap(code);
        Frames(2);
    };
    StartGame();
    Frames(10);
    tap({VK_ESCAPE});  // the in-game menu, on Options
    tap({VK_RETURN});
    ASSERT_EQ(game.state, STATE_OPTIONS);
    tap({VK_ESCAPE});  // back to the menu
    ASSERT_EQ(game.state, STATE_GAME_MENU);
    tap({VK_PAUSE, VK_RETURN});  // Options again, with a Pause the menu does not read
    ASSERT_EQ(game.state, STATE_OPTIONS);
    tap({VK_ESCAPE});  // back to the menu, and to play
    tap({VK_ESCAPE});
    Frames(20);
    EXPECT_EQ(game.state, STATE_PLAYING) << "the Pause pressed for the menu acted in play";
    tap({VK_ESCAPE});
    tap({VK_DOWN});  // Exit Game
    tap({VK_RETURN});
    ASSERT_TRUE(game.quit);
    const TReplayOutcome outcome = PlayBack(LastRecordedGame(), false);
    EXPECT_TRUE(outcome.matches) << "at frame " << outcome.firstDifferingFrame << ": " << outcome.difference;

    // The game recorded by the first release in which this showed: a replay of the old rules,
    // which this game refuses to judge rather than calls different.
    TReplay old;
    std::string error;
    EXPECT_FALSE(ReadReplayFile((kFixtures / "options-twice-old-rules.replay").string(), old, error));
    EXPECT_TRUE(IsOtherRulesError(error)) << error;
}

// The recording is complete: whatever a player does on any screen, with keys, a pad, the
// window's focus, an options file that cannot be written, and a high-score table that
// another copy of the game changes in the middle of play, the game played again from its
// recording is the same game in every frame. Each mash is a different player.
TEST_F(ReplayGames, AnyInputOnAnyScreenIsRecordedCompletely) {
    Plug();
    const SDL_Scancode keysMashed[] = {
        SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_UP,        SDL_SCANCODE_DOWN,  SDL_SCANCODE_LEFT,
        SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN, SDL_SCANCODE_ESCAPE,    SDL_SCANCODE_SPACE, SDL_SCANCODE_PAUSE,
        SDL_SCANCODE_M,     SDL_SCANCODE_Q,      SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_MINUS, SDL_SCANCODE_A};
    const SDL_GameControllerButton buttonsMashed[] = {
        SDL_CONTROLLER_BUTTON_A,         SDL_CONTROLLER_BUTTON_B,          SDL_CONTROLLER_BUTTON_BACK,
        SDL_CONTROLLER_BUTTON_START,     SDL_CONTROLLER_BUTTON_DPAD_UP,    SDL_CONTROLLER_BUTTON_DPAD_DOWN,
        SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER};
    std::uint32_t framesChecked = 0;
    int gameOvers = 0, named = 0, optionsVisits = 0;
    for (unsigned seed = 11; seed <= 20; ++seed) {
        SCOPED_TRACE("player " + std::to_string(seed));
        std::mt19937 random(seed);
        auto chance = [&random](int inHundred) { return static_cast<int>(random() % 100) < inHundred; };
        // A file in the way of "game.opt" for some players: their saves fail and read back
        // what the file held.
        if (seed % 2 == 0) fs::create_directory("game.opt");
        // A table any score enters for others: their games end at the name entry.
        if (seed % 3 != 0) {
            WriteFileBytes(highScoreFile, TableOfNamelessScores(-1));
            LoadHighScores();
        }
        game.menuChoice = 1;
        Tap(VK_RETURN);
        int framesPlayed = 0;
        for (int frame = 0; frame < 20000 && (frame < 3 || game.state != STATE_TITLE); ++frame, ++framesPlayed) {
            AdvanceManualClockMicroseconds(16667 + static_cast<int>(random() % 4000));
            // Anything, but what would choose Exit Game in the in-game menu (Enter or A on it,
            // or Down with them from Options): the mash is to reach every screen, game over
            // and the options screen included.
            const bool inMenu = game.state == STATE_GAME_MENU;
            const bool noChoosing = inMenu && game.menuChoice != 2;
            const bool noDown = inMenu && game.menuChoice == 2;
            auto allowed = [&](SDL_Scancode key) {
                return !(noChoosing && key == SDL_SCANCODE_RETURN) && !(noDown && key == SDL_SCANCODE_DOWN);
            };
            for (const SDL_Scancode key : keysMashed) {
                if (chance(2) && allowed(key)) KeyEvent(key, true);
                if (chance(6)) KeyEvent(key, false);
            }
            if (chance(3)) {
                SDL_Event typed{};
                typed.type = SDL_TEXTINPUT;
                std::strcpy(typed.text.text, chance(50) ? "M" : "a-");
                SDL_PushEvent(&typed);
            }
            for (const SDL_GameControllerButton button : buttonsMashed) {
                const bool refused = (noChoosing && button == SDL_CONTROLLER_BUTTON_A) ||
                                     (noDown && button == SDL_CONTROLLER_BUTTON_DPAD_DOWN);
                if (chance(2) && !refused) Button(button, true);
                if (chance(8)) Button(button, false);
            }
            if (noChoosing) {
                KeyEvent(SDL_SCANCODE_RETURN, false);
                Button(SDL_CONTROLLER_BUTTON_A, false);
            }
            if (noDown) {
                KeyEvent(SDL_SCANCODE_DOWN, false);
                Button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
                Lean(SDL_CONTROLLER_AXIS_LEFTY, 0);
            }
            if (chance(2)) Lean(SDL_CONTROLLER_AXIS_LEFTX, static_cast<int>(random() % 65535) - 32767);
            if (chance(2)) Lean(SDL_CONTROLLER_AXIS_LEFTY, static_cast<int>(random() % 65535) - 32767);
            if (chance(1)) {
                SDL_Event focus{};
                focus.type = SDL_WINDOWEVENT;
                focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
                SDL_PushEvent(&focus);
            }
            // Another copy of the game saves a better table now and then.
            if (chance(1)) highScores.scores[4] += static_cast<int>(random() % 50);
            // The shield held long and often, so that ships overheat and the game comes to its
            // end (by the rules alone: nothing is put into the game from outside but input).
            if (chance(3)) KeyEvent(SDL_SCANCODE_LSHIFT, true);
            const bool optionsBefore = game.state == STATE_OPTIONS;
            Frames(1);
            optionsVisits += !optionsBefore && game.state == STATE_OPTIONS ? 1 : 0;
            if (game.quit) break;
        }
        for (const SDL_Scancode key : keysMashed) KeyEvent(key, false);
        for (const SDL_GameControllerButton button : buttonsMashed) Button(button, false);
        Lean(SDL_CONTROLLER_AXIS_LEFTX, 0);
        Lean(SDL_CONTROLLER_AXIS_LEFTY, 0);
        Frames(1);
        const TReplay recorded = LastRecordedGame();
        framesChecked += recorded.frameCount;
        EXPECT_EQ(LastRecordingLeaks(), 0u) << "the state changed between frames outside the recording";
        gameOvers += recorded.ending == TReplayEnding::GameOver ? 1 : 0;
        named += recorded.name.empty() ? 0 : 1;
        const TReplayOutcome outcome = PlayBack(recorded, false);
        EXPECT_TRUE(outcome.matches) << framesPlayed << " frames played, " << recorded.frameCount
                                     << " recorded; at frame " << outcome.firstDifferingFrame << ": "
                                     << outcome.difference;
        fs::remove_all("game.opt");
        fs::remove(highScoreFile);
        ResetAsStartUp();
        game.quit = false;
    }
    EXPECT_GT(framesChecked, 3000u) << "the players hardly played";
    EXPECT_GE(gameOvers, 3) << "too few games reached game over";
    EXPECT_GE(named, 2) << "too few names were typed or picked";
    EXPECT_GE(optionsVisits, 3) << "too few visits of the options screen";
}

// What a replay must show to count as a game the game could have played: the clock read
// wherever the rules read it, never backwards, never faster than the frames can be shown,
// no key pressed twice within a frame, no more frames than a game can last. A program can
// still play a game well; a replay cannot prove a person played it.
TEST_F(ReplayGames, AReplayNoGameCouldHaveRecordedIsRefusedWithTheFrameAndTheReason) {
    PlayAGame(5, false);
    const TReplay recorded = LastRecordedGame();
    const std::vector<TReplayFrame> frames = FramesOf(recorded);
    const struct {
        const char* what;
        std::function<void(std::vector<TReplayFrame>&)> change;
        const char* says;
    } cases[] = {
        {"no clock at all",
         [](std::vector<TReplayFrame>& f) {
             for (auto& frame : f) frame.clockReadings.clear();
         },
         "no reading"},
        {"the clock backwards",
         [](std::vector<TReplayFrame>& f) {
             for (std::size_t i = 200; i < f.size(); ++i) {
                 for (int& reading : f[i].clockReadings) reading -= 5000;
             }
         },
         "backwards"},
        {"the clock too fast",
         [](std::vector<TReplayFrame>& f) {
             const int start = f[0].clockReadings.empty() ? 0 : f[0].clockReadings[0];
             for (std::size_t i = 0; i < f.size(); ++i) {
                 for (int& reading : f[i].clockReadings) reading = start + static_cast<int>(i) * 8;
             }
         },
         "faster than the frames"},
        {"fire three times in a frame",
         [](std::vector<TReplayFrame>& f) { f[150].hitChanges.emplace_back(VK_LCONTROL, 3); }, "3 times in one frame"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TReplay replay = recorded;
        std::vector<TReplayFrame> changed = frames;
        c.change(changed);
        SetFrames(replay, changed);
        const TReplayOutcome outcome = PlayBack(replay, false);
        EXPECT_FALSE(outcome.matches);
        EXPECT_GE(outcome.firstDifferingFrame, 0);
        EXPECT_NE(outcome.difference.find(c.says), std::string::npos) << outcome.difference;
    }
    // Longer than any game: refused before a frame is played.
    TReplay endless = recorded;
    endless.frameCount = kMostReplayFrames + 1;
    const TReplayOutcome outcome = PlayBack(endless, false);
    EXPECT_FALSE(outcome.matches);
    EXPECT_EQ(outcome.frames, 0u);
    EXPECT_NE(outcome.difference.find("longer than 12 hours"), std::string::npos) << outcome.difference;
}

// A game whose name holds M, minus and equals (keys that are the volume's elsewhere), played
// again: the folder is as it was, byte for byte. Nothing a replay replays writes a file.
TEST_F(ReplayGames, AReplayOfANameTypedWithVolumeKeysWritesNothing) {
    // A table any score enters.
    TBytes table;
    for (int place = 0; place < kHighScorePlaces; ++place)
        table.insert(table.end(), {0xFF, 0xFF, 0xFF, 0xFF, '\r', '\n'});
    WriteFileBytes(highScoreFile, table);
    LoadHighScores();
    PlayAGame(5, false,
              {{SDL_SCANCODE_M, "m"}, {SDL_SCANCODE_MINUS, "-"}, {SDL_SCANCODE_EQUALS, "="}, {SDL_SCANCODE_M, "M"}});
    ASSERT_EQ(game.state, STATE_TITLE);
    const TReplay recorded = LastRecordedGame();
    EXPECT_EQ(recorded.name, "MM");
    EXPECT_FALSE(soundSettings.muted) << "an M typed into the name turned the sound off";
    EXPECT_EQ(soundSettings.volume, kVolumeSteps) << "minus typed into the name turned the sound down";
    // What the folder holds now, name by name.
    auto folder = [] {
        std::map<std::string, TBytes> files;
        for (const auto& entry : fs::directory_iterator(".")) {
            files[entry.path().filename().string()] = ReadFileBytes(entry.path().string());
        }
        return files;
    };
    const auto before = folder();
    const TReplayOutcome outcome = PlayBack(recorded, false);
    EXPECT_TRUE(outcome.matches) << outcome.difference;
    Frames(5);
    EXPECT_EQ(folder(), before);
    EXPECT_FALSE(soundSettings.muted);
}

// A game in which the player rebinds Fire on the options screen and saves: played again, the
// new binding comes from the recording, not from the player's own "game.opt", which stays
// as it is; at the end of the replay the player's bindings are back.
TEST_F(ReplayGames, OptionsSavedInARecordedGameAreReplayedWithoutTouchingThePlayersFile) {
    auto tap = [](int code) {
        Tap(code);
        Frames(2);
    };
    // The clock moves a frame's time each frame, as the real game's does.
    SetPresentHook([] { AdvanceManualClockMicroseconds(16667); });
    StartGame();
    Frames(10);
    tap(VK_ESCAPE);  // the in-game menu, on Options
    tap(VK_RETURN);
    ASSERT_EQ(game.state, STATE_OPTIONS);
    tap(VK_DOWN);  // Fire
    tap(VK_RETURN);
    tap('Z');
    for (int row = 0; row < 6; ++row) tap(VK_DOWN);  // to Save
    tap(VK_RETURN);
    ASSERT_EQ(keys[TControl::Fire], 'Z');
    tap(VK_DOWN);
    tap(VK_DOWN);  // Exit
    tap(VK_RETURN);
    tap(VK_ESCAPE);  // back to play
    ASSERT_EQ(game.state, STATE_PLAYING);
    for (int shot = 0; shot < 5; ++shot) {
        tap('Z');
        Frames(20);
    }
    tap(VK_ESCAPE);
    tap(VK_DOWN);  // Exit Game
    tap(VK_RETURN);
    ASSERT_TRUE(game.quit);
    const TReplay recorded = LastRecordedGame();
    ASSERT_EQ(recorded.ending, TReplayEnding::ExitGame);
    EXPECT_EQ(recorded.bindings[TControl::Fire], 162) << "the bindings as the game began";

    // The player's own file binds Fire to X.
    TSettings settings = SettingsOf(0, recorded.bindings);
    settings[1] = 'X';
    WriteFileBytes("game.opt", OptionsFileBytes(settings));
    LoadOptions();
    game = TGame{};  // on the title, as attract mode finds it
    const TBytes file = ReadFileBytes("game.opt");
    StartReplay(recorded, TReplayUse::Attract);
    while (ReplayPlaying()) Frames(1);
    EXPECT_TRUE(ReplayOutcome().matches) << "score " << ReplayOutcome().score << " of " << recorded.score << ", frames "
                                         << ReplayOutcome().frames << " of " << recorded.frameCount << ": "
                                         << ReplayOutcome().difference;
    EXPECT_EQ(ReplayOutcome().firstDifferingFrame, -1);
    EXPECT_EQ(ReadFileBytes("game.opt"), file);
    EXPECT_EQ(keys[TControl::Fire], 'X');
    EXPECT_FALSE(game.quit) << "the recorded Exit Game ended the replay, not the program";
    EXPECT_EQ(game.state, STATE_TITLE);
}

// The fixtures, recorded with the game: a change of the rules that changes them must be
// deliberate (record them again with VORRAKAI_RECORD_FIXTURES=1 and say why).
TEST_F(ReplayGames, TheRecordedFixturesStillPlayTheSameGame) {
    for (const char* name : {"keyboard.replay", "pad.replay", "bot.replay"}) {
        TReplay replay;
        std::string error;
        ASSERT_TRUE(ReadReplayFile((kFixtures / name).string(), replay, error)) << name << ": " << error;
        const TReplayOutcome outcome = PlayBack(replay, false);
        EXPECT_TRUE(outcome.matches) << name << ": score " << outcome.score << " of " << replay.score << ", frames "
                                     << outcome.frames << " of " << replay.frameCount;
        EXPECT_EQ(outcome.firstDifferingFrame, -1) << name << ": the state first differs by that frame";
        // (Whichever raster path draws, collisions are decided by the pictures' solid masks
        // and their placement, which no path changes; the game's other builds check these
        // same fixtures: tools/cross_check.sh.)
    }
    // The game that comes with the program, for a title before any game was recorded.
    TReplay shipped;
    std::string error;
    ASSERT_TRUE(DecodeReplay(FindResource("incbin::res/attract.replay"), shipped, error)) << error;
    EXPECT_TRUE(PlayBack(shipped, false).matches);
}

TEST_F(ReplayGames, ALeftAloneTitleShowsTheBestGameAndAnyKeyComesBackAtOnce) {
    // A recorded game beside the table: it is the one shown.
    TReplay fixture;
    std::string error;
    ASSERT_TRUE(ReadReplayFile((kFixtures / "keyboard.replay").string(), fixture, error)) << error;
    ASSERT_TRUE(WriteReplayFile(kLastGameReplayFile, fixture));
    const TBytes tableBefore = ReadFileBytes("highscores.dat");
    std::set<std::string> filesBefore;
    for (const auto& entry : fs::directory_iterator(".")) filesBefore.insert(entry.path().filename().string());

    // 19 s on the title: nothing yet; a key press starts the wait again, also one the title
    // does not read (it stays pending).
    Seconds(10);
    PressOnKeyboard(SDL_SCANCODE_DOWN);
    Seconds(2);
    PressOnKeyboard(SDL_SCANCODE_LEFT);
    Seconds(19);
    const int choice = game.menuChoice;
    ASSERT_EQ(choice, 2);
    EXPECT_FALSE(ReplayPlaying());
    Seconds(2);
    ASSERT_TRUE(ReplayPlaying());
    EXPECT_TRUE(game.replay);
    Frames(600);
    EXPECT_EQ(game.state, STATE_PLAYING);

    // Enter ends it, and is not taken by the title as a choice (it would open the options).
    PressOnKeyboard(SDL_SCANCODE_RETURN);
    Frames(1);
    EXPECT_FALSE(ReplayPlaying());
    EXPECT_EQ(game.state, STATE_TITLE);
    EXPECT_FALSE(game.replay);
    Frames(5);
    EXPECT_EQ(game.state, STATE_TITLE);
    EXPECT_EQ(game.menuChoice, choice);

    // Left alone again, it plays to the end and comes back by itself, having written nothing.
    Seconds(21);
    ASSERT_TRUE(ReplayPlaying());
    for (std::uint32_t frame = 0; frame < fixture.frameCount + 10 && ReplayPlaying(); ++frame) Frames(1);
    EXPECT_FALSE(ReplayPlaying());
    EXPECT_EQ(game.state, STATE_TITLE);
    std::set<std::string> filesAfter;
    for (const auto& entry : fs::directory_iterator(".")) filesAfter.insert(entry.path().filename().string());
    EXPECT_EQ(filesAfter, filesBefore);
    EXPECT_EQ(ReadFileBytes("highscores.dat"), tableBefore);
}

TEST_F(ReplayGames, WithNoGameRecordedTheTitleShowsTheOneThatCameWithTheGame) {
    EXPECT_FALSE(FindResource("incbin::res/attract.replay").empty());
    Seconds(21);
    EXPECT_TRUE(ReplayPlaying());
    PressOnKeyboard(SDL_SCANCODE_SPACE);
    Frames(1);
    EXPECT_FALSE(ReplayPlaying());
}

// The table's games follow their entries as the table changes: each entry's game is there
// under a name of its own, and the game of an entry that left the table goes.
TEST(TableReplays, EachEntryKeepsItsGameAsTheTableChanges) {
    TTemporaryFolder folder;
    auto gameOf = [](std::int32_t score, const std::string& name) {
        TReplay replay = SmallReplay();
        replay.score = score;
        replay.name = name;
        return EncodeReplay(replay);
    };
    // What the folder holds: "NAMEscore" for each game, in name order.
    auto games = [] {
        std::multiset<std::string> found;
        for (const TStoredReplay& stored : ListTableReplays("")) {
            found.insert(stored.header.name + std::to_string(stored.header.score));
        }
        return found;
    };
    // A table of nobodies, which any score beats.
    TBytes empty;
    for (int place = 0; place < kHighScorePlaces; ++place) empty.insert(empty.end(), {0, 0, 0, 0, '\r', '\n'});
    WriteFileBytes(highScoreFile, empty);
    THighScoreTable table = THighScoreTable::Load(highScoreFile);
    auto enter = [&](int score, const std::string& name) {
        ASSERT_TRUE(table.InsertAndSave(score, name, highScoreFile, TFileLock::TWait::Briefly, gameOf(score, name)));
    };
    enter(600, "A");
    enter(300, "B");
    enter(200, "C");
    EXPECT_EQ(games(), (std::multiset<std::string>{"A600", "B300", "C200"}));
    // Better games push C out of the table, and its game goes with it.
    enter(700, "D");
    enter(650, "E");
    enter(640, "F");
    EXPECT_EQ(games(), (std::multiset<std::string>{"D700", "E650", "F640", "A600", "B300"}));
    // The same game entered twice: two entries, one file for both; B leaves.
    enter(650, "E");
    EXPECT_EQ(games(), (std::multiset<std::string>{"D700", "E650", "F640", "A600"}));
    // Every file's name says its score and name, and its bytes are the game.
    for (const TStoredReplay& stored : ListTableReplays("")) {
        const TBytes bytes = ReadFileBytes(stored.name);
        EXPECT_EQ(stored.name, TableReplayName(bytes, stored.header.score, stored.header.name));
    }
}

// Nothing but this game's own files is ever removed: a folder or a file of the player's
// under a table game's name, a game of other rules, and the old place files stay. (And a
// link: replay_posix_test.cpp.)
TEST(TableReplays, OnlyItsOwnFilesAreEverRemoved) {
    TTemporaryFolder folder;
    TReplay replay = SmallReplay();
    replay.score = 100;
    replay.name = "X";
    const TBytes bytes = EncodeReplay(replay);
    fs::create_directory(TableReplayName(EncodeReplay(SmallReplay()), 1234, "ACE"));
    TBytes other = bytes;
    other[8] = 1;  // recorded by older rules
    const std::string otherName = TableReplayName(other, 100, "X");
    WriteFileBytes(otherName, other);
    WriteFileBytes("highscore-1.replay", other);
    TBytes renamed = bytes;
    const std::string wrongName = "highscore-100-X-0123456789abcdef.replay";  // not what its bytes say
    WriteFileBytes(wrongName, renamed);
    RemoveUnmatchedTableReplays("", THighScoreTable::Load(highScoreFile));
    EXPECT_TRUE(fs::is_directory(TableReplayName(EncodeReplay(SmallReplay()), 1234, "ACE")));
    EXPECT_TRUE(fs::exists(otherName));
    EXPECT_TRUE(fs::exists("highscore-1.replay"));
    EXPECT_TRUE(fs::exists(wrongName));
    // A file of this game's own making that no entry matches goes.
    TReplay nobody = SmallReplay();
    nobody.score = 1;
    nobody.name = "NOBODY";
    ASSERT_TRUE(WriteTableReplay("", EncodeReplay(nobody), 1, "NOBODY"));
    ASSERT_TRUE(fs::exists(TableReplayName(EncodeReplay(nobody), 1, "NOBODY")));
    RemoveUnmatchedTableReplays("", THighScoreTable::Load(highScoreFile));
    EXPECT_FALSE(fs::exists(TableReplayName(EncodeReplay(nobody), 1, "NOBODY")));
}

}  // namespace
