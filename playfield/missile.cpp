// Missiles: creation, flight, leaving the play area, drawing.
#include "playfield/missile.h"

#include "platform/canvas.h"

TList<TMissile> missileList;
TImage missileImage;
TImage ufoMissileImage;

void TMissile::Create(int x, int y, int angle, int dx, int dy, int owner) {
    TMissile& missile = missileList.Append(std::make_unique<TMissile>());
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

void TMissile::Update(TRgb tint) {
    Draw(tint);
    x += dx;
    y += dy;
    if (x > kPlayWidth || x < 0 || y > kPlayHeight || y < 0) Destroy();
}

void TMissile::Destroy() { missileList.Remove(*this); }

void TMissile::Draw(TRgb tint) {
    SetTransform(0, 1, 1);
    SetBlend(TBlend::Masked);
    SetAlpha(1);
    SetRotation(rotation);
    SetColor(tint.red, tint.green, tint.blue);
    DrawImage(MissileImageFor(owner), x, y);
}

void TMissile::UpdateAll(TRgb tint) {
    missileList.ForEach([tint](TMissile& missile) { missile.Update(tint); });
}

void TMissile::DrawAll(TRgb tint) {
    missileList.ForEach([tint](TMissile& missile) { missile.Draw(tint); });
}

void TMissile::DestroyAll() {
    missileList.ForEach([](TMissile& missile) { missile.Destroy(); });
}

const TImage& MissileImageFor(int owner) {
    static const TImage none;
    if (owner == OWNER_PLAYER) return missileImage;
    if (owner == OWNER_UFO) return ufoMissileImage;
    return none;
}

void ResetMissiles() { missileList.Clear(); }
