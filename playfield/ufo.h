// TUfo: the flying saucer. It enters at the left or right edge, weaves from waypoint to
// waypoint across the play area, swings its turret toward the ship and fires aimed
// missiles on a timer; the player's missiles destroy it for 10 points.
#pragma once

#include <memory>

#include "platform/image.h"
#include "platform/list.h"
#include "platform/sound.h"
#include "playfield/game_object.h"

constexpr int kSaucerPoints = 10;
constexpr float kSaucerSpeed = 2.0f;         // pixels per update
constexpr int kSaucerThrustInterval = 1000;  // ms between engine sound starts
constexpr float kSaucerFrameDelay = 50.0f;   // ms between animation frames
constexpr float kSaucerLeaveMargin = 20.0f;  // pixels beyond either edge

class TUfo : public TGameObject {
public:
    float side = 0;               // 1 entered at the right and travels left; 2 the reverse
    float speed = 0;              // pixels per update
    float createTime = 0;         // clock ms
    int lastThrustSound = 0;      // clock ms
    int thrustSoundInterval = 0;  // ms
    int lastShot = 0;             // clock ms
    int frame = 0;                // animation frame 0..3
    float desiredAngle = 0;       // degrees toward the waypoint
    float turretAngle = 0;        // degrees, never folded
    int waypointX = 0, waypointY = 0;
    float frameDelay = 0;   // ms
    int lastFrameTime = 0;  // clock ms

    static void Create();
    static void UpdateAll();
    void Update();
    void Destroy();
    void Draw();
    void AimAndFire();
    void Animate();
    void PlayThrust();
    void Steer();
    void PickWaypoint();
    static void SetFireInterval(int ms);
    static void DrawAll();
    static void DestroyAll();
    void Collide();
};

// Back to the start of the program: no saucer (the fire interval is part of the schedule in
// the game-wide values).
void ResetUfos();
