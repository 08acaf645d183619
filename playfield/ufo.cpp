// The flying saucer: entry, steering between waypoints, the turret and its aimed shots,
// animation and engine sound on the millisecond clock, and its collisions.
#include "playfield/ufo.h"

#include "platform/canvas.h"
#include "platform/random.h"
#include "playfield/missile.h"
#include "playfield/play_field.h"
#include "playfield/ship.h"
#include "playfield/spark.h"
#include "state/assets.h"
#include "state/game_values.h"
#include "state/outside_reads.h"

// Side 1 starts beyond the right edge heading left (180 degrees), side 2 beyond the left edge
// heading right. Position and side must be set before PickWaypoint, which reads both.
void TUfo::Create() {
    auto made = std::make_unique<TUfo>();
    TUfo& ufo = *made;
    ufo.side = static_cast<float>(RandomInt(1, 2));
    ufo.speed = kSaucerSpeed;
    ufo.y = static_cast<float>(RandomInt(50, 550));
    ufo.thrustSoundInterval = kSaucerThrustInterval;
    ufo.frameDelay = kSaucerFrameDelay;
    ufo.frame = 0;
    if (ufo.side == 1) {
        ufo.x = static_cast<float>(screenWidth) + kSaucerLeaveMargin;
        ufo.rotation = 180;
        ufo.turretAngle = 180;
    } else {
        ufo.x = -kSaucerLeaveMargin;
        ufo.rotation = 0;
        ufo.turretAngle = 0;
    }
    ufo.PickWaypoint();
    ufo.createTime = static_cast<float>(RulesClockMs());
    // Backdated by a whole interval, so the first shot is due as soon as the clock passes
    // createTime; the engine sound below is treated the same way.
    ufo.lastShot = Trunc(ufo.createTime - static_cast<float>(ufoSchedule.fireInterval));
    ufo.lastThrustSound = Trunc(ufo.createTime - static_cast<float>(ufo.thrustSoundInterval));
    ufo.lastFrameTime = Trunc(ufo.createTime);

    playField.ufoList.Append(std::move(made));
}

// Draws first, so the picture shows the saucer where the last update left it.
void TUfo::Update() {
    SetRotation(rotation);
    Draw();
    SetTransform(0, 1, 1);
    Steer();
    Collide();
    AimAndFire();
    PlayThrust();
    x += dx;
    y += dy;
    Animate();
    // Strict comparisons: a saucer entering at exactly -20 is still inside and is not removed.
    if (x > kPlayWidth + kSaucerLeaveMargin || x < -kSaucerLeaveMargin) Destroy();
    // A waypoint counts as reached once its x is passed, however far off its y is.
    if ((side == 1 && x < static_cast<float>(waypointX)) || (side != 1 && x > static_cast<float>(waypointX))) {
        PickWaypoint();
    }
    // Worked out after the move, so the degree turned in Steer takes effect at the next update.
    dx = static_cast<float>(speed * CosDeg(rotation));
    dy = static_cast<float>(speed * SinDeg(rotation));
}

// Only takes the saucer off the list; burst, sound and points are left to the caller, since
// leaving the screen ends here too.
void TUfo::Destroy() { playField.ufoList.Remove(*this); }

void TUfo::Draw() {
    SetScale(1, 1);
    SetColor(255, 255, 255);
    SetBlend(TBlend::Masked);
    SetAlpha(1);
    SetRotation(rotation);
    DrawImage(assets.ufoImage, x, y, frame);
    SetRotation(turretAngle);
    DrawImage(assets.turretImage, x, y);
    SetTransform(0, 1, 1);
}

void TUfo::AimAndFire() {
    const int now = RulesClockMs();
    const int due = lastShot + ufoSchedule.fireInterval;
    // Drawn once per update, even with no ship or no shot due. Moving it into the firing branch
    // would shift every later number from the generator and so change a replay.
    const int jitter = RandomInt(-ufoSchedule.aimError, ufoSchedule.aimError);
    playField.shipList.ForEach([&](TShip& ship) {
        const int ex = Trunc(ship.x - x);
        const int ey = Trunc(ship.y - y);
        const int aim = Trunc(Atan2Deg(ey, ex)) + jitter;
        // The turret only shows where the saucer looks; it creeps by 2 degrees a frame.
        if (turretAngle < static_cast<float>(aim)) turretAngle += 2;
        // Tested after the step up, so an overshoot is taken back: at 10 with aim 11 the turret
        // goes to 12 and returns to 10.
        if (turretAngle > static_cast<float>(aim)) turretAngle -= 2;
        if (rotation > 360) rotation -= 360;
        if (rotation < 0) rotation += 360;
        // The shot follows aim, not the turret's angle. With no ship listed lastShot stands still,
        // so a shot may be due the moment one appears.
        if (now > due) {
            lastShot = now;
            TMissile::Create(Trunc(x), Trunc(y), aim, Trunc(dx), Trunc(dy), OWNER_UFO);
            PlaySound(assets.shotSound);
        }
    });
}

void TUfo::Animate() {
    const int now = RulesClockMs();
    // At most one frame per update, however late: with the last change at 1000 and a delay of 50,
    // the next comes at 1051 or after.
    if (now > Trunc(static_cast<float>(lastFrameTime) + frameDelay)) {
        frame = (frame + 1) % 4;
        lastFrameTime = now;
    }
}

void TUfo::PlayThrust() {
    const int now = RulesClockMs();
    if (now > lastThrustSound + thrustSoundInterval) {
        PlaySound(assets.ufoThrustSound);
        lastThrustSound = now;
    }
}

void TUfo::Steer() {
    const int ex = Trunc(static_cast<float>(waypointX) - x);
    const int ey = Trunc(static_cast<float>(waypointY) - y);
    desiredAngle = static_cast<float>(Atan2Deg(ey, ex));
    float difference = desiredAngle - rotation;
    // Takes the shorter way round: wanted 10 at heading 350 gives -340, which becomes 20, so the
    // saucer turns up through 360.
    if (difference > 180) difference -= 360;
    if (difference < -180) difference += 360;
    // One degree every update, also when on course: the saucer weaves about its path.
    rotation += difference > 0 ? 1.0f : -1.0f;
}

void TUfo::PickWaypoint() {
    if (side == 1) {
        // At least 100 pixels ahead, and possibly as far as -150, past the leaving margin, so the
        // saucer can fly out before reaching it.
        waypointX = RandomInt(-150, Trunc(x - 100));
    } else {
        waypointX = RandomInt(Trunc(x + 100), 850);
    }
    waypointY = RandomInt(100, 500);
}

// Shared by all saucers and read afresh in AimAndFire, so those already flying follow the new
// interval at once.
void TUfo::SetFireInterval(int ms) { ufoSchedule.fireInterval = ms; }

// Shows the saucers without advancing them; UpdateAll already draws each one.
void TUfo::DrawAll() {
    playField.ufoList.ForEach([](TUfo& ufo) { ufo.Draw(); });
}

// Removes them silently, with no burst, sound or points.
void TUfo::DestroyAll() {
    playField.ufoList.ForEach([](TUfo& ufo) { ufo.Destroy(); });
}

void TUfo::Collide() {
    playField.shipList.ForEach([&](TShip& ship) {
        if (!Overlap(ShipOutlineImage(), ship, assets.ufoImage, *this, kUpright)) return;
        // Rammed, an unshielded ship goes down with the saucer; the shield takes it alone.
        if (!shield.on) {
            TSpark::Burst(Trunc(ship.x), Trunc(ship.y));
            ship.Destroy();
        }
        TSpark::Burst(Trunc(x), Trunc(y));
        PlaySound(assets.explodeSound);
        Destroy();
    });
    playField.missileList.ForEach([&](TMissile& missile) {
        // The saucer's own shots start at its position and must not count as hits on it.
        if (missile.owner != OWNER_PLAYER) return;
        if (Overlap(MissileImageFor(missile.owner), missile, assets.ufoImage, *this, kUpright)) {
            TSpark::Burst(Trunc(x), Trunc(y));
            PlaySound(assets.explodeSound);
            missile.Destroy();
            Destroy();
            game.score += kSaucerPoints;
        }
    });
}

void TUfo::UpdateAll() {
    playField.ufoList.ForEach([](TUfo& ufo) { ufo.Update(); });
}

void ResetUfos() { playField.ufoList.Clear(); }
