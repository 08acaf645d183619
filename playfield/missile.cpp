// Missiles: creation, flight, leaving the play area, drawing.
#include "playfield/missile.h"

#include "platform/canvas.h"
#include "playfield/play_field.h"
#include "state/assets.h"

// Launches missiles, then on each update draws them, moves them and removes those that have left
// the play area. The owner number is kept with each missile: it selects the picture through
// MissileImageFor, which drawing here and the collision tests of ships and asteroids share.
void TMissile::Create(int x, int y, int angle, int dx, int dy, int owner) {
    TMissile& missile = playField.missileList.Append(std::make_unique<TMissile>());
    missile.x = static_cast<float>(x);
    missile.y = static_cast<float>(y);
    missile.rotation = static_cast<float>(angle);
    // Fired at 90 degrees by a shooter moving (2, 0), a missile gets exactly (2, 8), since
    // CosDeg(90) is exactly 0.
    missile.dx = static_cast<float>(kMissileSpeed * CosDeg(angle) + dx);
    missile.dy = static_cast<float>(kMissileSpeed * SinDeg(angle) + dy);
    missile.owner = owner;
}

void TMissile::Update(TRgb tint) {
    Draw(tint);
    x += dx;
    y += dy;
    // A missile exactly on an edge still flies; the check comes last because Destroy takes the
    // missile out of its list.
    if (x > kPlayWidth || x < 0 || y > kPlayHeight || y < 0) Destroy();
}

void TMissile::Destroy() { playField.missileList.Remove(*this); }

void TMissile::Draw(TRgb tint) {
    SetTransform(0, 1, 1);
    SetBlend(TBlend::Masked);
    SetAlpha(1);
    SetRotation(rotation);
    SetColor(tint.red, tint.green, tint.blue);
    DrawImage(MissileImageFor(owner), x, y);
}

void TMissile::UpdateAll(TRgb tint) {
    playField.missileList.ForEach([tint](TMissile& missile) { missile.Update(tint); });
}

void TMissile::DrawAll(TRgb tint) {
    playField.missileList.ForEach([tint](TMissile& missile) { missile.Draw(tint); });
}

void TMissile::DestroyAll() {
    playField.missileList.ForEach([](TMissile& missile) { missile.Destroy(); });
}

const TImage& MissileImageFor(int owner) {
    static const TImage none;
    if (owner == OWNER_PLAYER) return assets.missileImage;
    if (owner == OWNER_UFO) return assets.ufoMissileImage;
    return none;
}

void ResetMissiles() { playField.missileList.Clear(); }
