// Missiles: creation, flight, leaving the play area, drawing.
#include "playfield/missile.h"

#include "platform/canvas.h"

std::unique_ptr<TList<TMissile>> missileList;
TImage missileImage;
TImage ufoMissileImage;

void TMissile::Create(int x, int y, int angle, int dx, int dy, int owner) {
    if (!missileList) missileList = std::make_unique<TList<TMissile>>();
    TMissile& missile = missileList->Append(std::make_unique<TMissile>());
    missile.x = static_cast<float>(x);
    missile.y = static_cast<float>(y);
    missile.rotation = static_cast<float>(angle);
    missile.dx = static_cast<float>(kMissileSpeed * CosDeg(angle) + dx);
    missile.dy = static_cast<float>(kMissileSpeed * SinDeg(angle) + dy);
    missile.owner = owner;
    if (owner == OWNER_PLAYER && missileImage.IsEmpty()) {
        missileImage = LoadImage("incbin::res/missile.png");
        missileImage.MidHandle();
    }
    if (owner == OWNER_UFO && ufoMissileImage.IsEmpty()) {
        ufoMissileImage = LoadImage("incbin::res/ufomissile.png");
        ufoMissileImage.MidHandle();
    }
}

void TMissile::Update() {
    Draw();
    x += dx;
    y += dy;
    if (x > kPlayWidth || x < 0 || y > kPlayHeight || y < 0) Destroy();
}

void TMissile::Destroy() {
    if (missileList) missileList->Remove(*this);
}

void TMissile::Draw() {
    SetTransform(0, 1, 1);
    SetBlend(TBlend::Masked);
    SetAlpha(1);
    SetRotation(rotation);
    // The colour is left as the previous drawing set it: white in play, the meter's colour
    // while paused.
    if (owner == OWNER_PLAYER) DrawImage(missileImage, x, y);
    if (owner == OWNER_UFO) DrawImage(ufoMissileImage, x, y);
}

void TMissile::UpdateAll() {
    if (missileList) missileList->ForEach([](TMissile& missile) { missile.Update(); });
}

void TMissile::DrawAll() {
    if (missileList) missileList->ForEach([](TMissile& missile) { missile.Draw(); });
}

void TMissile::DestroyAll() {
    if (missileList) missileList->ForEach([](TMissile& missile) { missile.Destroy(); });
}

void ResetMissiles() { missileList.reset(); }
