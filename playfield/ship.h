// TShip: the player's ship. It turns with inertia, thrusts both ways, drifts with a light
// drag up to a speed limit, wraps, fires one missile per key press and can raise a shield
// that drains the "Overheat" meter. It also draws its part of the heads-up display.
#pragma once

#include <memory>

#include "platform/image.h"
#include "platform/list.h"
#include "platform/sound.h"
#include "playfield/game_object.h"

// The ship's constants, per update (its only clock is the frame).
constexpr float kShipStartX = kPlayWidth / 2, kShipStartY = kPlayHeight / 2;  // the middle
constexpr float kShipThrust = 0.08f;                                          // pixels per update²
constexpr float kShipDrag = 0.014f;                                           // pixels per update²
constexpr float kShipSpeedLimit = 2.0f;                                       // pixels per update
constexpr float kShipTurnAcceleration = 1.26f;                                // degrees per update²
constexpr float kShipTurnLimit = 4.0f;                                        // degrees per update
constexpr float kShipTurnDamping = 0.18f;                                     // degrees per update²
constexpr float kShieldDrain = 1.0f;                                          // per shielded update
constexpr float kShieldRecovery = 0.1f;                                       // per unshielded update
constexpr float kShieldSpin = 7.0f;                                           // degrees per draw
constexpr float kShieldDrawScale = 1.5f;                                      // drawn only: the collision test uses 1
constexpr int kSaucerMissilePoints = 5;                                       // the ship struck by a saucer missile

class TShip : public TGameObject {
public:
    float rotationSpeed = 0;  // degrees per update, positive clockwise

    static void Create();
    static void UpdateAll();
    void Update();
    void Destroy();
    void Draw();
    static void DrawStatus();
    void Collide();
    static void DrawAll();

private:
    // The steps of Update after drawing and collisions, in their order.
    void FireOnKeyHit();
    void RunShield();
    void Thrust();
    void Drift();
    void Turn();
};

// The ship's shield, kept across ships and games.
struct TShield {
    bool on = false;     // the shield key was held at the last update
    float charge = 100;  // the "Overheat" meter, 100 full
    float angle = 0;     // spin of the shield picture, degrees, never wrapped
};
extern TShield shield;

// The meter's colour for a charge: green above 75, yellow from 35 to 75, red below 35.
TRgb ShieldMeterColor(float charge);

// What the ship is to whatever touches it: the shield's picture while the shield is up,
// the ship's own otherwise.
const TImage& ShipOutlineImage();

// Back to the start of the program: no ship, shield state as new.
void ResetShip();
