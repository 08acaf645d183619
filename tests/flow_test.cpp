// The rules of a game as the player meets them: levels, lives, extra ships, pending keys,
// the menus, the name entry, the saucer's schedule.
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <ostream>
#include <vector>

#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/random.h"
#include "playfield/asteroid.h"
#include "playfield/missile.h"
#include "playfield/play_field.h"
#include "playfield/ship.h"
#include "playfield/spark.h"
#include "playfield/ufo.h"
#include "records/high_scores.h"
#include "shell/flow.h"
#include "records/high_scores.h"
#include "records/options.h"
#include "shell/reset.h"
#include "state/game_values.h"
#include "shell/hud.h"
#include "shell/ship_lost_screen.h"
#include "tests/scenario.h"

namespace {

class FlowTest : public GameScenario {
protected:
    // A new game whose last ship is lost at once, so the game-over screen shows `finalScore`.
    static void ReachGameOverWithScore(int finalScore);
};

int AsteroidCost(int size) { return size == 3 ? 5 : size == 2 ? 3 : 2; }

// The ship blows up in the next playing frame: an overheated shield.
void OverheatShipNextFrame() {
    shield.charge = 1;
    Hold(keys[TControl::Shield]);
}

void FlowTest::ReachGameOverWithScore(int finalScore) {
    StartGame();
    game.shipsLeft = 1;
    OverheatShipNextFrame();
    Frames(1);
    ASSERT_EQ(game.shipsLeft, 0);
    game.score = finalScore;
    // The game-over screen takes presses once it has been seen for a moment.
    Frames(kGameOverGuardFrames);
}

TEST_F(FlowTest, NewGameGivesThreeShipsLevelOneAndABudgetOfAsteroidsClearOfTheShip) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        ResetAsStartUp();
        SeedRandom(seed);
        StartLevel();
        EXPECT_EQ(game.shipsLeft, 3);
        EXPECT_EQ(game.score, 0);
        EXPECT_EQ(game.level, 1);
        EXPECT_EQ(game.state, STATE_PLAYING);
        int cost = 0;
        playField.asteroidList.ForEach([&](TAsteroid& asteroid) {
            cost += AsteroidCost(asteroid.size);
            EXPECT_GT(Distance(400, 300, Trunc(asteroid.x), Trunc(asteroid.y)), 200.0);
        });
        // The budget is 20 to 30; the last asteroid may overspend it by up to 4.
        EXPECT_GE(cost, 20);
        EXPECT_LE(cost, 34);
    }
}

TEST_F(FlowTest, ClearingALevelScoresTwentyRemovesSaucersAndKeepsMissilesAndShip) {
    StartGame();
    ClearField();
    TUfo::Create();
    TMissile::Create(100, 100, 0, 0, 0, OWNER_PLAYER);
    playField.shipList.First()->dx = 1.5f;
    Frames(1);  // no asteroid left: the next level
    EXPECT_EQ(game.level, 2);
    EXPECT_EQ(game.score, 20);
    EXPECT_TRUE(playField.ufoList.IsEmpty());
    EXPECT_EQ(playField.missileList.Count(), 1u);
    ASSERT_EQ(playField.shipList.Count(), 1u);
    EXPECT_FLOAT_EQ(playField.shipList.First()->dx, 1.5f - 0.014f);
    EXPECT_EQ(game.speedBonus, 2.0f);
}

TEST_F(FlowTest, SaucerScheduleFollowsTheLevelTable) {
    struct Row {
        int level, minDelay, maxDelay, aimError, fireInterval;
    };
    const Row table[] = {
        {1, 10000, 20000, 20, 900}, {2, 9600, 19600, 18, 800}, {3, 9000, 19000, 15, 700}, {4, 8200, 18200, 11, 600},
        {5, 7200, 17200, 6, 500},   {6, 6000, 16000, 1, 400},  {7, 4600, 14600, 1, 300},  {8, 3000, 13000, 1, 200},
        {9, 1000, 11200, 1, 200},   {10, 1000, 9200, 1, 200},  {11, 1000, 7000, 1, 200},  {12, 1000, 4600, 1, 200},
        {13, 1000, 3000, 1, 200},   {14, 1000, 3000, 1, 200},
    };
    StartLevel();
    for (const Row& row : table) {
        if (row.level > 1) StartLevel();
        EXPECT_EQ(game.level, row.level);
        EXPECT_EQ(ufoSchedule.minDelay, row.minDelay) << "level " << row.level;
        EXPECT_EQ(ufoSchedule.maxDelay, row.maxDelay) << "level " << row.level;
        EXPECT_EQ(ufoSchedule.aimError, row.aimError) << "level " << row.level;
        EXPECT_EQ(UfoFireInterval(game.level), row.fireInterval) << "level " << row.level;
        EXPECT_GE(ufoSchedule.delay, row.minDelay);
        EXPECT_LE(ufoSchedule.delay, row.maxDelay);
    }
}

TEST_F(FlowTest, ASaucerStartsWhenTheDelayHasStrictlyPassedCountingPausedTime) {
    StartGame();
    const int start = ufoSchedule.lastSpawn;
    SetManualClock(start + ufoSchedule.delay);
    Frames(1);
    EXPECT_TRUE(playField.ufoList.IsEmpty());
    Tap(VK_PAUSE);
    Frames(1);
    ASSERT_EQ(game.state, STATE_PAUSED);
    AdvanceManualClock(5000);
    Frames(3);  // paused: no saucer, however long
    EXPECT_TRUE(playField.ufoList.IsEmpty());
    Tap(VK_PAUSE);
    Frames(1);
    Frames(1);  // the first playing frame after the pause
    EXPECT_EQ(playField.ufoList.Count(), 1u);
    EXPECT_EQ(ufoSchedule.fireInterval, 900);
}

TEST_F(FlowTest, ExtraShipComesAboveTheThresholdNotAtIt) {
    StartGame();
    game.score = 1000;
    Frames(1);
    EXPECT_EQ(game.shipsLeft, 3);
    game.score = 1001;
    Frames(1);
    EXPECT_EQ(game.shipsLeft, 4);
    EXPECT_EQ(game.nextExtraShipScore, 2000);
    EXPECT_EQ(SoundsPlayed("res/extraship.wav"), 1);
    game.score = 3500;  // two thresholds at once: one ship per frame
    Frames(1);
    EXPECT_EQ(game.shipsLeft, 5);
    Frames(1);
    EXPECT_EQ(game.shipsLeft, 6);
    Frames(1);
    EXPECT_EQ(game.shipsLeft, 6);
}

TEST_F(FlowTest, FirstExtraShipOfEveryGameIsAboveAThousand) {
    StartGame();
    game.nextExtraShipScore = 5000;  // as after a long game
    game.newGamePending = true;
    StartLevel();
    EXPECT_EQ(game.nextExtraShipScore, 1000);
}

TEST_F(FlowTest, HitsMadeOnTheTitleActInTheFirstPlayingFrame) {
    Tap(VK_PAUSE);
    StartGame();  // the title reads Enter only
    EXPECT_EQ(game.state, STATE_PLAYING);
    Frames(1);
    EXPECT_EQ(game.state, STATE_PAUSED);
}

TEST_F(FlowTest, HitsOfTheFrameTheShipIsLostAreDiscarded) {
    StartGame();
    OverheatShipNextFrame();
    Tap(VK_PAUSE);
    Tap(VK_ESCAPE);
    Tap(VK_F2);
    Frames(1);
    EXPECT_EQ(game.state, STATE_SHIP_LOST);
    EXPECT_EQ(game.shipsLeft, 2);
    EXPECT_EQ(KeyHit(VK_PAUSE) + KeyHit(VK_ESCAPE) + KeyHit(VK_F2), 0);
    EXPECT_FALSE(KeyDown(keys[TControl::Shield]));
}

TEST_F(FlowTest, ContinueAfterALostShipAndGameOverBackToTheTitle) {
    StartGame();
    for (int lost = 1; lost <= 3; ++lost) {
        OverheatShipNextFrame();
        Frames(1);
        ASSERT_EQ(game.state, STATE_SHIP_LOST);
        EXPECT_EQ(game.shipsLeft, 3 - lost);
        if (lost < 3) {
            Tap(VK_SPACE);
            Frames(1);
            EXPECT_EQ(game.state, STATE_PLAYING);
            ASSERT_EQ(playField.shipList.Count(), 1u);
            EXPECT_EQ(playField.shipList.First()->x, 400.0f);
            EXPECT_EQ(shield.charge, 100.0f);
        }
    }
    Frames(kGameOverGuardFrames);
    Tap(VK_SPACE);  // no continue on game over
    Frames(1);
    EXPECT_EQ(game.state, STATE_SHIP_LOST);
    TMissile::Create(10, 10, 0, 0, 0, OWNER_PLAYER);
    TUfo::Create();
    Tap(VK_RETURN);
    Frames(1);
    EXPECT_EQ(game.state, STATE_TITLE);
    EXPECT_TRUE(game.newGamePending);
    EXPECT_EQ(playField.asteroidList.Count(), 15u);
    EXPECT_TRUE(playField.ufoList.IsEmpty());
    EXPECT_TRUE(playField.missileList.IsEmpty());
}

TEST_F(FlowTest, ShipLostWithTheLastAsteroidShowsTheShipLostScreenAndSetsUpTheNextLevel) {
    StartGame();
    ClearField();
    OverheatShipNextFrame();
    Frames(1);
    EXPECT_EQ(game.state, STATE_SHIP_LOST);
    EXPECT_EQ(game.level, 2);
    playField.asteroidList.ForEach(
        [](TAsteroid& asteroid) { EXPECT_GT(Distance(400, 300, Trunc(asteroid.x), Trunc(asteroid.y)), 200.0); });
    Tap(VK_SPACE);
    Frames(1);
    EXPECT_EQ(game.state, STATE_PLAYING);
    EXPECT_EQ(playField.shipList.Count(), 1u);
}

TEST_F(FlowTest, AnExtraShipInTheFrameOfTheLastLossOffersTheContinuePrompt) {
    StartGame();
    game.shipsLeft = 1;
    game.score = 1001;
    OverheatShipNextFrame();
    Frames(1);
    EXPECT_EQ(game.shipsLeft, 1);
    EXPECT_EQ(game.state, STATE_SHIP_LOST);
    Tap(VK_SPACE);
    Frames(1);
    EXPECT_EQ(game.state, STATE_PLAYING);
}

TEST_F(FlowTest, MenusWrapAndShareTheirChoice) {
    // Title: Up from Start gives Exit, Down from Exit gives Start.
    Tap(VK_UP);
    Frames(1);
    EXPECT_EQ(game.menuChoice, 3);
    Tap(VK_DOWN);
    Frames(1);
    EXPECT_EQ(game.menuChoice, 1);

    StartGame();
    game.menuChoice = 1;
    Tap(VK_ESCAPE);
    Frames(1);
    EXPECT_EQ(game.state, STATE_GAME_MENU);
    EXPECT_EQ(game.menuChoice, 2);  // Escape always opens on Options
    const int downs[] = {3, 4, 2};
    for (int expected : downs) {
        Tap(VK_DOWN);
        Frames(1);
        EXPECT_EQ(game.menuChoice, expected);
    }
    Tap(VK_UP);
    Frames(1);
    EXPECT_EQ(game.menuChoice, 4);
    Tap(VK_RETURN);  // Cancel
    Frames(1);
    EXPECT_EQ(game.state, STATE_PLAYING);

    // Back on the title with Cancel still chosen: no item, Enter does nothing.
    game.state = STATE_TITLE;
    Tap(VK_RETURN);
    Frames(1);
    EXPECT_EQ(game.state, STATE_TITLE);
    EXPECT_FALSE(game.quit);
    Tap(VK_DOWN);
    Frames(1);
    EXPECT_EQ(game.menuChoice, 1);
}

// The property: whatever the in-game menu was left on in play (moved about, left with
// Escape or with Cancel, visited again), the title after the game opens on Start, as at
// start-up, and its first Enter starts a game. The two menus share one highlight: left on
// Exit Game it made the title's Enter end the program, left on Cancel it made Enter do
// nothing.
TEST_F(FlowTest, TheTitleAfterAGameOpensOnStartWhateverTheGameMenuWasLeftOn) {
    std::mt19937 random(0x717E);
    auto chance = [&random](int percent) { return static_cast<int>(random() % 100) < percent; };
    // Each game's visits of the in-game menu: the keys tapped in it, one a frame, before it is
    // left. The first two are the games the fault was found with.
    std::vector<std::vector<std::vector<int>>> games = {{{VK_DOWN}}, {{VK_UP}}};
    while (games.size() < 60) {
        std::vector<std::vector<int>> visits(1 + random() % 3);
        for (std::vector<int>& moves : visits) {
            moves.resize(random() % 7);
            for (int& move : moves) move = chance(50) ? VK_UP : VK_DOWN;
        }
        games.push_back(visits);
    }
    for (std::size_t played = 0; played < games.size(); ++played) {
        SCOPED_TRACE("game " + std::to_string(played));
        ResetAsStartUp();
        StartGame();
        ASSERT_EQ(game.state, STATE_PLAYING);
        // One still asteroid far off: the level neither ends nor costs a ship by itself.
        ClearField();
        TAsteroid::Create(60, 60, 3);
        playField.asteroidList.First()->dx = playField.asteroidList.First()->dy = 0;
        for (const std::vector<int>& moves : games[played]) {
            Frames(1 + static_cast<int>(random() % 20));
            Tap(VK_ESCAPE);
            Frames(1);
            ASSERT_EQ(game.state, STATE_GAME_MENU);
            for (const int move : moves) {
                Tap(move);
                Frames(1);
            }
            // Cancel leaves with Enter; any item is left with Escape, Exit Game included.
            Tap(game.menuChoice == 4 && chance(70) ? VK_RETURN : VK_ESCAPE);
            Frames(1);
            ASSERT_EQ(game.state, STATE_PLAYING);
        }
        // Every ship lost, then Enter at "Press ENTER to Retry" once the screen takes presses.
        game.shipsLeft = 1;
        OverheatShipNextFrame();
        Frames(1);
        Release(keys[TControl::Shield]);
        ASSERT_EQ(game.state, STATE_SHIP_LOST);
        ASSERT_EQ(game.shipsLeft, 0);
        Frames(kGameOverGuardFrames);
        Tap(VK_RETURN);
        Frames(1);
        ASSERT_EQ(game.state, STATE_TITLE);
        EXPECT_EQ(game.menuChoice, 1) << "the title did not open on Start";
        Tap(VK_RETURN);
        Frames(1);
        EXPECT_FALSE(game.quit) << "the title's first Enter ended the program";
        EXPECT_EQ(game.state, STATE_PLAYING) << "the title's first Enter started no game";
        game.quit = false;
    }
}

TEST_F(FlowTest, DownAndEnterInOneFrame) {
    // The title acts on the item before the move; the in-game menu on the item after it.
    game.menuChoice = 3;
    Tap(VK_DOWN);
    Tap(VK_RETURN);
    Frames(1);
    EXPECT_TRUE(game.quit);

    game.quit = false;
    game.state = STATE_GAME_MENU;
    game.menuChoice = 2;
    Tap(VK_DOWN);
    Tap(VK_RETURN);
    Frames(1);
    EXPECT_TRUE(game.quit);  // Exit Game
}

TEST_F(FlowTest, PausedFieldIsFrozenAndSparksWait) {
    StartGame();
    TSpark::Burst(300, 300);
    Tap(VK_PAUSE);
    Frames(1);
    ASSERT_EQ(game.state, STATE_PAUSED);
    const float sparkY = playField.sparkList.First()->y;
    const float asteroidX = playField.asteroidList.First()->x;
    Frames(200);
    EXPECT_EQ(playField.sparkList.Count(), 500u);
    EXPECT_EQ(playField.sparkList.First()->y, sparkY);
    EXPECT_EQ(playField.asteroidList.First()->x, asteroidX);
}

// The screens that hand back to play after reading a single key: whatever else the
// player pressed there was never asked for, and must not act once play resumes.
struct ResumeCase {
    const char* label;
    bool loseAShip;     // the screen comes with a lost ship, not with a key
    TGameState screen;  // the state that waits
    int resumeKey;
};

void PrintTo(const ResumeCase& c, std::ostream* out) { *out << c.label; }

class ResumeTest : public GameScenario, public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(ResumeTest, KeysPressedWhileWaitingDoNotActInPlay) {
    const ResumeCase& c = GetParam();
    StartGame();
    if (c.loseAShip) {
        OverheatShipNextFrame();
    } else {
        Tap(c.resumeKey);
    }
    Frames(1);
    ASSERT_EQ(game.state, c.screen);

    // Escape, Down, Enter: left pending, they would open the in-game menu and choose
    // Exit Game in the first frames of play. Fire and F2 would fire and take a picture.
    for (int key : {VK_ESCAPE, VK_DOWN, VK_RETURN, keys[TControl::Fire], VK_F2}) {
        Tap(key);
        Frames(1);
        ASSERT_EQ(game.state, c.screen);
    }
    Hold(keys[TControl::Shield]);  // a key held through the hand-over is still held afterwards
    Tap(c.resumeKey);
    Frames(1);
    ASSERT_EQ(game.state, STATE_PLAYING);
    const int shotsBefore = SoundsPlayed("res/shot.wav");
    Frames(30);
    EXPECT_EQ(game.state, STATE_PLAYING);
    EXPECT_FALSE(game.quit);
    EXPECT_EQ(SoundsPlayed("res/shot.wav"), shotsBefore);
    EXPECT_TRUE(playField.missileList.IsEmpty());
    EXPECT_TRUE(shield.on);
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "a screenshot was taken";
    Release(keys[TControl::Shield]);
}

INSTANTIATE_TEST_SUITE_P(Flow, ResumeTest,
                         ::testing::Values(ResumeCase{"Pause", false, STATE_PAUSED, VK_PAUSE},
                                           ResumeCase{"ContinueAfterALostShip", true, STATE_SHIP_LOST, VK_SPACE}),
                         [](const ::testing::TestParamInfo<ResumeCase>& info) {
                             return std::string(info.param.label);
                         });

struct NameCase {
    const char* label;
    std::string startName;
    std::string typed;      // the text the system composed in one frame
    std::vector<int> keys;  // then tapped in the same frame
    std::string expected;
};

// Shown by name in test listings rather than as raw bytes.
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.label; }

class NameEntryTest : public GameScenario, public ::testing::WithParamInterface<NameCase> {};

TEST_P(NameEntryTest, TypesIntoThePlayerName) {
    const NameCase& c = GetParam();
    game.playerName = c.startName;
    Type(c.typed);
    for (int key : c.keys) Tap(key);
    UpdateNameEntry();
    EXPECT_EQ(game.playerName, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, NameEntryTest,
    ::testing::Values(NameCase{"LettersInTypedOrderAsCapitals", "", "bA", {}, "BA"},
                      NameCase{"LettersDigitsSpace", "X", " 7q", {}, "X 7Q"},
                      NameCase{"ShiftedDigitsAddNothing", "X", "!@#$%", {}, "X"},
                      NameCase{"PunctuationAddsNothing", "X", ";,.'-=", {}, "X"},
                      NameCase{"LettersBeyondAsciiAddNothing", "X", "\xc3\xa9\xc3\x89\xe2\x82\xac", {}, "X"},
                      NameCase{"KeysWithoutTextAddNothing", "X", "", {'B', '7', VK_SPACE}, "X"},
                      NameCase{"BackspaceAfterTyping", "AB", "c", {VK_BACK}, "AB"},
                      NameCase{"BackspaceOnEmpty", "", "", {VK_BACK}, ""},
                      NameCase{"TwentyGrowsToTwentyOne", std::string(20, 'A'), "b", {}, std::string(20, 'A') + "B"},
                      NameCase{"TwentyOneTakesNoLetter", std::string(21, 'A'), "b1 ", {}, std::string(21, 'A')},
                      NameCase{"TwentyOneStillShortens", std::string(21, 'A'), "", {VK_BACK}, std::string(20, 'A')},
                      NameCase{
                          "SeveralLettersPassTheLimit", std::string(20, 'A'), "bc", {}, std::string(20, 'A') + "BC"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(FlowTest, GameOverWithAHighScoreStoresTheTypedNameOnce) {
    ASSERT_NO_FATAL_FAILURE(ReachGameOverWithScore(600));
    for (const char* letter : {"z", "O", "e"}) {
        Type(letter);
        Frames(1);
    }
    EXPECT_EQ(game.playerName, "ZOE");
    Tap(VK_RETURN);
    Frames(1);
    EXPECT_EQ(game.state, STATE_TITLE);
    EXPECT_EQ(highScores.names[0], "ZOE");
    EXPECT_EQ(highScores.scores[0], 600);
    EXPECT_TRUE(game.highScoreSaved);
    SubmitHighScore(nullptr);  // a second submission of the same game changes nothing
    EXPECT_EQ(highScores.names[1], "Tam");
    THighScoreTable onDisk = THighScoreTable::Load(highScoreFile);
    EXPECT_EQ(onDisk.names[0], "ZOE");
}

// A table that cannot be written (a folder stands at its name): the entry stays in the table
// shown for this run, and stderr gets one line with the path and the reason.
TEST_F(FlowTest, AHighScoreThatCannotBeWrittenStaysShownAndIsReportedOnStderr) {
    ASSERT_TRUE(std::filesystem::create_directory(highScoreFile));
    ASSERT_NO_FATAL_FAILURE(ReachGameOverWithScore(600));
    Type("z");
    Frames(1);
    testing::internal::CaptureStderr();
    Tap(VK_RETURN);
    Frames(1);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(game.state, STATE_TITLE);
    EXPECT_EQ(highScores.names[0], "Z");
    EXPECT_EQ(highScores.scores[0], 600);
    EXPECT_EQ(printed, "Vorrakai: cannot write highscores.dat: " + std::string(std::strerror(EISDIR)) + "\n");
    EXPECT_TRUE(std::filesystem::is_directory(highScoreFile));
}

}  // namespace
