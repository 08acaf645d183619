// The game's pictures, sounds and fonts: every one decoded once at start-up into one
// struct, read by the play field, the records and the shell. A resource that is missing or
// damaged loads as an empty one, which draws and plays nothing.
#pragma once

#include "platform/font.h"
#include "platform/image.h"
#include "platform/sound.h"

struct TAssets {
    // Asteroids, by size.
    TImage largeImage, mediumImage, smallImage;
    TSound largeSound, mediumSound, smallSound;  // the break-up of one of that size
    // The player's ship and its shield.
    TImage shipImage, shieldImage;
    TSound thrustSound, shieldSound;
    // Shots and explosions, the same for the ship and the saucer.
    TImage missileImage;     // the player's
    TImage ufoMissileImage;  // the saucer's
    TSound shotSound, explodeSound;
    // The saucer.
    TImage ufoImage;  // four 32 × 32 frames
    TImage turretImage;
    TSound ufoThrustSound;
    // An explosion's spark; its handle is its top-left corner.
    TImage sparkImage;
    // Text and the extra ship.
    TFont largeFont;  // 42 px display face
    TFont smallFont;  // 18 px clear face
    TSound extraShipSound;
};

// The one set of the program, filled by LoadAssets.
extern TAssets assets;

// Decodes every picture, sound and font from the embedded resources into `assets`, each
// once. Needs the resources registered and the sound opened (or known to be missing); the
// display need not exist. Pictures are masked by the drawing state's mask colour.
void LoadAssets();
