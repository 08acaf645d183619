// The frame handlers of the five game states and the rules of a game: levels, lives,
// extra ships, the saucer's schedule and the end of a game.
#include "shell/flow.h"

#include <cmath>

#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/random.h"
#include "playfield/asteroid.h"
#include "playfield/missile.h"
#include "playfield/ship.h"
#include "playfield/spark.h"
#include "playfield/star_field.h"
#include "playfield/ufo.h"
#include "records/high_scores.h"
#include "records/screenshot.h"
#include "shell/globals.h"
#include "shell/screens.h"

namespace {

constexpr int kLevelPoints = 20;
constexpr double kAsteroidClearance = 200.0;  // no level asteroid starts this close to the ship

void DestroyAllAsteroids() {
    if (asteroidList) asteroidList->ForEach([](TAsteroid& asteroid) { asteroid.Destroy(); });
}

// One asteroid of the size a draw of 1..3 picks at (x, y); returns its cost to the budget.
int CreatePickedAsteroid(int x, int y, int pick) {
    switch (pick) {
        case 1: TAsteroid::Create(x, y, 3); return 5;
        case 2: TAsteroid::Create(x, y, 2); return 3;
        default: TAsteroid::Create(x, y, 1); return 2;
    }
}

// The frozen play field: paused, and under the in-game menu.
void DrawFrozenField() {
    starField.Draw(1.0f, 1.0f, 1.0f);
    TAsteroid::DrawAll();
    TShip::DrawAll();
    TMissile::DrawAll();
    TSpark::DrawAll();
    TUfo::DrawAll();
    DrawHud();
}

// Back to play from a screen that reads only one key (the pause, the continue prompt).
// Whatever else was pressed there went unanswered and must not act now: left pending, an
// Escape, Down, Enter typed while paused would open the in-game menu and choose Exit Game
// in the first frames of play. Held keys stay held, so a shield raised before Space is up
// when the new ship appears.
void ResumePlay() {
    ForgetKeyHits();
    gameState = STATE_PLAYING;
}

}  // namespace

double Distance(int x1, int y1, int x2, int y2) {
    const double ex = static_cast<double>(x2) - x1;
    const double ey = static_cast<double>(y2) - y1;
    return std::sqrt(ex * ex + ey * ey);
}

int UfoFireInterval(int level) {
    const int interval = 1000 - 100 * level;
    return interval < 200 ? 200 : interval;
}

void TitleFrame() {
    starField.Draw(1.0f, 1.0f, 1.0f);
    TAsteroid::UpdateAll();
    TitleMenu();
}

void PlayingFrame() {
    SetFont(&smallFont);
    starField.Draw(1.0f, 1.0f, 1.0f);
    TMissile::UpdateAll();
    TAsteroid::UpdateAll();
    TShip::UpdateAll();
    TSpark::UpdateAll();
    CheckUfoSpawn();
    TUfo::UpdateAll();
    DrawHud();

    const bool shipLost = !shipList || shipList->IsEmpty();
    if (shipLost) {
        if (shipsLeft <= 0) gameState = STATE_SHIP_LOST;
        // No key hit of this frame may act below or on the ship-lost screen.
        FlushKeys();
    }
    if (!asteroidList || asteroidList->IsEmpty()) {
        StartLevel();
        // A ship lost in the same frame as the last asteroid: the next level is set up,
        // but the ship-lost screen comes first.
        if (shipLost) gameState = STATE_SHIP_LOST;
    }
    if (KeyHit(VK_PAUSE)) gameState = STATE_PAUSED;
    if (KeyHit(VK_ESCAPE)) {
        menuChoice = 2;
        gameState = STATE_GAME_MENU;
    }
    if (KeyHit(VK_F2)) SaveScreenshot();
    if (score > nextExtraShipScore) {
        shipsLeft += 1;
        nextExtraShipScore += extraShipStep;
        PlaySound(extraShipSound);
    }
}

void PausedFrame() {
    DrawFrozenField();
    if (KeyHit(VK_PAUSE)) ResumePlay();
}

void GameMenuFrame() {
    GameMenu();
    DrawFrozenField();
}

void ShipLostFrame() {
    starField.Draw(1.0f, 1.0f, 1.0f);
    TMissile::UpdateAll();
    TAsteroid::UpdateAll();
    TSpark::UpdateAll();
    TUfo::UpdateAll();
    DrawHud();
    ShipLostScreen();

    if (shipsLeft == 0) {
        if (KeyHit(VK_RETURN)) {
            if (highScores.IsHighScore(score)) SubmitHighScore();
            gameState = STATE_TITLE;
            newGamePending = 1;
            DestroyAllAsteroids();
            // Saucers and missiles go too: left in their lists they would still break
            // the title asteroids without being seen.
            TUfo::DestroyAll();
            TMissile::DestroyAll();
            SpawnTitleAsteroids();
        }
    } else if (KeyHit(VK_SPACE)) {
        TShip::Create();
        ResumePlay();
    }
}

void StartLevel() {
    if (newGamePending == 1) {
        DestroyAllAsteroids();
        TUfo::DestroyAll();
        TMissile::DestroyAll();
        shipsLeft = 3;
        score = 0;
        level = 1;
        playerName.clear();
        nextExtraShipScore = extraShipStep;
        TShip::Create();
        newGamePending = 0;
        ufoAimError = 20;
        ufoMinDelay = 10000;
        ufoMaxDelay = 20000;
        highScoreSaved = 0;
    } else {
        level += 1;
        score += kLevelPoints;
        TUfo::DestroyAll();
        ufoMinDelay -= 200 * level;
        ufoMaxDelay -= 200 * level;
        if (ufoMinDelay < 3000) ufoMinDelay = 1000;
        if (ufoMaxDelay < 4000) ufoMaxDelay = 3000;
        ufoAimError -= level;
        if (ufoAimError < 1) ufoAimError = 1;
    }
    ufoLastSpawn = Millisecs();
    ufoDelay = Rand(ufoMinDelay, ufoMaxDelay);
    SpawnLevelAsteroids();
    gameState = STATE_PLAYING;
}

void SpawnLevelAsteroids() {
    int budget = 20 * level + Rand(0, 10);
    // With no ship in play (lost in the frame the level was cleared) the asteroids keep
    // clear of where the next ship will appear.
    int shipX = static_cast<int>(kShipStartX);
    int shipY = static_cast<int>(kShipStartY);
    if (shipList && !shipList->IsEmpty()) {
        shipX = Trunc(shipList->First()->x);
        shipY = Trunc(shipList->First()->y);
    }
    TAsteroid::SetSpeedBonus(static_cast<float>(level));
    while (budget > 0) {
        int x = 0, y = 0;
        do {
            x = Rand(0, 800);
            y = Rand(0, 600);
        } while (!(Distance(shipX, shipY, x, y) > kAsteroidClearance));
        budget -= CreatePickedAsteroid(x, y, Rand(1, 3));
    }
}

void SpawnTitleAsteroids() {
    for (int i = 0; i < 15; ++i) {
        const int x = Rand(0, 800);
        const int y = Rand(0, 600);
        CreatePickedAsteroid(x, y, Rand(1, 3));
    }
}

void CheckUfoSpawn() {
    const int interval = UfoFireInterval(level);
    const int now = Millisecs();
    if (now > ufoLastSpawn + ufoDelay) {
        TUfo::SetFireInterval(interval);
        TUfo::Create();
        ufoLastSpawn = now;
    }
}

void SubmitHighScore() {
    if (highScoreSaved != 0) return;
    highScores.Insert(score, playerName);
    highScores.Save(highScoreFile);
    highScoreSaved = 1;
}
