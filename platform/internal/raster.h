// The pixel rules every way of drawing a picture shares: the shading factors of a draw, the
// blend of one pixel and the two picture samplers, written pixel by pixel. These per-pixel
// forms are the reference. The faster paths (the SIMD files platform/raster_sse2.cpp,
// raster_avx2.cpp and raster_wasm.cpp) take whole rows at a time and must give the very same
// bits; tests/raster_paths_test.cpp draws the same pictures both ways and compares every
// pixel. Internal to the platform layer.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/canvas.h"
#include "platform/internal/placement.h"

constexpr std::uint32_t kOpaque = 0xFF000000u;

// x / 255 rounded to nearest, for x up to 255 * 255.
[[gnu::always_inline]] inline std::uint32_t DivideBy255(std::uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }

// The light blend's last step, from colour × alphas / 255 (up to 65024) to 0..255, rounded.
// Written so that 16-bit SIMD lanes can do exactly the same.
[[gnu::always_inline]] inline std::uint32_t LightAmount(std::uint32_t scaled) {
    return (scaled + (scaled >> 8) + 129) >> 8;
}

// What every pixel of one draw shares: the colour multiply and the current alpha, turned
// into integer factors once so that the row loops need no floating point.
struct TShading {
    std::uint32_t red = 255, green = 255, blue = 255;
    std::uint32_t alphaScale = 0;     // weight (0..256) = (picture alpha * alphaScale + 0x8000) >> 16
    std::uint32_t maskThreshold = 0;  // masked: picture alpha at or above this is written
    // Light: colour × alpha × 65536 / 255 per channel (at most 65535), so that the added
    // amount is one multiply by the picture's alpha and one by this factor; 16-bit SIMD
    // lanes do the same sums.
    std::uint32_t lightRed = 0, lightGreen = 0, lightBlue = 0;
};

[[gnu::always_inline]] inline std::uint32_t Tint(std::uint32_t source, const TShading& shading) {
    const std::uint32_t red = DivideBy255(((source >> 16) & 0xFF) * shading.red);
    const std::uint32_t green = DivideBy255(((source >> 8) & 0xFF) * shading.green);
    const std::uint32_t blue = DivideBy255((source & 0xFF) * shading.blue);
    return (red << 16) | (green << 8) | blue;
}

// One picture pixel (0xAARRGGBB) blended onto one canvas pixel by the rule of `Mode`;
// `Tinted` multiplies by the current colour (white leaves it out).
template <TBlend Mode, bool Tinted>
[[gnu::always_inline]] inline void BlendPixel(std::uint32_t& target, std::uint32_t source, const TShading& shading) {
    const std::uint32_t pictureAlpha = source >> 24;
    if constexpr (Mode == TBlend::Masked) {
        if (pictureAlpha < shading.maskThreshold) return;
    } else if constexpr (Mode == TBlend::Light) {
        // The hot path of an explosion: colour multiply and both alphas folded into one
        // factor per channel.
        if (pictureAlpha == 0) return;
        auto added = [&](int shift, std::uint32_t factor) {
            const std::uint32_t scaled = (((source >> shift) & 0xFF) * pictureAlpha * factor) >> 16;
            const std::uint32_t sum = ((target >> shift) & 0xFF) + LightAmount(scaled);
            return std::min(sum, 0xFFu) << shift;
        };
        target = kOpaque | added(16, shading.lightRed) | added(8, shading.lightGreen) | added(0, shading.lightBlue);
        return;
    }
    const std::uint32_t colour = Tinted ? Tint(source, shading) : (source & 0xFFFFFF);
    if constexpr (Mode == TBlend::Masked || Mode == TBlend::Solid) {
        target = kOpaque | colour;
    } else {
        const std::uint32_t weight = (pictureAlpha * shading.alphaScale + 0x8000) >> 16;
        if (weight == 0) return;
        const std::uint32_t keep = 256 - weight;
        const std::uint32_t old = target;
        if constexpr (Mode == TBlend::Alpha) {
            // Red and blue share one multiply, green another; the lanes cannot overflow
            // since the two weights add up to 256.
            const std::uint32_t redBlue = (((colour & 0xFF00FF) * weight + (old & 0xFF00FF) * keep) >> 8) & 0xFF00FF;
            const std::uint32_t green = (((colour & 0xFF00) * weight + (old & 0xFF00) * keep) >> 8) & 0xFF00;
            target = kOpaque | redBlue | green;
        } else {  // Shade: darken by the picture, mixed in by the weight
            auto channel = [&](int shift) {
                const std::uint32_t below = (old >> shift) & 0xFF;
                const std::uint32_t shaded = DivideBy255(below * ((colour >> shift) & 0xFF));
                return ((shaded * weight + below * keep) >> 8) << shift;
            };
            target = kOpaque | channel(16) | channel(8) | channel(0);
        }
    }
}

// Picture sources: each turns a source position (fixed point) into a 0xAARRGGBB pixel. The
// placement guarantees the position is inside the region the source declared.
struct TNearestSampler {
    const std::uint32_t* pixels;
    std::int64_t stride;
    [[gnu::always_inline]] std::uint32_t Fetch(std::int64_t u, std::int64_t v) const {
        return pixels[(v >> kFixedShift) * stride + (u >> kFixedShift)];
    }
};

// Bilinear over the picture inside its clear border, all four channels interpolated as a
// graphics card does (a masked picture's transparent pixels are black, so edges fade out).
// Each channel of two pixels mixes as (a × (256 - f) + b × f) >> 8 with an 8-bit fraction
// f, across first and then down; at most 255 × 256, so 16-bit SIMD lanes hold every step.
struct TSmoothSampler {
    const std::uint32_t* bordered;
    std::int64_t stride;  // width + 2
    [[gnu::always_inline]] static std::uint32_t Mix(std::uint32_t a, std::uint32_t b, std::uint32_t fraction) {
        const std::uint32_t rest = 256 - fraction;
        const std::uint32_t redBlue = (((a & 0xFF00FF) * rest + (b & 0xFF00FF) * fraction) >> 8) & 0xFF00FF;
        const std::uint32_t alphaGreen =
            ((((a >> 8) & 0xFF00FF) * rest + ((b >> 8) & 0xFF00FF) * fraction) >> 8) & 0xFF00FF;
        return redBlue | (alphaGreen << 8);
    }
    [[gnu::always_inline]] std::uint32_t Fetch(std::int64_t u, std::int64_t v) const {
        // Sample centres sit at half pixels; the border shifts indices by one.
        const std::int64_t sampleU = u - kFixedHalf, sampleV = v - kFixedHalf;
        const std::uint32_t fractionU = static_cast<std::uint32_t>(sampleU >> 8) & 0xFF;
        const std::uint32_t fractionV = static_cast<std::uint32_t>(sampleV >> 8) & 0xFF;
        const std::uint32_t* corner = bordered + ((sampleV >> kFixedShift) + 1) * stride + (sampleU >> kFixedShift) + 1;
        const std::uint32_t upper = Mix(corner[0], corner[1], fractionU);
        const std::uint32_t lower = Mix(corner[stride], corner[stride + 1], fractionU);
        return Mix(upper, lower, fractionV);
    }
};

// One picture's draw as a raster path takes it: placed and clipped, its shading worked out.
struct TRasterJob {
    const TPlacement* placement = nullptr;
    std::uint32_t* canvas = nullptr;  // the canvas's first pixel
    std::int64_t canvasWidth = 0;
    // The frame's pixels (for smoothing, inside their clear border) and the distance from
    // one of its rows to the next.
    const std::uint32_t* picture = nullptr;
    std::int64_t pictureStride = 0;
    TShading shading;
    TBlend blend = TBlend::Masked;
    bool tinted = false;  // multiplied by a colour other than white
};

// What an axis-aligned draw covers: the same columns on every row and a fixed source row
// along each, so the spans are worked out once. Columns and rows count from the placement
// box's left and top; every path takes the same ones.
struct TAxisAlignedCover {
    std::int64_t columnFirst = 0, columnEnd = 0, rowFirst = 0, rowEnd = 0;
    std::int64_t uLeft = 0, vTop = 0;  // the source position at the box's top-left pixel
    bool IsEmpty() const { return columnFirst >= columnEnd || rowFirst >= rowEnd; }
};

[[gnu::always_inline]] inline TAxisAlignedCover CoverAxisAligned(const TPlacement& placement) {
    const TPixelBox& box = placement.box;
    TAxisAlignedCover cover;
    cover.uLeft = placement.U(box.left, box.top);
    cover.columnEnd = box.right - box.left;
    NarrowSpanFromEnds(cover.uLeft, placement.uStepX, placement.uStepXInverse, placement.uLow, placement.uHigh,
                       cover.columnFirst, cover.columnEnd);
    cover.vTop = placement.V(box.left, box.top);
    cover.rowEnd = box.bottom - box.top;
    NarrowSpanFromEnds(cover.vTop, placement.vStepY, placement.vStepYInverse, placement.vLow, placement.vHigh,
                       cover.rowFirst, cover.rowEnd);
    return cover;
}

// What one canvas row y of any draw covers: columns [first, end) from the box's left, and
// the source position at the first of them.
struct TRowCover {
    std::int64_t first = 0, end = 0;
    std::int64_t u = 0, v = 0;
};

[[gnu::always_inline]] inline TRowCover CoverRow(const TPlacement& placement, std::int64_t y) {
    const std::int64_t uRow = placement.U(placement.box.left, y), vRow = placement.V(placement.box.left, y);
    TRowCover row;
    row.end = placement.box.right - placement.box.left;
    NarrowSpan(uRow, placement.uStepX, placement.uStepXInverse, placement.uLow, placement.uHigh, row.first, row.end);
    // Along a row v changes linearly: when both ends of the span are inside the picture's
    // height, all of it is, as it is for most rows of a turned picture.
    auto vInside = [&](std::int64_t k) {
        const std::int64_t v = vRow + k * placement.vStepX;
        return v >= placement.vLow && v < placement.vHigh;
    };
    if (row.first >= row.end || !vInside(row.first) || !vInside(row.end - 1)) {
        NarrowSpan(vRow, placement.vStepX, placement.vStepXInverse, placement.vLow, placement.vHigh, row.first,
                   row.end);
    }
    row.u = uRow + row.first * placement.uStepX;
    row.v = vRow + row.first * placement.vStepX;
    return row;
}

// The ways a picture can be drawn. Reference is the canvas's own drawing pixel by pixel by
// the rules above (Raster in canvas.cpp), nothing else: the plain form every other path is
// checked against. The others work on whole rows with the
// processor's vector instructions: SSE2 is part of every x86-64 processor, AVX2 is taken when
// this processor has it, and WebAssembly's 128-bit SIMD is the browser build's.
enum class TRasterPath { Reference, Sse2, Avx2, Wasm128 };

// The path drawing takes now: the best this build and processor have, unless a test forced
// another. The placement shortcut for unrotated pictures (see PlacePicture) is on with
// every path but the reference.
TRasterPath CurrentRasterPath();
bool RasterPathAvailable(TRasterPath path);
// For tests: draw by `path` from now on. False, and nothing changes, when this build or
// processor lacks it.
bool ForceRasterPath(TRasterPath path);
// For tests: back to the best path.
void UseBestRasterPath();

// Draws the job by the current path when it has one for this kind of draw; false when it
// has not (or the path is the reference), and the caller draws it pixel by pixel.
// Nearest: a picture sampled nearest, neither rotated nor turned (every spark).
bool DrawNearestAxisAlignedFast(const TRasterJob& job);
// Smooth: a filtered picture at any angle and scale (the rocks).
bool DrawSmoothFast(const TRasterJob& job);

// Each path's own drawing, defined only in the builds that have that path (see
// raster_paths.cpp, which picks one). Each returns false for a draw it does not take.
bool DrawNearestAxisAlignedSse2(const TRasterJob& job);
bool DrawSmoothSse2(const TRasterJob& job);
bool DrawNearestAxisAlignedAvx2(const TRasterJob& job);
bool DrawSmoothAvx2(const TRasterJob& job);
bool DrawNearestAxisAlignedWasm128(const TRasterJob& job);
bool DrawSmoothWasm128(const TRasterJob& job);
