// Asteroids: creation by size, drawing with spin, collisions with the ship, missiles and
// saucers, and the break-up into fragments.
#include "playfield/asteroid.h"

#include "platform/canvas.h"
#include "platform/random.h"
#include "playfield/missile.h"
#include "playfield/play_field.h"
#include "playfield/ship.h"
#include "playfield/spark.h"
#include "playfield/ufo.h"
#include "state/assets.h"
#include "state/game_values.h"

namespace {

// Runs each asteroid's life: an update draws it, tests it for hits in the pose just drawn, then
// moves and wraps it. A hit by a missile, a saucer or a shielded ship leads to Split, which
// appends any fragments to the shared list and removes the struck asteroid. Size alone chooses the
// picture, so drawing and collisions use the same outline.
struct TSizeKind {
    const TImage* image;
    float baseSpeed;  // pixels per update before the level's bonus
};

// Size 1 small, 2 medium, 3 large; anything else has no kind.
const TSizeKind* KindOf(int size) {
    static const TSizeKind kinds[3] = {
        {&assets.smallImage, 0.9f},
        {&assets.mediumImage, 0.4f},
        {&assets.largeImage, 0.1f},
    };
    if (size < 1 || size > 3) return nullptr;
    return &kinds[size - 1];
}

}  // namespace

void TAsteroid::Create(int x, int y, int size) {
    TAsteroid& asteroid = playField.asteroidList.Append(std::make_unique<TAsteroid>());
    float speed = 0;
    // Size 2 with a bonus of 3 drifts at 0.4 + 0.3 = 0.7 pixels per update; an unknown size stays
    // still.
    if (const TSizeKind* kind = KindOf(size)) speed = kind->baseSpeed + 0.1f * game.speedBonus;
    asteroid.x = static_cast<float>(x);
    asteroid.y = static_cast<float>(y);
    asteroid.rotation = static_cast<float>(RandomInt(1, 360));
    // Only the starting angle is shared: rotation keeps the heading, while spin turns the picture
    // without changing the flight.
    asteroid.spin = asteroid.rotation;
    asteroid.size = size;
    asteroid.dx = static_cast<float>(speed * CosDeg(asteroid.rotation));
    asteroid.dy = static_cast<float>(speed * SinDeg(asteroid.rotation));
}

void TAsteroid::Draw() {
    static const TImage none;
    const TSizeKind* kind = KindOf(size);
    const TImage& image = kind != nullptr ? *kind->image : none;
    SetBlend(TBlend::Masked);
    SetAlpha(1);
    SetColor(255, 255, 255);
    spin += 0.5f;
    SetRotation(spin);
    DrawImage(image, x, y);
    SetScale(1, 1);
}

void TAsteroid::Update() {
    // Drawing advances spin, so it must precede Collide for the test to match the picture just
    // drawn.
    Draw();
    Collide();
    x += dx;
    y += dy;
    WrapPosition(*this);
}

void TAsteroid::Destroy() { playField.asteroidList.Remove(*this); }

void TAsteroid::Collide() {
    const TSizeKind* kind = KindOf(size);
    if (kind == nullptr) return;  // an asteroid of no size has no picture to touch
    const TImage& self = *kind->image;
    // Every test is made turned by the spin this update drew the asteroid with.
    const TTurnAndScale pose{spin, 1, 1};

    playField.shipList.ForEach([&](TShip& ship) {
        if (!Overlap(ShipOutlineImage(), ship, self, *this, pose)) return;
        // A shielded ship breaks the asteroid and survives; without the shield the ship is lost
        // and the asteroid stays whole.
        if (shield.on) {
            Split();
        } else {
            TSpark::Burst(Trunc(ship.x), Trunc(ship.y));
            ship.Destroy();
        }
    });
    playField.missileList.ForEach([&](TMissile& missile) {
        if (Overlap(MissileImageFor(missile.owner), missile, self, *this, pose)) {
            Split();
            missile.Destroy();
        }
    });
    playField.ufoList.ForEach([&](TUfo& ufo) {
        if (Overlap(assets.ufoImage, ufo, self, *this, pose)) {
            Split();
            ufo.Destroy();
        }
    });
}

void TAsteroid::Split() {
    const int atX = Trunc(x);
    const int atY = Trunc(y);
    switch (size) {
        case 3:
            PlaySound(assets.largeSound);
            // Both fragments start at the same point, but each Create picks its own random
            // heading, so they usually drift apart.
            Create(atX, atY, 2);
            Create(atX, atY, 2);
            break;
        case 2:
            PlaySound(assets.mediumSound);
            Create(atX, atY, 1);
            Create(atX, atY, 1);
            break;
        case 1:
            PlaySound(assets.smallSound);
            // Points come only from this last stage: a large asteroid fully broken gives four
            // small ones, 4 × 3 = 12 points.
            game.score += kSmallAsteroidPoints;
            break;
        default: break;
    }
    TSpark::Burst(atX, atY);
    Destroy();
}

void TAsteroid::UpdateAll() {
    playField.asteroidList.ForEach([](TAsteroid& asteroid) { asteroid.Update(); });
}

void TAsteroid::DrawAll() {
    playField.asteroidList.ForEach([](TAsteroid& asteroid) { asteroid.Draw(); });
}

// Create reads the bonus once, so asteroids already drifting keep their speed.
void TAsteroid::SetSpeedBonus(float bonus) { game.speedBonus = bonus; }

void ResetAsteroids() { playField.asteroidList.Clear(); }
