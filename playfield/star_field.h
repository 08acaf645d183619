// The star field: 512 single-pixel stars in eight grey layers behind every screen but the
// options screen. Made once at start-up, before the random generator is seeded, so the
// pattern is the same on every run.
#pragma once

#include <memory>

#include "platform/list.h"

class TStar : public TListNode {
public:
    float x = 0, y = 0;  // base position, whole pixels
    float parallax = 0;  // how far the view shift moves this star, a whole number
    int shade = 0;       // grey level 0..255

    // A star with exactly these values; it is not put in any list.
    static std::unique_ptr<TStar> Create(float x, float y, float parallax, int shade);
    void Draw(float shiftX, float shiftY) const;
};

class TStarField {
public:
    TList<TStar> stars;

    // Appends 8 × starsPerLayer stars, layer 1 (dimmest) first.
    void Populate(int starsPerLayer);
    // Plots every star once; only the colour of the drawing state is changed.
    void Draw(float offsetX, float offsetY, float scale);
};
