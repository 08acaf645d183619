// Replays: the file read back exactly and refused whole when damaged; a game played on the
// keyboard or on a pad, recorded and played again, ends with the same score, frame count
// and state checksums, drawn or not; a changed input is found at the frame it shows;
// attract mode on a title left alone; the replay files following the high-score table.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/internal/raster.h"
#include "platform/keyboard.h"
#include "platform/resources.h"
#include "playfield/asteroid.h"
#include "playfield/play_field.h"
#include "playfield/ship.h"
#include "records/high_scores.h"
#include "records/replay_file.h"
#include "records/replay_store.h"
#include "shell/game.h"
#include "shell/replay.h"
#include "state/game_values.h"
#include "tests/scenario.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

// The fixtures: games recorded with the game (see RecordFixtures below), kept so that a
// change of the rules that changes them is seen.
const fs::path kFixtures = fs::path(VORRAKAI_SOURCE_DIR) / "tests" / "replays";

TReplayFrame FrameWith(std::initializer_list<int> down, std::initializer_list<std::pair<int, int>> hits,
                       std::string typed, bool pad, bool paused, std::vector<int> clock) {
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
    return a.down == b.down && a.hitChanges == b.hitChanges && a.textKept == b.textKept && a.textAdded == b.textAdded &&
           a.padLastUsed == b.padLastUsed && a.pausedOutside == b.pausedOutside && a.clockReadings == b.clockReadings;
}

TReplay SmallReplay() {
    TReplay replay;
    replay.gameVersion = "1.0.0";
    replay.seed = 0x0123456789ABCDEFull;
    replay.bindings.codes = {162, 160, 38, 40, 37, 39};
    replay.frameCount = 3;
    replay.score = 1234;
    replay.name = "ACE";
    replay.checksumInterval = 2;
    replay.checksums = {7, 8};
    SetFrames(replay, {FrameWith({}, {}, "", false, false, {100000, 100000}),
                       FrameWith({37, 162}, {{162, 1}}, "", false, false, {100016}),
                       FrameWith({162}, {{13, 2}, {65, 1}, {162, 0}}, "AB", true, true, {100033, 99000, 2000000000}),
                       FrameWith({}, {}, "", false, false, {})});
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
    EXPECT_EQ(read.checksums, written.checksums);
    const auto before = FramesOf(written), after = FramesOf(read);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(SameFrame(after[i], before[i])) << "frame " << i;
}

// A frame keeps only what changed since the last handler; the table comes back whole,
// stale presses, a flushed key and typing after a pending text included.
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
        {"a checksum missing", [](TReplay& r) { r.checksums.pop_back(); }, "checksums"},
        {"a frame more than it says", [](TReplay& r) { r.frameCount = 2; }, "frames"},
        {"a frame less than it says", [](TReplay& r) { r.frameCount = 4; }, "checksums"},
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
    std::vector<std::uint8_t> newer = good;
    newer[8] = 2;
    EXPECT_FALSE(DecodeReplay(newer, read, error));
    EXPECT_NE(error.find("format 2"), std::string::npos) << error;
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
    int PlayAGame(unsigned seed, bool onPad) {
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
                    } else if (highScores.IsHighScore(game.score) && !typedName && !onPad) {
                        typedName = true;
                        PressOnKeyboard(SDL_SCANCODE_A, "ACE");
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
                                         << outcome.frames << " of " << recorded.frameCount << (drawn ? ", drawn" : "");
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

TEST_F(ReplayGames, AChangedInputShowsAtTheFirstChecksumAfterIt) {
    PlayAGame(5, false);
    TReplay replay = LastRecordedGame();
    std::vector<TReplayFrame> frames = FramesOf(replay);
    // The ship turns left from frame 130 to 140 where the player did not (the first ship is
    // in play then: the pause comes at 300).
    for (int frame = 130; frame < 140; ++frame) frames[frame].down[VK_LEFT] = !frames[frame].down[VK_LEFT];
    SetFrames(replay, frames);
    const TReplayOutcome outcome = PlayBack(replay, false);
    EXPECT_FALSE(outcome.matches);
    EXPECT_EQ(outcome.firstDifferingFrame, 180);

    // A recorded score that the game does not reach.
    replay = LastRecordedGame();
    replay.score += 1;
    EXPECT_FALSE(PlayBack(replay, false).matches);
}

// A game in which the player rebinds Fire on the options screen and saves: played again, the
// new binding comes from the recording, not from the player's own "game.opt", which stays
// as it is; at the end of the replay the player's bindings are back.
TEST_F(ReplayGames, OptionsSavedInARecordedGameAreReplayedWithoutTouchingThePlayersFile) {
    auto tap = [](int code) {
        Tap(code);
        Frames(2);
    };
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
                                         << ReplayOutcome().frames << " of " << recorded.frameCount;
    EXPECT_EQ(ReplayOutcome().firstDifferingFrame, -1);
    EXPECT_EQ(ReadFileBytes("game.opt"), file);
    EXPECT_EQ(keys[TControl::Fire], 'X');
    EXPECT_FALSE(game.quit) << "the recorded Exit Game ended the replay, not the program";
    EXPECT_EQ(game.state, STATE_TITLE);
}

// The fixtures, recorded with the game: a change of the rules that changes them must be
// deliberate (record them again with VORRAKAI_RECORD_FIXTURES=1 and say why). Whichever of
// the canvas's raster paths is in use, they play the same: the overlap test shares the
// drawing's placement, which the reference works out by the full sums and the others with a
// shortcut for unrotated pictures. (That each path draws the reference's pixels is
// tests/raster_paths_test.cpp's to show.)
TEST_F(ReplayGames, TheRecordedFixturesStillPlayTheSameGame) {
    for (const char* name : {"keyboard.replay", "pad.replay"}) {
        TReplay replay;
        std::string error;
        ASSERT_TRUE(ReadReplayFile((kFixtures / name).string(), replay, error)) << name << ": " << error;
        const TReplayOutcome outcome = PlayBack(replay, false);
        EXPECT_TRUE(outcome.matches) << name << ": score " << outcome.score << " of " << replay.score << ", frames "
                                     << outcome.frames << " of " << replay.frameCount;
        EXPECT_EQ(outcome.firstDifferingFrame, -1) << name << ": the state first differs by that frame";
        for (const TRasterPath path :
             {TRasterPath::Reference, TRasterPath::Sse2, TRasterPath::Avx2, TRasterPath::Wasm128}) {
            if (!ForceRasterPath(path)) continue;
            const TReplayOutcome again = PlayBack(replay, false);
            EXPECT_TRUE(again.matches) << name << " with raster path " << static_cast<int>(path) << ": score "
                                       << again.score << " of " << replay.score << ", frames " << again.frames << " of "
                                       << replay.frameCount;
        }
        UseBestRasterPath();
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

// The table's replays follow their entries as the table changes.
TEST(ReplayStore, EachPlaceKeepsTheReplayOfItsEntry) {
    TTemporaryFolder folder;
    auto replayOf = [](std::int32_t score, const std::string& name) {
        TReplay replay = SmallReplay();
        replay.score = score;
        replay.name = name;
        return replay;
    };
    THighScoreTable table;
    table.scores = {500, 400, 300, 200, 100};
    table.names = {"A", "B", "C", "D", "E"};
    ArrangeTableReplays(table, {replayOf(500, "A"), replayOf(400, "B"), replayOf(300, "C"), replayOf(100, "E")});
    auto placeHolds = [](int place) {
        TReplay replay;
        std::string error;
        if (!ReadReplayFile(TableReplayFile(place), replay, error)) return std::string("none");
        return replay.name + std::to_string(replay.score);
    };
    EXPECT_EQ(placeHolds(1), "A500");
    EXPECT_EQ(placeHolds(4), "none");
    EXPECT_EQ(placeHolds(5), "E100");

    // A new game at place 2: B and C move down, E drops out, D had none.
    table.scores = {500, 450, 400, 300, 200};
    table.names = {"A", "N", "B", "C", "D"};
    ArrangeTableReplays(table, {replayOf(450, "N")});
    const char* expected[] = {"A500", "N450", "B400", "C300", "none"};
    for (int place = 1; place <= 5; ++place) EXPECT_EQ(placeHolds(place), expected[place - 1]) << "place " << place;

    // Something of the player's at a place's name is left as it was, link or folder.
    fs::create_directory("elsewhere");
    WriteFileBytes("elsewhere/keep", {1, 2, 3});
    fs::remove(TableReplayFile(5));
    fs::create_symlink("elsewhere/keep", TableReplayFile(5));
    fs::remove(TableReplayFile(4));
    fs::create_directory(TableReplayFile(4));
    const std::string linkBefore = WhatStandsAt(TableReplayFile(5));
    table.scores = {500, 450, 400, 0, 0};
    table.names = {"A", "N", "B", "", ""};
    ArrangeTableReplays(table, {});
    EXPECT_EQ(WhatStandsAt(TableReplayFile(5)), linkBefore);
    EXPECT_TRUE(fs::is_directory(TableReplayFile(4)));
    EXPECT_EQ(ReadFileBytes("elsewhere/keep"), (TBytes{1, 2, 3}));
}

}  // namespace
