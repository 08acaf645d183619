// The star field's layers and the plotting of each star with its parallax shift.
#include "playfield/star_field.h"

#include <cmath>

#include "platform/canvas.h"
#include "platform/random.h"
#include "playfield/game_object.h"

std::unique_ptr<TStar> TStar::Create(float x, float y, float parallax, int shade) {
    auto star = std::make_unique<TStar>();
    star->x = x;
    star->y = y;
    star->parallax = parallax;
    star->shade = shade;
    return star;
}

void TStar::Draw(float shiftX, float shiftY) const {
    SetColor(shade, shade, shade);
    const double width = CanvasWidth();
    const double height = CanvasHeight();
    const double py =
        height - std::fabs(std::fmod(static_cast<double>(y) + static_cast<double>(shiftY) * parallax, height));
    const double px =
        width - std::fabs(std::fmod(static_cast<double>(x) + static_cast<double>(shiftX) * parallax, width));
    Plot(static_cast<float>(px), static_cast<float>(py));
}

void TStarField::Populate(int starsPerLayer) {
    for (int layer = 1; layer <= 8; ++layer) {
        for (int i = 0; i < starsPerLayer; ++i) {
            const int x = Trunc(RandomReal(0, CanvasWidth()));
            const int y = Trunc(RandomReal(0, CanvasHeight()));
            const int parallax = Trunc(RandomReal(8 * layer - 4, 8 * layer + 4));
            stars.Append(TStar::Create(static_cast<float>(x), static_cast<float>(y), static_cast<float>(parallax),
                                       32 * layer - 1));
        }
    }
}

void TStarField::Draw(float offsetX, float offsetY, float scale) {
    if (!CanvasDrawing()) {
        // Nothing would show, and the stars keep no state of their own: only the colour the
        // last one leaves is set, as drawing them would.
        const TStar* last = nullptr;
        stars.ForEach([&last](const TStar& star) { last = &star; });
        if (last != nullptr) SetColor(last->shade, last->shade, last->shade);
        return;
    }
    const float shiftX = std::fabs(offsetX * scale + 10000);
    const float shiftY = std::fabs(offsetY * scale + 10000);
    stars.ForEach([&](TStar& star) { star.Draw(shiftX, shiftY); });
}
