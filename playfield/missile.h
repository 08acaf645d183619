// TMissile: a shot of the player's ship or of a saucer. It flies straight at 8 pixels per
// update plus its shooter's velocity until it leaves the play area or hits something.
#pragma once

#include <memory>

#include "platform/image.h"
#include "platform/list.h"
#include "playfield/game_object.h"

constexpr int OWNER_PLAYER = 1;
constexpr int OWNER_UFO = 2;
constexpr float kMissileSpeed = 8.0f;  // pixels per update

class TMissile : public TGameObject {
public:
    int owner = 0;  // OWNER_PLAYER or OWNER_UFO

    // A missile's picture is multiplied by `tint`: white in play, the shield meter's colour
    // on the frozen field (the colour the drawing before the missiles leaves there).
    static void UpdateAll(TRgb tint);
    void Update(TRgb tint);
    void Destroy();
    void Draw(TRgb tint);
    static void Create(int x, int y, int angle, int dx, int dy, int owner);
    static void DrawAll(TRgb tint);
    static void DestroyAll();
};

// A missile's picture by its owner, for drawing and for every collision; an owner of
// neither kind has an empty picture, which draws and touches nothing.
const TImage& MissileImageFor(int owner);

// Back to the start of the program: no missiles.
void ResetMissiles();
