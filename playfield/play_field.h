// The play field: the live objects, one list per kind, and the stars behind them. Every
// object finds the others here: an asteroid tests the ship, the missiles and the saucers
// in their lists.
#pragma once

#include "platform/list.h"
#include "playfield/asteroid.h"
#include "playfield/missile.h"
#include "playfield/ship.h"
#include "playfield/spark.h"
#include "playfield/star_field.h"
#include "playfield/ufo.h"

struct TPlayField {
    TList<TAsteroid> asteroidList;
    TList<TMissile> missileList;
    TList<TShip> shipList;
    TList<TUfo> ufoList;
    TList<TSpark> sparkList;
    // Made once at start-up and never reset: the same stars behind every game.
    TStarField starField;
};

// The one play field of the program.
extern TPlayField playField;
