// TGameObject, the base of everything that moves on the play field, and the world rules
// they share: the play area and its wrap-around, truncation toward zero, degrees.
#pragma once

#include <cmath>
#include <numbers>

#include "platform/image.h"
#include "platform/list.h"
#include "platform/trig.h"
#include "state/game_values.h"

// The play area is the whole screen, in pixels.
constexpr float kPlayWidth = static_cast<float>(screenWidth);
constexpr float kPlayHeight = static_cast<float>(screenHeight);

class TGameObject : public TListNode {
public:
    float x = 0;         // pixels, handle point
    float y = 0;         // pixels, growing downward
    float dx = 0;        // pixels per update
    float dy = 0;        // pixels per update
    float rotation = 0;  // degrees, 0 right, 90 down
};

// A colour by its three channels, 0..255.
struct TRgb {
    int red, green, blue;
};
constexpr TRgb kWhite = {255, 255, 255};

// Not turned, not scaled.
constexpr TTurnAndScale kUpright{};

// A real passed where a whole number is needed is truncated toward zero.
inline int Trunc(double value) { return static_cast<int>(value); }

// The rules' trigonometry is the game's own (platform/trig.h), the same bits on every
// platform. Whole quarter turns give exactly 0, 1 or -1: the radians of a rounded pi are not
// quite a quarter turn, so cos 270 would come out as -1.8e-16, enough to push a missile fired
// straight along the left edge past it, and out of play, on its first move.
inline double CosDeg(double degrees) { return CosDegrees(degrees); }
inline double SinDeg(double degrees) { return SinDegrees(degrees); }
// The direction from the origin to (x, y) in degrees, -180 to 180.
inline double Atan2Deg(double y, double x) { return Atan2(y, x) * (180.0 / std::numbers::pi); }

// Wrap-around for the ship and the asteroids: strict comparisons, the overshoot dropped.
inline void WrapPosition(TGameObject& object) {
    // clang-format off
    if (object.x > kPlayWidth) object.x = 0; else if (object.x < 0) object.x = kPlayWidth;
    if (object.y > kPlayHeight) object.y = 0; else if (object.y < 0) object.y = kPlayHeight;
    // clang-format on
}

// The overlap test of two pictures at two objects' positions, truncated toward zero, both
// turned and scaled by `pose`: the rotation and scale the drawing just before the test left
// (the tester names them; upright for the ship and the saucer, the spin for an asteroid).
inline bool Overlap(const TImage& a, const TGameObject& at, const TImage& b, const TGameObject& bt,
                    const TTurnAndScale& pose) {
    return ImagesCollide(a, Trunc(at.x), Trunc(at.y), b, Trunc(bt.x), Trunc(bt.y), pose);
}
