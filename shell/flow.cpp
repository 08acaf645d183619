// The frame handlers of the five game states and the rules of a game: levels, lives,
// extra ships, the saucer's schedule and the end of a game.
#include "shell/flow.h"

#include <cmath>
#include <cstdio>

#include "platform/canvas.h"
#include "platform/keyboard.h"
#include "platform/random.h"
#include "playfield/asteroid.h"
#include "playfield/missile.h"
#include "playfield/play_field.h"
#include "playfield/ship.h"
#include "playfield/spark.h"
#include "playfield/star_field.h"
#include "playfield/ufo.h"
#include "records/high_scores.h"
#include "records/options_screen.h"
#include "records/screenshot.h"
#include "shell/game_menu.h"
#include "shell/hud.h"
#include "shell/replay.h"
#include "shell/screen_handover.h"
#include "shell/ship_lost_screen.h"
#include "shell/title_menu.h"
#include "state/assets.h"
#include "state/game_values.h"
#include "state/outside_reads.h"

namespace {

// A new game.
constexpr int kShipsAtStart = 3;
constexpr int kUfoMinDelayAtStart = 10000;  // ms
constexpr int kUfoMaxDelayAtStart = 20000;  // ms

// Each next level.
constexpr int kLevelPoints = 20;
constexpr int kUfoDelayCutPerLevel = 200;  // ms off both delays, times the new level
// A delay that falls below its floor is put back to a value of its own, below the floor
// for the shortest one: the odd pair is the game's, and its level table follows it.
constexpr int kUfoMinDelayFloor = 3000, kUfoMinDelayBelowFloor = 1000;  // ms
constexpr int kUfoMaxDelayFloor = 4000, kUfoMaxDelayBelowFloor = 3000;  // ms
constexpr int kUfoAimErrorLeast = 1;                                    // degrees

// Filling a level: a budget of 20 per level plus 0..10, paid for in asteroids.
constexpr int kAsteroidBudgetPerLevel = 20;
constexpr int kAsteroidBudgetExtraMax = 10;
constexpr double kAsteroidClearance = 200.0;  // no level asteroid starts this close to the ship
constexpr int kTitleAsteroids = 15;

// A high-score table that another copy of the game holds locked is tried again once a
// frame, this many frames (about a tenth of a second) before the entry waits for the next
// chance: the next high score, or the end of the program.
constexpr int kHighScoreSaveTries = 6;
int highScoreSaveTriesLeft = 0;
// A save that ends by itself (in the browser the page's storage answers later) is never
// given up: its outcome is asked once a frame until it has ended.
bool highScoreSaveUnderWay = false;

// The state the options screen goes back to.
TGameState optionsReturnState = STATE_TITLE;

void ReportHighScoreSaveFailure(int error) {
    // A table another copy holds locked gets the entry later.
    const char* const later = error == kErrorLockedElsewhere ? "; the entry is kept and saved later" : "";
    std::fprintf(stderr, "%s%s\n", DescribeWriteFailure(highScoreFile, error).c_str(), later);
}

// Asteroids, saucers and missiles all go, at a new game and back at the title; the sparks
// of the last explosions are left to fade. Saucers and missiles left in their lists would
// still break the title asteroids without being seen.
void ClearAsteroidsSaucersAndMissiles() {
    playField.asteroidList.ForEach([](TAsteroid& asteroid) { asteroid.Destroy(); });
    TUfo::DestroyAll();
    TMissile::DestroyAll();
}

}  // namespace

void ClearPlayField() {
    ClearAsteroidsSaucersAndMissiles();
    playField.shipList.Clear();
    playField.sparkList.Clear();
}

namespace {

// One asteroid of the size a draw of 1..3 picks at (x, y); returns its cost to the budget.
int CreatePickedAsteroid(int x, int y, int pick) {
    switch (pick) {
        case 1: TAsteroid::Create(x, y, 3); return 5;
        case 2: TAsteroid::Create(x, y, 2); return 3;
        default: TAsteroid::Create(x, y, 1); return 2;
    }
}

// A random place anywhere in the play area, both edges included.
void PickAsteroidPlace(int& x, int& y) {
    x = RandomInt(0, screenWidth);
    y = RandomInt(0, screenHeight);
}

// The frozen play field: paused, and under the in-game menu.
void DrawFrozenField() {
    playField.starField.Draw(1.0f, 1.0f, 1.0f);
    TAsteroid::DrawAll();
    TShip::DrawAll();
    // The missiles are tinted with the colour of the ship's status meter, drawn just before.
    TMissile::DrawAll(playField.shipList.IsEmpty() ? kWhite : ShieldMeterColor(shield.charge));
    TSpark::DrawAll();
    TUfo::DrawAll();
    DrawHud();
}

// Game over, ENTER: the score into the table when it earned a place, and back to the
// title with a fresh set of title asteroids.
void LeaveGameOver() {
    NoteGameEnded(TReplayEnding::GameOver, ScoreEntersTable(game.score) && !game.replay);
    OpenTitleMenu();
    game.newGamePending = true;
    ClearAsteroidsSaucersAndMissiles();
    SpawnTitleAsteroids();
}

void SetUpNewGame() {
    ClearAsteroidsSaucersAndMissiles();
    game.shipsLeft = kShipsAtStart;
    game.score = 0;
    game.level = 1;
    game.playerName.clear();
    game.shipLostFrames = 0;
    game.pausedFromOutside = false;
    ResetNameEntry();
    game.nextExtraShipScore = extraShipStep;
    TShip::Create();
    game.newGamePending = false;
    // The whole schedule starts afresh (the saucers' shared time between shots included),
    // so that a game depends on nothing a game before it left behind.
    ufoSchedule = TUfoSchedule{};
    ufoSchedule.aimError = kUfoAimErrorAtStart;
    ufoSchedule.minDelay = kUfoMinDelayAtStart;
    ufoSchedule.maxDelay = kUfoMaxDelayAtStart;
    game.highScoreSaved = false;
}

void SetUpNextLevel() {
    game.level += 1;
    game.score += kLevelPoints;
    TUfo::DestroyAll();
    ufoSchedule.minDelay -= kUfoDelayCutPerLevel * game.level;
    ufoSchedule.maxDelay -= kUfoDelayCutPerLevel * game.level;
    if (ufoSchedule.minDelay < kUfoMinDelayFloor) ufoSchedule.minDelay = kUfoMinDelayBelowFloor;
    if (ufoSchedule.maxDelay < kUfoMaxDelayFloor) ufoSchedule.maxDelay = kUfoMaxDelayBelowFloor;
    ufoSchedule.aimError -= game.level;
    if (ufoSchedule.aimError < kUfoAimErrorLeast) ufoSchedule.aimError = kUfoAimErrorLeast;
}

}  // namespace

double Distance(int x1, int y1, int x2, int y2) {
    const double ex = static_cast<double>(x2) - x1;
    const double ey = static_cast<double>(y2) - y1;
    return std::sqrt(ex * ex + ey * ey);
}

bool ScoreEntersTable(int score) { return score > game.tableFloor; }

int UfoFireInterval(int forLevel) {
    const int interval = 1000 - 100 * forLevel;
    return interval < 200 ? 200 : interval;
}

void TitleFrame() {
    // 1. The stars, and the title asteroids drifting (and drawn) behind the menu.
    playField.starField.Draw(1.0f, 1.0f, 1.0f);
    TAsteroid::UpdateAll();
    // 2. The menu over them, then its keys.
    DrawTitleMenu();
    UpdateTitleMenu();
}

void PlayingFrame() {
    // 1. The stars.
    SetFont(&assets.smallFont);
    playField.starField.Draw(1.0f, 1.0f, 1.0f);
    // 2. Every object moves, collides and draws itself, type by type in this order; the
    //    saucer's schedule comes just before the saucers.
    TMissile::UpdateAll(kWhite);  // untinted: the white of the brightest stars, drawn just before
    TAsteroid::UpdateAll();
    TShip::UpdateAll();
    TSpark::UpdateAll();
    CheckUfoSpawn();
    TUfo::UpdateAll();
    // 3. The heads-up text over the field.
    DrawHud();

    // 4. The ship lost: to the ship-lost screen when it was the last one.
    const bool shipLost = playField.shipList.IsEmpty();
    if (shipLost) {
        if (game.shipsLeft <= 0) game.state = STATE_SHIP_LOST;
        // No key hit of this frame may act below or on the ship-lost screen.
        FlushKeys();
    }
    // 5. The level cleared: the next one.
    if (playField.asteroidList.IsEmpty()) {
        StartLevel();
        // A ship lost in the same frame as the last asteroid: the next level is set up,
        // but the ship-lost screen comes first.
        if (shipLost) game.state = STATE_SHIP_LOST;
    }
    // 6. The player's keys for the game itself: pause, the in-game menu, a screenshot.
    if (KeyHit(VK_PAUSE)) game.state = STATE_PAUSED;
    if (KeyHit(VK_ESCAPE)) OpenGameMenu();
    if (KeyHit(VK_F2) && !game.replay) SaveScreenshot();
    // 7. An extra ship for every extraShipStep points.
    if (game.score > game.nextExtraShipScore) {
        game.shipsLeft += 1;
        game.nextExtraShipScore += extraShipStep;
        PlaySound(assets.extraShipSound);
    }
}

void PausedFrame() {
    // 1. The field as it stands, nothing moving, and, when the game paused itself, why.
    DrawFrozenField();
    if (game.pausedFromOutside) DrawOutsidePauseNotice();
    // 2. Pause again resumes.
    if (KeyHit(VK_PAUSE)) {
        game.state = STATE_PLAYING;
        game.pausedFromOutside = false;
    }
}

void GameMenuFrame() {
    // 1. The menu and its keys.
    DrawGameMenu();
    UpdateGameMenu();
    // 2. The frozen field, drawn after the menu and so over it.
    DrawFrozenField();
}

void ShipLostFrame() {
    // 1. The stars.
    playField.starField.Draw(1.0f, 1.0f, 1.0f);
    // 2. Play goes on around the missing ship, but no new saucer starts.
    TMissile::UpdateAll(kWhite);  // untinted: the white of the brightest stars, drawn just before
    TAsteroid::UpdateAll();
    TSpark::UpdateAll();
    TUfo::UpdateAll();
    // 3. A game-over screen takes no press until it has been seen for a moment: every press
    //    before that is dropped, so fire hammered as the last ship blew up neither skips the
    //    name entry nor types into it.
    if (game.shipsLeft == 0 && game.shipLostFrames < kGameOverGuardFrames) {
        ++game.shipLostFrames;
        ForgetKeyHits();
    }
    //    The heads-up text, then the screen with what the player typed this frame.
    DrawHud();
    UpdateShipLostScreen();
    DrawShipLostScreen();
    // 4. Game over: ENTER to the title. Ships left: SPACE places the next one.
    if (game.shipsLeft == 0) {
        if (KeyHit(VK_RETURN)) LeaveGameOver();
    } else if (KeyHit(VK_SPACE)) {
        TShip::Create();
        game.state = STATE_PLAYING;
    }
}

void OptionsFrame() {
    // Nothing else of the game moves or draws while the options screen shows.
    if (OptionsScreenFrame()) {
        CloseOptionsScreen();
        game.state = optionsReturnState;
    }
}

void ShowOptionsScreen() {
    HandKeysToOptionsScreen();
    OpenOptionsScreen();
    optionsReturnState = game.state;
    game.state = STATE_OPTIONS;
}

TGameState OptionsReturnState() { return optionsReturnState; }

void StartLevel() {
    if (game.newGamePending) {
        SeedNewGame();
        SetUpNewGame();
    } else {
        SetUpNextLevel();
    }
    ufoSchedule.lastSpawn = RulesClockMs();
    ufoSchedule.delay = RandomInt(ufoSchedule.minDelay, ufoSchedule.maxDelay);
    SpawnLevelAsteroids();
    game.state = STATE_PLAYING;
}

void SpawnLevelAsteroids() {
    int budget = kAsteroidBudgetPerLevel * game.level + RandomInt(0, kAsteroidBudgetExtraMax);
    // With no ship in play (lost in the frame the level was cleared) the asteroids keep
    // clear of where the next ship will appear.
    int shipX = static_cast<int>(kShipStartX);
    int shipY = static_cast<int>(kShipStartY);
    if (!playField.shipList.IsEmpty()) {
        shipX = Trunc(playField.shipList.First()->x);
        shipY = Trunc(playField.shipList.First()->y);
    }
    TAsteroid::SetSpeedBonus(static_cast<float>(game.level));
    while (budget > 0) {
        int x = 0, y = 0;
        do {
            PickAsteroidPlace(x, y);
        } while (!(Distance(shipX, shipY, x, y) > kAsteroidClearance));
        budget -= CreatePickedAsteroid(x, y, RandomInt(1, 3));
    }
}

void SpawnTitleAsteroids() {
    for (int i = 0; i < kTitleAsteroids; ++i) {
        int x = 0, y = 0;
        PickAsteroidPlace(x, y);
        CreatePickedAsteroid(x, y, RandomInt(1, 3));
    }
}

void CheckUfoSpawn() {
    const int interval = UfoFireInterval(game.level);
    const int now = RulesClockMs();
    if (now > ufoSchedule.lastSpawn + ufoSchedule.delay) {
        TUfo::SetFireInterval(interval);
        TUfo::Create();
        ufoSchedule.lastSpawn = now;
    }
}

void SubmitHighScore(const TReplay* recorded) {
    if (game.highScoreSaved) return;
    // The entry goes into the table as the file holds it now (another copy of the game may
    // have saved since), and that table is the one shown from here on. A table that cannot
    // be written keeps the entry for this run; the screen claims nothing either way.
    const TWriteResult saved =
        highScores.InsertAndSave(game.score, game.playerName, highScoreFile, TFileLock::TWait::Once,
                                 recorded != nullptr ? EncodeReplay(*recorded) : std::vector<std::uint8_t>{});
    game.highScoreSaved = true;
    // Another copy of the game holds the table: no frame waits for it, the next few try again.
    highScoreSaveTriesLeft = saved.error == kErrorLockedElsewhere ? kHighScoreSaveTries : 0;
    highScoreSaveUnderWay = saved.error == kErrorSaveUnderWay;
    if (!saved && highScoreSaveTriesLeft == 0 && !highScoreSaveUnderWay) ReportHighScoreSaveFailure(saved.error);
}

void RetryHighScoreSave() {
    if (highScoreSaveUnderWay) {
        const TWriteResult saved = SaveOutcome(highScoreFile);
        if (saved.error == kErrorSaveUnderWay) return;
        highScoreSaveUnderWay = false;
        if (!saved) ReportHighScoreSaveFailure(saved.error);
        return;
    }
    if (highScoreSaveTriesLeft == 0) return;
    const TWriteResult saved = highScores.SaveUnsaved(highScoreFile, TFileLock::TWait::Once);
    if (saved.error == kErrorLockedElsewhere && --highScoreSaveTriesLeft > 0) return;
    highScoreSaveTriesLeft = 0;
    highScoreSaveUnderWay = saved.error == kErrorSaveUnderWay;
    if (!saved && !highScoreSaveUnderWay) ReportHighScoreSaveFailure(saved.error);
}

void ResetHighScoreSave() {
    highScoreSaveTriesLeft = 0;
    highScoreSaveUnderWay = false;
}
