// TAsteroid: the rocks that make up a level. They drift, spin, wrap, and break when struck:
// a large one into two medium, a medium into two small, a small one into nothing and 3 points.
// Every collision involving an asteroid is tested here, by the asteroid.
#pragma once

#include <memory>

#include "platform/image.h"
#include "platform/list.h"
#include "platform/sound.h"
#include "playfield/game_object.h"

class TAsteroid : public TGameObject {
public:
    int size = 0;    // 3 large, 2 medium, 1 small
    float spin = 0;  // drawing rotation in degrees, +0.5 per draw, never wrapped

    static void UpdateAll();
    void Update();
    void Destroy();
    void Draw();
    static void Create(int x, int y, int size);
    void Collide();
    static void DrawAll();
    void Split();
    static void SetSpeedBonus(float bonus);
};

// Points for a small asteroid destroyed.
constexpr int kSmallAsteroidPoints = 3;

// Back to the start of the program: no asteroids (the level's speed bonus goes with the game).
void ResetAsteroids();
