// Where a picture lands on screen: the inverse mapping from canvas pixel centres back into
// the picture, shared by drawing and by the overlap test so that what collides is exactly
// what is seen. Internal to the platform layer.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// Rotation and scale of the drawing state, with the trigonometry done once when they change.
struct TTransform {
    double cosine = 1.0, sine = 0.0;
    double scaleX = 1.0, scaleY = 1.0;
    bool usable = true;  // false for NaN, infinite or vanishing factors: such draws show nothing
};

TTransform MakeTransform(float degrees, float scaleX, float scaleY);
// The same rotation as `transform` (made for `degrees`) with another scale: no trigonometry.
TTransform RescaleTransform(TTransform transform, float degrees, float scaleX, float scaleY);
// The drawing state's rotation and scale (kept up to date by SetRotation and SetScale).
const TTransform& CurrentTransform();

// Source coordinates are fixed point with 16 fractional bits. Everything is 64-bit so that
// no position, scale or picture size a caller can pass overflows.
constexpr int kFixedShift = 16;
constexpr std::int64_t kFixedOne = std::int64_t{1} << kFixedShift;
constexpr std::int64_t kFixedHalf = kFixedOne / 2;

// Floor and ceiling of a double known to fit in 64 bits, without a call into the maths
// library (a few of these run for every one of thousands of sparks per frame).
[[gnu::always_inline]] inline std::int64_t FloorToInteger(double value) {
    const auto truncated = static_cast<std::int64_t>(value);
    return truncated - (static_cast<double>(truncated) > value ? 1 : 0);
}
[[gnu::always_inline]] inline std::int64_t CeilToInteger(double value) {
    const auto truncated = static_cast<std::int64_t>(value);
    return truncated + (static_cast<double>(truncated) < value ? 1 : 0);
}

// A half-open rectangle of canvas pixels.
struct TPixelBox {
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;
    bool IsEmpty() const { return left >= right || top >= bottom; }
};

struct TPlacement {
    // The source position of the centre of canvas pixel (X, Y) is, exactly,
    //   u = u0 + (X - originX) * uStepX + (Y - originY) * uStepY   (v likewise).
    // Anchoring at a pixel picked from the position alone (not from the clipping) keeps the
    // drawing and the overlap test bit for bit the same.
    std::int64_t originX = 0, originY = 0;
    std::int64_t u0 = 0, v0 = 0;
    std::int64_t uStepX = 0, uStepY = 0, vStepX = 0, vStepY = 0;
    // Reciprocals of the steps, only to guess span ends before settling them exactly.
    double uStepXInverse = 0, vStepXInverse = 0, vStepYInverse = 0;
    // The source region that counts as covered: low <= u < high, low <= v < high.
    std::int64_t uLow = 0, uHigh = 0, vLow = 0, vHigh = 0;
    // Canvas pixels that can be covered, already clipped.
    TPixelBox box;

    std::int64_t U(std::int64_t x, std::int64_t y) const {
        return u0 + (x - originX) * uStepX + (y - originY) * uStepY;
    }
    std::int64_t V(std::int64_t x, std::int64_t y) const {
        return v0 + (x - originX) * vStepX + (y - originY) * vStepY;
    }
    bool AxisAligned() const { return uStepY == 0 && vStepX == 0; }
    // Each canvas pixel centre lands on a source pixel centre: nearest sampling gives exactly
    // what smoothing would, so the cheaper path can be taken.
    bool PixelExact() const;
    // Changes the covered source region (in pixels) to [lowU, highU) × [lowV, highV).
    void SetRegion(double lowU, double lowV, double highU, double highV);
};

// Places a picture region [lowU, highU) × [lowV, highV) (source pixels) with the point
// (handleX, handleY) of it on (x, y), rotated and scaled about that point, and clips the
// covered box to `clip`. The box is grown by `margin` source pixels around the region (for
// smoothing, which reaches half a pixel further). False when nothing can show.
bool PlacePicture(double x, double y, double handleX, double handleY, double lowU, double lowV, double highU,
                  double highV, double margin, const TTransform& transform, const TPixelBox& clip,
                  TPlacement& placement);

// For tests: whether PlacePicture may place unrotated pictures by the shorter sums (on
// unless turned off; the raster paths' switch turns it off for the reference).
void SetPlacementShortcut(bool on);

// The first k in [lowest, highest] at which start + k * step crosses `bound` (reaches it
// going up for a positive step, drops below it for a negative one); highest when it never
// does. The test is monotone in k, so a guess from the reciprocal settles in a step or two.
[[gnu::always_inline]] inline std::int64_t FirstCrossing(std::int64_t start, std::int64_t step, double inverse,
                                                         std::int64_t bound, std::int64_t lowest,
                                                         std::int64_t highest) {
    auto crossed = [&](std::int64_t k) {
        const std::int64_t value = start + k * step;
        return step > 0 ? value >= bound : value < bound;
    };
    const double guess = std::clamp(static_cast<double>(bound - start) * inverse, static_cast<double>(lowest),
                                    static_cast<double>(highest));
    std::int64_t k = CeilToInteger(guess);
    while (k > lowest && crossed(k - 1)) --k;
    while (k < highest && !crossed(k)) ++k;
    return k;
}

// Narrows the steps k in [first, end) to those where low <= start + k * step < high.
// `inverse` is 1 / step (unused when step is 0). The answer is exact: the guess is settled
// with integer tests, so no pixel outside the region is ever read.
[[gnu::always_inline]] inline void NarrowSpan(std::int64_t start, std::int64_t step, double inverse, std::int64_t low,
                                              std::int64_t high, std::int64_t& first, std::int64_t& end) {
    if (first >= end) return;
    if (step == 0) {
        if (start < low || start >= high) end = first;
        return;
    }
    const std::int64_t lowest = first, highest = end;
    if (step > 0) {
        first = FirstCrossing(start, step, inverse, low, lowest, highest);
        end = FirstCrossing(start, step, inverse, high, lowest, highest);
    } else {
        first = FirstCrossing(start, step, inverse, high, lowest, highest);
        end = FirstCrossing(start, step, inverse, low, lowest, highest);
    }
    if (end < first) end = first;
}

// The same answer as NarrowSpan for a span whose ends lie a step or two inside [first, end),
// as an axis-aligned draw's do (its box is the region's extent widened by a pixel, or the
// canvas's edge): a few steps in from each end settle it, and NarrowSpan's guess takes over
// when they do not.
[[gnu::always_inline]] inline void NarrowSpanFromEnds(std::int64_t start, std::int64_t step, double inverse,
                                                      std::int64_t low, std::int64_t high, std::int64_t& first,
                                                      std::int64_t& end) {
    constexpr int kSteps = 3;
    auto inside = [&](std::int64_t k) {
        const std::int64_t value = start + k * step;
        return value >= low && value < high;
    };
    for (int tries = 0; first < end && !inside(first); ++tries) {
        if (tries == kSteps) return NarrowSpan(start, step, inverse, low, high, first, end);
        ++first;
    }
    for (int tries = 0; first < end && !inside(end - 1); ++tries) {
        if (tries == kSteps) return NarrowSpan(start, step, inverse, low, high, first, end);
        --end;
    }
}
