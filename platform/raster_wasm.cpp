// The browser's raster path: WebAssembly's 128-bit SIMD, four canvas pixels at a time, the
// same sums as raster_sse2.cpp in the instructions every current browser has (the browser
// build compiles with -msimd128). A phone runs the game in its browser, and its processor
// is several times slower than a desktop's: this is what keeps the heaviest frames in time
// there. The sums are the reference's (platform/internal/raster.h).
#include "platform/internal/raster.h"

#if defined(__wasm_simd128__)

#include <wasm_simd128.h>

#include "platform/internal/raster_rows.h"

namespace {

struct TWasm128 {
    using TVector = v128_t;
    static constexpr int kWidth = 4;

    struct TShadingLanes {
        v128_t maskBelow;  // 32-bit lanes: the masked threshold - 1 (a picture alpha above it passes)
        v128_t tint;       // 16-bit lanes: blue, green, red, 0 (alpha), twice
        v128_t light;      // 16-bit lanes: the light factors in the same order
        explicit TShadingLanes(const TShading& shading) {
            maskBelow = wasm_i32x4_splat(static_cast<int>(shading.maskThreshold) - 1);
            auto spread = [](std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
                const auto r = static_cast<std::uint16_t>(red), g = static_cast<std::uint16_t>(green),
                           b = static_cast<std::uint16_t>(blue);
                return wasm_u16x8_make(b, g, r, 0, b, g, r, 0);
            };
            tint = spread(shading.red, shading.green, shading.blue);
            light = spread(shading.lightRed, shading.lightGreen, shading.lightBlue);
        }
    };

    static v128_t GatherNearest(const std::uint32_t* row, const std::int32_t* columns) {
        return wasm_u32x4_make(row[columns[0]], row[columns[1]], row[columns[2]], row[columns[3]]);
    }

    static v128_t LaneSteps(std::int64_t step, std::int64_t last) {
        auto lane = [&](std::int64_t l) { return static_cast<std::int32_t>(std::min(l, last) * step); };
        return wasm_i32x4_make(0, lane(1), lane(2), lane(3));
    }

    struct TSmoothPicture {
        const std::uint32_t* bordered;
        std::int64_t stride;
        v128_t strideLanes;
        TSmoothPicture(const std::uint32_t* pixels, std::int64_t pixelsStride)
            : bordered(pixels), stride(pixelsStride), strideLanes(wasm_i32x4_splat(static_cast<int>(pixelsStride))) {}
    };

    // (a × (256 - f) + b × f) >> 8 in each 16-bit lane, as TSmoothSampler::Mix.
    static v128_t Mix(v128_t a, v128_t b, v128_t fraction, v128_t rest) {
        return wasm_u16x8_shr(wasm_i16x8_add(wasm_i16x8_mul(a, rest), wasm_i16x8_mul(b, fraction)), 8);
    }

    static v128_t SampleSmooth(const TSmoothPicture& picture, std::int32_t u, std::int32_t v, v128_t laneU,
                               v128_t laneV) {
        const v128_t half = wasm_i32x4_splat(static_cast<int>(kFixedHalf));
        const v128_t sampleU = wasm_i32x4_sub(wasm_i32x4_add(wasm_i32x4_splat(u), laneU), half);
        const v128_t sampleV = wasm_i32x4_sub(wasm_i32x4_add(wasm_i32x4_splat(v), laneV), half);
        const v128_t one = wasm_i32x4_splat(1);
        const v128_t corner = wasm_i32x4_add(
            wasm_i32x4_mul(wasm_i32x4_add(wasm_i32x4_shr(sampleV, kFixedShift), one), picture.strideLanes),
            wasm_i32x4_add(wasm_i32x4_shr(sampleU, kFixedShift), one));
        const std::uint32_t* const at[4] = {
            picture.bordered + wasm_i32x4_extract_lane(corner, 0),
            picture.bordered + wasm_i32x4_extract_lane(corner, 1),
            picture.bordered + wasm_i32x4_extract_lane(corner, 2),
            picture.bordered + wasm_i32x4_extract_lane(corner, 3),
        };
        const std::int64_t stride = picture.stride;
        auto pairs = [](const std::uint32_t* first, const std::uint32_t* second) {
            return wasm_v128_load64_lane(second, wasm_v128_load64_zero(first), 1);
        };
        const v128_t upper01 = pairs(at[0], at[1]), upper23 = pairs(at[2], at[3]);
        const v128_t lower01 = pairs(at[0] + stride, at[1] + stride), lower23 = pairs(at[2] + stride, at[3] + stride);
        const v128_t upperLeft = wasm_i32x4_shuffle(upper01, upper23, 0, 2, 4, 6);
        const v128_t upperRight = wasm_i32x4_shuffle(upper01, upper23, 1, 3, 5, 7);
        const v128_t lowerLeft = wasm_i32x4_shuffle(lower01, lower23, 0, 2, 4, 6);
        const v128_t lowerRight = wasm_i32x4_shuffle(lower01, lower23, 1, 3, 5, 7);

        // Each pixel's fraction (bits 8 to 15 of its position) in the four 16-bit lanes of its
        // channels: shifted down within 16-bit lanes, then spread.
        const v128_t full = wasm_i16x8_splat(256);
        const v128_t fractionU = wasm_u16x8_shr(sampleU, 8), fractionV = wasm_u16x8_shr(sampleV, 8);
        const v128_t uLow = wasm_i16x8_shuffle(fractionU, fractionU, 0, 0, 0, 0, 2, 2, 2, 2);
        const v128_t uHigh = wasm_i16x8_shuffle(fractionU, fractionU, 4, 4, 4, 4, 6, 6, 6, 6);
        const v128_t vLow = wasm_i16x8_shuffle(fractionV, fractionV, 0, 0, 0, 0, 2, 2, 2, 2);
        const v128_t vHigh = wasm_i16x8_shuffle(fractionV, fractionV, 4, 4, 4, 4, 6, 6, 6, 6);

        auto mixHalf = [&](auto widen, v128_t across, v128_t down) {
            const v128_t restAcross = wasm_i16x8_sub(full, across), restDown = wasm_i16x8_sub(full, down);
            const v128_t upper = Mix(widen(upperLeft), widen(upperRight), across, restAcross);
            const v128_t lower = Mix(widen(lowerLeft), widen(lowerRight), across, restAcross);
            return Mix(upper, lower, down, restDown);
        };
        const v128_t first = mixHalf([](v128_t a) { return wasm_u16x8_extend_low_u8x16(a); }, uLow, vLow);
        const v128_t second = mixHalf([](v128_t a) { return wasm_u16x8_extend_high_u8x16(a); }, uHigh, vHigh);
        return wasm_u8x16_narrow_i16x8(first, second);
    }

    // The colour multiply of four pixels, rounded as DivideBy255 (alpha comes out 0).
    static v128_t Tint(v128_t source, const TShadingLanes& lanes) {
        const v128_t rounding = wasm_i16x8_splat(128);
        auto half = [&](v128_t channels) {
            const v128_t rounded = wasm_i16x8_add(wasm_i16x8_mul(channels, lanes.tint), rounding);
            return wasm_u16x8_shr(wasm_i16x8_add(rounded, wasm_u16x8_shr(rounded, 8)), 8);
        };
        return wasm_u8x16_narrow_i16x8(half(wasm_u16x8_extend_low_u8x16(source)),
                                       half(wasm_u16x8_extend_high_u8x16(source)));
    }

    // What the light blend adds to two pixels (16-bit lanes), as BlendPixel's LightAmount.
    // WebAssembly has no multiply keeping the high 16 bits; the 32-bit products are shifted
    // down and narrowed instead, which is the same number.
    static v128_t LightAmounts(v128_t channels, const TShadingLanes& lanes) {
        const v128_t alpha = wasm_i16x8_shuffle(channels, channels, 3, 3, 3, 3, 7, 7, 7, 7);
        const v128_t weighted = wasm_i16x8_mul(channels, alpha);
        const v128_t scaled =
            wasm_u16x8_narrow_i32x4(wasm_u32x4_shr(wasm_u32x4_extmul_low_u16x8(weighted, lanes.light), 16),
                                    wasm_u32x4_shr(wasm_u32x4_extmul_high_u16x8(weighted, lanes.light), 16));
        return wasm_u16x8_shr(wasm_i16x8_add(wasm_i16x8_add(scaled, wasm_u16x8_shr(scaled, 8)), wasm_i16x8_splat(129)),
                              8);
    }

    template <TBlend Mode, bool Tinted>
    static void BlendFour(std::uint32_t* target, v128_t source, const TShading& shading, const TShadingLanes& lanes) {
        const v128_t opaque = wasm_i32x4_splat(static_cast<int>(kOpaque));
        if constexpr (Mode == TBlend::Masked || Mode == TBlend::Solid) {
            const v128_t colour = wasm_v128_or(Tinted ? Tint(source, lanes) : source, opaque);
            if constexpr (Mode == TBlend::Solid) {
                wasm_v128_store(target, colour);
            } else {
                const v128_t pass = wasm_i32x4_gt(wasm_u32x4_shr(source, 24), lanes.maskBelow);
                wasm_v128_store(target, wasm_v128_bitselect(colour, wasm_v128_load(target), pass));
            }
        } else if constexpr (Mode == TBlend::Light) {
            const v128_t added = wasm_u8x16_narrow_i16x8(LightAmounts(wasm_u16x8_extend_low_u8x16(source), lanes),
                                                         LightAmounts(wasm_u16x8_extend_high_u8x16(source), lanes));
            wasm_v128_store(target, wasm_u8x16_add_sat(wasm_v128_load(target), added));
        } else {
            // Alpha and shade are rare: their sampling is the vector's, their blend the reference's.
            alignas(16) std::uint32_t sources[kWidth];
            wasm_v128_store(sources, source);
            for (int lane = 0; lane < kWidth; ++lane) BlendPixel<Mode, Tinted>(target[lane], sources[lane], shading);
        }
    }

    template <TBlend Mode, bool Tinted>
    static void Blend(std::uint32_t* target, v128_t source, std::int64_t count, const TShading& shading,
                      const TShadingLanes& lanes) {
        if (count == kWidth) {
            BlendFour<Mode, Tinted>(target, source, shading, lanes);
            return;
        }
        // The last pixels of a row, blended in a copy so that nothing past the row is touched.
        alignas(16) std::uint32_t copy[kWidth] = {};
        for (std::int64_t lane = 0; lane < count; ++lane) copy[lane] = target[lane];
        BlendFour<Mode, Tinted>(copy, source, shading, lanes);
        for (std::int64_t lane = 0; lane < count; ++lane) target[lane] = copy[lane];
    }
};

}  // namespace

bool DrawNearestAxisAlignedWasm128(const TRasterJob& job) { return DrawNearestAxisAligned<TWasm128>(job); }
bool DrawSmoothWasm128(const TRasterJob& job) { return DrawSmooth<TWasm128>(job); }

#endif
