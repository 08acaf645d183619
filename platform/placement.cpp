// Placing a picture on the canvas: the transform of the drawing state and the exact inverse
// mapping used by both DrawImage and ImagesCollide.
#include "platform/internal/placement.h"

#include <limits>

#include "platform/trig.h"

namespace {

// Positions and handles beyond this many pixels are nowhere near the canvas; refusing them
// keeps every later product of the fixed-point mapping inside 64 bits.
constexpr double kFarthestPosition = 4.0 * 1024 * 1024;
// A scale below this shrinks any picture the game has to far less than a pixel.
constexpr double kSmallestScale = 1e-6;

std::int64_t ToFixed(double value) { return FloorToInteger(value * static_cast<double>(kFixedOne) + 0.5); }

[[gnu::always_inline]] inline bool Near(double value) { return std::fabs(value) <= kFarthestPosition; }

bool placementShortcut = true;  // see SetPlacementShortcut

}  // namespace

void SetPlacementShortcut(bool on) { placementShortcut = on; }

TTransform MakeTransform(float degrees, float scaleX, float scaleY) {
    TTransform transform;
    if (std::isfinite(degrees)) {
        // Quarter turns are common (and what the tests check): make them exact, since the
        // sine and cosine of a rounded pi / 2 are not quite 0 and 1 and would move pixel edges.
        const double turned = std::fmod(static_cast<double>(degrees), 360.0);
        const double quarters = turned / 90.0;
        if (quarters == std::floor(quarters)) {
            static constexpr double kCosines[4] = {1, 0, -1, 0};
            static constexpr double kSines[4] = {0, 1, 0, -1};
            const int quarter = (static_cast<int>(quarters) % 4 + 4) % 4;
            transform.cosine = kCosines[quarter];
            transform.sine = kSines[quarter];
        } else {
            // The overlap test places pictures this way too, so the angle's sine and cosine
            // are part of the rules: the game's own, the same on every platform.
            SinCosDegrees(turned, transform.sine, transform.cosine);
        }
    }
    return RescaleTransform(transform, degrees, scaleX, scaleY);
}

TTransform RescaleTransform(TTransform transform, float degrees, float scaleX, float scaleY) {
    transform.scaleX = scaleX;
    transform.scaleY = scaleY;
    transform.usable = std::isfinite(degrees) && std::isfinite(scaleX) && std::isfinite(scaleY) &&
                       std::fabs(scaleX) >= kSmallestScale && std::fabs(scaleY) >= kSmallestScale;
    return transform;
}

bool TPlacement::PixelExact() const {
    auto unitOrZero = [](std::int64_t step) { return step == 0 || step == kFixedOne || step == -kFixedOne; };
    return unitOrZero(uStepX) && unitOrZero(uStepY) && unitOrZero(vStepX) && unitOrZero(vStepY) &&
           (u0 & (kFixedOne - 1)) == kFixedHalf && (v0 & (kFixedOne - 1)) == kFixedHalf;
}

void TPlacement::SetRegion(double lowU, double lowV, double highU, double highV) {
    uLow = ToFixed(lowU);
    vLow = ToFixed(lowV);
    uHigh = ToFixed(highU);
    vHigh = ToFixed(highV);
}

bool PlacePicture(double x, double y, double handleX, double handleY, double lowU, double lowV, double highU,
                  double highV, double margin, const TTransform& transform, const TPixelBox& clip,
                  TPlacement& placement) {
    if (!transform.usable || clip.IsEmpty()) return false;
    // Also catches NaN.
    if (!(Near(x) && Near(y) && Near(handleX) && Near(handleY) && Near(lowU) && Near(lowV) && Near(highU) &&
          Near(highV))) {
        return false;
    }
    if (!(lowU < highU && lowV < highV)) return false;

    const double cosine = transform.cosine, sine = transform.sine;
    const double scaleX = transform.scaleX, scaleY = transform.scaleY;
    // Every spark and most pictures are not rotated. For them the sums below that multiply
    // by the sine add or subtract a zero, and those that multiply by the cosine multiply by
    // one: leaving both out gives the same bits (every value here is finite, so a zero
    // product is +0 or -0, and adding either changes no sum; where a sum comes out zero,
    // the sign of that zero is lost to the rounding to whole or fixed-point numbers). So the
    // shortcut places a picture exactly where the full sums do, for drawing and for the
    // overlap test alike.
    const bool unrotated = placementShortcut && cosine == 1 && sine == 0;

    // Canvas pixels the region can reach: its corners mapped forward (rotate after scaling
    // about the handle, then move to the position), widened by a pixel on every side so that
    // rounding never loses an edge; the spans below decide exactly.
    double minX = std::numeric_limits<double>::infinity(), maxX = -minX;
    double minY = minX, maxY = -minX;
    if (unrotated) {
        const double leftX = x + (lowU - margin - handleX) * scaleX;
        const double rightX = x + (highU + margin - handleX) * scaleX;
        const double topY = y + (lowV - margin - handleY) * scaleY;
        const double bottomY = y + (highV + margin - handleY) * scaleY;
        minX = std::min(leftX, rightX);
        maxX = std::max(leftX, rightX);
        minY = std::min(topY, bottomY);
        maxY = std::max(topY, bottomY);
    } else {
        for (const double cornerU : {lowU - margin, highU + margin}) {
            for (const double cornerV : {lowV - margin, highV + margin}) {
                const double localX = (cornerU - handleX) * scaleX;
                const double localY = (cornerV - handleY) * scaleY;
                const double screenX = x + cosine * localX - sine * localY;
                const double screenY = y + sine * localX + cosine * localY;
                minX = std::min(minX, screenX);
                maxX = std::max(maxX, screenX);
                minY = std::min(minY, screenY);
                maxY = std::max(maxY, screenY);
            }
        }
    }
    // Clamped to the clip first, so that huge scales convert to integers safely.
    const double left = std::max(static_cast<double>(clip.left) + 1, minX) - 1;
    const double right = std::min(static_cast<double>(clip.right) - 1, maxX) + 1;
    const double top = std::max(static_cast<double>(clip.top) + 1, minY) - 1;
    const double bottom = std::min(static_cast<double>(clip.bottom) - 1, maxY) + 1;
    if (!(left < right && top < bottom)) return false;
    placement.box = {FloorToInteger(left), FloorToInteger(top), CeilToInteger(right), CeilToInteger(bottom)};
    if (placement.box.IsEmpty()) return false;

    // The inverse: undo the move, the rotation, then the scale, then add the handle.
    placement.originX = FloorToInteger(x);
    placement.originY = FloorToInteger(y);
    const double offsetX = static_cast<double>(placement.originX) + 0.5 - x;
    const double offsetY = static_cast<double>(placement.originY) + 0.5 - y;
    if (unrotated) {
        placement.u0 = ToFixed(handleX + offsetX / scaleX);
        placement.v0 = ToFixed(handleY + offsetY / scaleY);
        placement.uStepX = ToFixed(1 / scaleX);
        placement.uStepY = 0;
        placement.vStepX = 0;
        placement.vStepY = ToFixed(1 / scaleY);
    } else {
        placement.u0 = ToFixed(handleX + (cosine * offsetX + sine * offsetY) / scaleX);
        placement.v0 = ToFixed(handleY + (cosine * offsetY - sine * offsetX) / scaleY);
        placement.uStepX = ToFixed(cosine / scaleX);
        placement.uStepY = ToFixed(sine / scaleX);
        placement.vStepX = ToFixed(-sine / scaleY);
        placement.vStepY = ToFixed(cosine / scaleY);
    }
    auto inverse = [](std::int64_t step) { return step == 0 ? 0.0 : 1.0 / static_cast<double>(step); };
    placement.uStepXInverse = inverse(placement.uStepX);
    placement.vStepXInverse = inverse(placement.vStepX);
    placement.vStepYInverse = inverse(placement.vStepY);
    placement.SetRegion(lowU, lowV, highU, highV);
    return true;
}
