// TSpark: the particles of an explosion. A burst throws 500 sparks of one colour out of a
// point; each drifts, falls, fades over about 100 updates and removes itself.
#pragma once

#include <memory>

#include "platform/image.h"
#include "platform/list.h"

class TSpark : public TListNode {
public:
    float x = 0, y = 0;            // top-left of the picture, pixels
    float z = 0;                   // depth: the drawing scale is 20 / z
    float fall = 0;                // downward speed from the pull, pixels per update
    float dx = 0, dy = 0, dz = 0;  // direction, times 10 per update
    float red = 0, green = 0, blue = 0;
    float alpha = 0;

    // 500 sparks of one random colour at (x, y).
    static void Burst(int x, int y);
    void Draw();
    void Update();
    static void DrawAll();
    static void UpdateAll();

    // Sparks come and go by the thousand: they live in a free list of their own rather
    // than asking the heap each time.
    static void* operator new(std::size_t size);
    static void operator delete(void* pointer) noexcept;
};

constexpr int sparkCount = 500;
// Back to the start of the program: no sparks.
void ResetSparks();
