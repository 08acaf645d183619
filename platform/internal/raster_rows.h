// The row loops the SIMD raster paths share: which canvas pixels a draw covers and where in
// the picture each lands, walked a vector of pixels at a time. Each path's file
// (raster_sse2.cpp, raster_avx2.cpp, raster_wasm.cpp) includes this inside its own target
// region with a class `Path` of its vector operations:
//
//   TVector, kWidth                   a vector of kWidth pixels (0xAARRGGBB lanes)
//   TShadingLanes(shading)            the draw's factors spread over lanes, once per draw
//   TSmoothPicture(bordered, stride)  a smoothed picture and whatever its sampling keeps ready
//   GatherNearest(row, columns)       the pixels of a picture row at kWidth table columns
//   LaneSteps(step, last)             lane l: min(l, last) × step (32-bit lanes)
//   SampleSmooth(picture, u, v, laneU, laneV)
//                                     bilinear samples at (u + laneU, v + laneV), exactly as
//                                     TSmoothSampler::Fetch
//   Blend<Mode, Tinted>(target, source, count, shading, lanes)
//                                     the first `count` (1..kWidth) lanes of `source` blended
//                                     onto target[0..count) exactly as BlendPixel; nothing
//                                     past them is read or written
//
// Everything here is in an anonymous namespace: each path compiles its own copy for its own
// instructions. The positions and the spans are the reference's (CoverAxisAligned,
// CoverRow), so the same pixels are covered from the same source positions.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/internal/placement.h"
#include "platform/internal/raster.h"

namespace {

// A draw wider than this many columns is left to the reference: the fast path keeps a table
// of its source columns on the stack. (The canvas is 800 pixels wide.)
constexpr std::int64_t kMostTableColumns = 1024;
// Lanes hold 32-bit source positions and offsets into the picture: every position inside a
// picture fits (no side is longer than 16384 pixels), and so does a row offset, which the
// 16-bit multiplies of the narrower paths make from a row below 32768 and a stride below it.
constexpr std::int64_t kWidestLaneStride = 0x7FFF;
// A step of up to 256 source pixels per canvas pixel fits too, times a vector's width; a
// picture shrunk further than that is left to the reference.
constexpr std::int64_t kLongestLaneStep = std::int64_t{1} << 24;

// Calls Rows<Path, Mode, Tinted>::Draw(job, arguments...) for the job's blend and colour.
template <template <class, TBlend, bool> class Rows, class Path, class... Arguments>
void DrawByBlend(const TRasterJob& job, const Arguments&... arguments) {
    switch (job.blend) {
        case TBlend::Masked:
            return job.tinted ? Rows<Path, TBlend::Masked, true>::Draw(job, arguments...)
                              : Rows<Path, TBlend::Masked, false>::Draw(job, arguments...);
        case TBlend::Solid:
            return job.tinted ? Rows<Path, TBlend::Solid, true>::Draw(job, arguments...)
                              : Rows<Path, TBlend::Solid, false>::Draw(job, arguments...);
        case TBlend::Alpha:
            return job.tinted ? Rows<Path, TBlend::Alpha, true>::Draw(job, arguments...)
                              : Rows<Path, TBlend::Alpha, false>::Draw(job, arguments...);
        case TBlend::Light:  // its factors hold the colour already
            return Rows<Path, TBlend::Light, false>::Draw(job, arguments...);
        case TBlend::Shade:
            return job.tinted ? Rows<Path, TBlend::Shade, true>::Draw(job, arguments...)
                              : Rows<Path, TBlend::Shade, false>::Draw(job, arguments...);
    }
}

// An axis-aligned picture sampled nearest: each row reads one picture row at the same table
// of columns.
template <class Path, TBlend Mode, bool Tinted>
struct TNearestAxisAlignedRows {
    static void Draw(const TRasterJob& job, const TAxisAlignedCover& cover, const std::int32_t* columns) {
        const TPlacement& placement = *job.placement;
        const TShading shading = job.shading;
        const typename Path::TShadingLanes lanes(shading);
        const std::int64_t count = cover.columnEnd - cover.columnFirst;
        const std::int64_t canvasWidth = job.canvasWidth, pictureStride = job.pictureStride, vStep = placement.vStepY;
        const std::uint32_t* const picture = job.picture;
        std::uint32_t* target =
            job.canvas + (placement.box.top + cover.rowFirst) * canvasWidth + placement.box.left + cover.columnFirst;
        std::int64_t v = cover.vTop + cover.rowFirst * vStep;
        if (count <= Path::kWidth) {
            // A picture no wider than a vector (most sparks): one vector a row.
            for (std::int64_t row = cover.rowFirst; row < cover.rowEnd; ++row, target += canvasWidth, v += vStep) {
                Path::template Blend<Mode, Tinted>(
                    target, Path::GatherNearest(picture + (v >> kFixedShift) * pictureStride, columns), count, shading,
                    lanes);
            }
            return;
        }
        for (std::int64_t row = cover.rowFirst; row < cover.rowEnd; ++row, target += canvasWidth, v += vStep) {
            const std::uint32_t* const source = picture + (v >> kFixedShift) * pictureStride;
            for (std::int64_t column = 0; column < count; column += Path::kWidth) {
                Path::template Blend<Mode, Tinted>(target + column, Path::GatherNearest(source, columns + column),
                                                   std::min<std::int64_t>(count - column, Path::kWidth), shading,
                                                   lanes);
            }
        }
    }
};

template <class Path>
bool DrawNearestAxisAligned(const TRasterJob& job) {
    const TPlacement& placement = *job.placement;
    if (!placement.AxisAligned()) return false;
    const TAxisAlignedCover cover = CoverAxisAligned(placement);
    if (cover.IsEmpty()) return true;
    const std::int64_t count = cover.columnEnd - cover.columnFirst;
    if (count > kMostTableColumns) return false;
    // The source column of each canvas column, as the reference steps to it; the lanes past
    // the last column repeat it, so that a short last vector reads inside the picture.
    alignas(64) std::int32_t columns[kMostTableColumns + Path::kWidth];
    std::int64_t u = cover.uLeft + cover.columnFirst * placement.uStepX;
    for (std::int64_t column = 0; column < count; ++column, u += placement.uStepX) {
        columns[column] = static_cast<std::int32_t>(u >> kFixedShift);
    }
    for (std::int64_t column = count; column < count + Path::kWidth; ++column) columns[column] = columns[count - 1];
    DrawByBlend<TNearestAxisAlignedRows, Path>(job, cover, columns);
    return true;
}

// A smoothed picture at any angle: each row steps through the picture along its own line.
template <class Path, TBlend Mode, bool Tinted>
struct TSmoothRows {
    static void Draw(const TRasterJob& job) {
        const TPlacement& placement = *job.placement;
        const TShading shading = job.shading;
        const typename Path::TShadingLanes lanes(shading);
        const typename Path::TSmoothPicture picture(job.picture, job.pictureStride);
        const std::int64_t uStep = placement.uStepX, vStep = placement.vStepX;
        const typename Path::TVector laneU = Path::LaneSteps(uStep, Path::kWidth - 1);
        const typename Path::TVector laneV = Path::LaneSteps(vStep, Path::kWidth - 1);
        const std::int64_t canvasWidth = job.canvasWidth;
        for (std::int64_t y = placement.box.top; y < placement.box.bottom; ++y) {
            const TRowCover row = CoverRow(placement, y);
            const std::int64_t count = row.end - row.first;
            std::uint32_t* const target = job.canvas + y * canvasWidth + placement.box.left + row.first;
            // Positions inside the picture fit in 32 bits (see kLongestLaneStep).
            std::int64_t u = row.u, v = row.v, column = 0;
            for (; column + Path::kWidth <= count; column += Path::kWidth) {
                Path::template Blend<Mode, Tinted>(target + column,
                                                   Path::SampleSmooth(picture, static_cast<std::int32_t>(u),
                                                                      static_cast<std::int32_t>(v), laneU, laneV),
                                                   Path::kWidth, shading, lanes);
                u += Path::kWidth * uStep;
                v += Path::kWidth * vStep;
            }
            if (column < count) {
                // The lanes past the row's end repeat its last pixel, so that every lane
                // samples inside the picture.
                const std::int64_t last = count - column - 1;
                Path::template Blend<Mode, Tinted>(
                    target + column,
                    Path::SampleSmooth(picture, static_cast<std::int32_t>(u), static_cast<std::int32_t>(v),
                                       Path::LaneSteps(uStep, last), Path::LaneSteps(vStep, last)),
                    count - column, shading, lanes);
            }
        }
    }
};

template <class Path>
bool DrawSmooth(const TRasterJob& job) {
    const TPlacement& placement = *job.placement;
    if (placement.uStepX > kLongestLaneStep || placement.uStepX < -kLongestLaneStep ||
        placement.vStepX > kLongestLaneStep || placement.vStepX < -kLongestLaneStep ||
        job.pictureStride > kWidestLaneStride) {
        return false;
    }
    DrawByBlend<TSmoothRows, Path>(job);
    return true;
}

}  // namespace
