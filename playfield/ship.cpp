// The player's ship: controls, firing, the shield and its meter, inertia, collisions with
// saucer missiles, and the ship's part of the heads-up display.
#include "playfield/ship.h"

#include <cmath>

#include "platform/canvas.h"
#include "platform/keyboard.h"
#include "playfield/missile.h"
#include "playfield/play_field.h"
#include "playfield/spark.h"
#include "state/assets.h"
#include "state/game_values.h"

TShield shield;

void TShip::Create() {
    TShip& ship = playField.shipList.Append(std::make_unique<TShip>());
    ship.x = kShipStartX;
    ship.y = kShipStartY;
    ship.rotation = 0;
    shield = TShield{};
}

void TShip::Update() {
    Draw();
    Collide();
    FireOnKeyHit();
    RunShield();
    Thrust();
    Drift();
    Turn();
    WrapPosition(*this);
}

void TShip::FireOnKeyHit() {
    if (KeyHit(keys[TControl::Fire]) == 0) return;
    TMissile::Create(Trunc(x), Trunc(y), Trunc(rotation), Trunc(dx), Trunc(dy), OWNER_PLAYER);
    PlaySound(assets.shotSound);
}

// The shield is up for exactly the updates its key is held; it drains the meter, and an
// empty meter destroys the ship. Down, the meter recovers.
void TShip::RunShield() {
    shield.on = KeyDown(keys[TControl::Shield]);
    if (shield.on) {
        PlaySound(assets.shieldSound);
        shield.charge -= kShieldDrain;
        if (shield.charge <= 0) {  // overheat
            TSpark::Burst(Trunc(x), Trunc(y));
            Destroy();
        }
    } else {
        shield.charge += kShieldRecovery;
        if (shield.charge >= 100) shield.charge = 100;
    }
}

// Both thrust keys held push both ways: they cancel, and the engine sounds twice.
void TShip::Thrust() {
    if (KeyDown(keys[TControl::Thrust])) {
        dx += static_cast<float>(kShipThrust * CosDeg(rotation));
        dy += static_cast<float>(kShipThrust * SinDeg(rotation));
        PlaySound(assets.thrustSound);
    }
    if (KeyDown(keys[TControl::ReverseThrust])) {
        dx -= static_cast<float>(kShipThrust * CosDeg(rotation));
        dy -= static_cast<float>(kShipThrust * SinDeg(rotation));
        PlaySound(assets.thrustSound);
    }
}

// Drag, then the speed limit, both from the speed measured once; then the move.
void TShip::Drift() {
    const float speed = std::sqrt(dx * dx + dy * dy);
    if (speed > 0) {
        dx -= kShipDrag * dx / speed;
        dy -= kShipDrag * dy / speed;
    }
    if (speed > kShipSpeedLimit) {
        dx += (dx / speed) * (kShipSpeedLimit - speed);
        dy += (dy / speed) * (kShipSpeedLimit - speed);
    }
    x += dx;
    y += dy;
}

// Turning accelerates up to a limit, the heading folds into 0..360, and the turn speed is
// damped toward zero every update, held key or not.
void TShip::Turn() {
    if (KeyDown(keys[TControl::RotateLeft])) rotationSpeed -= kShipTurnAcceleration;
    if (KeyDown(keys[TControl::RotateRight])) rotationSpeed += kShipTurnAcceleration;
    if (rotationSpeed > kShipTurnLimit) rotationSpeed = kShipTurnLimit;
    if (rotationSpeed < -kShipTurnLimit) rotationSpeed = -kShipTurnLimit;
    rotation += rotationSpeed;
    if (rotation > 360) rotation -= 360;
    if (rotation < 0) rotation += 360;
    if (rotationSpeed > kShipTurnDamping) rotationSpeed -= kShipTurnDamping;
    if (rotationSpeed < -kShipTurnDamping) rotationSpeed += kShipTurnDamping;
    if (rotationSpeed > -kShipTurnDamping && rotationSpeed < kShipTurnDamping) rotationSpeed = 0;
}

void TShip::Destroy() {
    if (!InList()) return;
    PlaySound(assets.explodeSound);
    playField.shipList.Remove(*this);
    game.shipsLeft -= 1;
    game.state = STATE_SHIP_LOST;
    game.shipLostFrames = 0;
}

void TShip::Draw() {
    SetBlend(TBlend::Masked);
    SetAlpha(1);
    SetRotation(rotation);
    DrawImage(assets.shipImage, x, y);
    if (shield.on) {
        SetBlend(TBlend::Alpha);
        SetAlpha(0.5f);
        SetColor(255, 255, 255);
        shield.angle += kShieldSpin;
        SetRotation(shield.angle);
        SetScale(kShieldDrawScale, kShieldDrawScale);
        DrawImage(assets.shieldImage, x, y);
    }
    DrawStatus();
}

TRgb ShieldMeterColor(float charge) {
    if (charge > 75) return {0, 225, 0};
    // A charge of exactly 35 counts as yellow: the meter has no colour of its own there.
    if (charge >= 35) return {255, 255, 0};
    return {225, 0, 0};
}

void TShip::DrawStatus() {
    SetFont(&assets.smallFont);
    SetTransform(0, 1, 1);
    SetBlend(TBlend::Masked);
    SetAlpha(1);
    SetColor(255, 255, 255);
    DrawText("Overheat", 465, 10);
    DrawText("Ships: ", 465, 40);

    SetScale(0.6f, 0.6f);
    SetAlpha(0.75f);
    SetBlend(TBlend::Alpha);
    for (int i = 1; i <= game.shipsLeft; ++i) DrawImage(assets.shipImage, 540.0f + 30.0f * (i - 1), 50);

    SetScale(1, 1);
    SetBlend(TBlend::Light);
    const TRgb meter = ShieldMeterColor(shield.charge);
    SetColor(meter.red, meter.green, meter.blue);
    SetAlpha(0.5f);
    DrawRect(575, 15, 2 * shield.charge, 10);
}

void TShip::Collide() {
    bool hit = false;
    playField.missileList.ForEach([&](TMissile& missile) {
        if (hit || missile.owner != OWNER_UFO) return;
        // Upright, as the status drawn just before left the drawing state.
        if (!Overlap(MissileImageFor(missile.owner), missile, ShipOutlineImage(), *this, kUpright)) return;
        TSpark::Burst(Trunc(x), Trunc(y));
        PlaySound(assets.explodeSound);
        missile.Destroy();
        if (shield.on) return;  // the shield takes it
        Destroy();
        game.score += kSaucerMissilePoints;
        hit = true;  // one ship, one loss: later missiles fly on
    });
}

const TImage& ShipOutlineImage() { return shield.on ? assets.shieldImage : assets.shipImage; }

void TShip::UpdateAll() {
    playField.shipList.ForEach([](TShip& ship) { ship.Update(); });
}

void TShip::DrawAll() {
    playField.shipList.ForEach([](TShip& ship) { ship.Draw(); });
}

void ResetShip() {
    playField.shipList.Clear();
    shield = TShield{};
}
