// The SSE2 raster path, four canvas pixels at a time. Every x86-64 processor has SSE2, so
// this is the least the desktop game draws with; raster_avx2.cpp takes over where the
// processor has AVX2. The sums are the reference's (platform/internal/raster.h), only done
// in vector lanes: 16-bit lanes for the channel arithmetic, which never exceeds 65535.
#include "platform/internal/raster.h"

#if defined(__x86_64__) && defined(__SSE2__)

#include <emmintrin.h>

#include "platform/internal/raster_rows.h"

namespace {

struct TSse2 {
    using TVector = __m128i;
    static constexpr int kWidth = 4;

    struct TShadingLanes {
        __m128i maskBelow;  // 32-bit lanes: the masked threshold - 1 (a picture alpha above it passes)
        __m128i tint;       // 16-bit lanes: blue, green, red, 0 (alpha), twice
        __m128i light;      // 16-bit lanes: the light factors in the same order
        explicit TShadingLanes(const TShading& shading) {
            maskBelow = _mm_set1_epi32(static_cast<int>(shading.maskThreshold) - 1);
            auto spread = [](std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
                const auto r = static_cast<short>(red), g = static_cast<short>(green), b = static_cast<short>(blue);
                return _mm_setr_epi16(b, g, r, 0, b, g, r, 0);
            };
            tint = spread(shading.red, shading.green, shading.blue);
            light = spread(shading.lightRed, shading.lightGreen, shading.lightBlue);
        }
    };

    [[gnu::always_inline]] static __m128i GatherNearest(const std::uint32_t* row, const std::int32_t* columns) {
        return _mm_setr_epi32(static_cast<int>(row[columns[0]]), static_cast<int>(row[columns[1]]),
                              static_cast<int>(row[columns[2]]), static_cast<int>(row[columns[3]]));
    }

    static __m128i LaneSteps(std::int64_t step, std::int64_t last) {
        auto lane = [&](std::int64_t l) { return static_cast<int>(std::min(l, last) * step); };
        return _mm_setr_epi32(0, lane(1), lane(2), lane(3));
    }

    struct TSmoothPicture {
        const std::uint32_t* bordered;
        std::int64_t stride;
        __m128i strideLanes;  // each 32-bit lane: the stride in its low 16 bits, 0 above
        TSmoothPicture(const std::uint32_t* pixels, std::int64_t pixelsStride)
            : bordered(pixels), stride(pixelsStride), strideLanes(_mm_set1_epi32(static_cast<int>(pixelsStride))) {}
    };

    // Left and right (even and odd) 32-bit elements of two vectors apart.
    static __m128i Evens(__m128i a, __m128i b) {
        return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
    }
    static __m128i Odds(__m128i a, __m128i b) {
        return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(3, 1, 3, 1)));
    }
    // (a × (256 - f) + b × f) >> 8 in each 16-bit lane, as TSmoothSampler::Mix.
    static __m128i Mix(__m128i a, __m128i b, __m128i fraction, __m128i rest) {
        return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, rest), _mm_mullo_epi16(b, fraction)), 8);
    }

    [[gnu::always_inline]] static __m128i SampleSmooth(const TSmoothPicture& picture, std::int32_t u, std::int32_t v,
                                                       __m128i laneU, __m128i laneV) {
        const __m128i half = _mm_set1_epi32(static_cast<int>(kFixedHalf));
        const __m128i sampleU = _mm_sub_epi32(_mm_add_epi32(_mm_set1_epi32(u), laneU), half);
        const __m128i sampleV = _mm_sub_epi32(_mm_add_epi32(_mm_set1_epi32(v), laneV), half);
        const __m128i one = _mm_set1_epi32(1);
        // The row below 32768 and the stride with nothing above its low 16 bits: one 16-bit
        // multiply-add gives row × stride.
        const __m128i corner =
            _mm_add_epi32(_mm_madd_epi16(_mm_add_epi32(_mm_srai_epi32(sampleV, kFixedShift), one), picture.strideLanes),
                          _mm_add_epi32(_mm_srai_epi32(sampleU, kFixedShift), one));
        // Through memory: four loads cost less than taking the lanes out one by one.
        alignas(16) std::uint32_t corners[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(corners), corner);
        const std::uint32_t* const at[4] = {picture.bordered + corners[0], picture.bordered + corners[1],
                                            picture.bordered + corners[2], picture.bordered + corners[3]};
        auto pair = [](const std::uint32_t* pixels) {
            return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixels));
        };
        const std::int64_t stride = picture.stride;
        const __m128i upper01 = _mm_unpacklo_epi64(pair(at[0]), pair(at[1]));
        const __m128i upper23 = _mm_unpacklo_epi64(pair(at[2]), pair(at[3]));
        const __m128i lower01 = _mm_unpacklo_epi64(pair(at[0] + stride), pair(at[1] + stride));
        const __m128i lower23 = _mm_unpacklo_epi64(pair(at[2] + stride), pair(at[3] + stride));
        const __m128i upperLeft = Evens(upper01, upper23), upperRight = Odds(upper01, upper23);
        const __m128i lowerLeft = Evens(lower01, lower23), lowerRight = Odds(lower01, lower23);

        // Each pixel's fraction (bits 8 to 15 of its position) in the four 16-bit lanes of its
        // channels: shifted down within 16-bit lanes, then spread.
        const __m128i full = _mm_set1_epi16(256);
        const __m128i fractionsU = _mm_srli_epi16(sampleU, 8), fractionsV = _mm_srli_epi16(sampleV, 8);
        const __m128i spreadLowU = _mm_shufflelo_epi16(fractionsU, 0xA0);
        const __m128i spreadHighU = _mm_shufflehi_epi16(fractionsU, 0xA0);
        const __m128i spreadLowV = _mm_shufflelo_epi16(fractionsV, 0xA0);
        const __m128i spreadHighV = _mm_shufflehi_epi16(fractionsV, 0xA0);
        const __m128i uLow = _mm_unpacklo_epi32(spreadLowU, spreadLowU);
        const __m128i uHigh = _mm_unpackhi_epi32(spreadHighU, spreadHighU);
        const __m128i vLow = _mm_unpacklo_epi32(spreadLowV, spreadLowV);
        const __m128i vHigh = _mm_unpackhi_epi32(spreadHighV, spreadHighV);

        const __m128i zero = _mm_setzero_si128();
        auto mixHalf = [&](auto unpack, __m128i across, __m128i down) {
            const __m128i restAcross = _mm_sub_epi16(full, across), restDown = _mm_sub_epi16(full, down);
            const __m128i upper = Mix(unpack(upperLeft, zero), unpack(upperRight, zero), across, restAcross);
            const __m128i lower = Mix(unpack(lowerLeft, zero), unpack(lowerRight, zero), across, restAcross);
            return Mix(upper, lower, down, restDown);
        };
        const __m128i first = mixHalf([](__m128i a, __m128i b) { return _mm_unpacklo_epi8(a, b); }, uLow, vLow);
        const __m128i second = mixHalf([](__m128i a, __m128i b) { return _mm_unpackhi_epi8(a, b); }, uHigh, vHigh);
        return _mm_packus_epi16(first, second);
    }

    // The colour multiply of four pixels, rounded as DivideBy255 (alpha comes out 0).
    static __m128i Tint(__m128i source, const TShadingLanes& lanes) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i rounding = _mm_set1_epi16(128);
        auto half = [&](__m128i channels) {
            const __m128i rounded = _mm_add_epi16(_mm_mullo_epi16(channels, lanes.tint), rounding);
            return _mm_srli_epi16(_mm_add_epi16(rounded, _mm_srli_epi16(rounded, 8)), 8);
        };
        return _mm_packus_epi16(half(_mm_unpacklo_epi8(source, zero)), half(_mm_unpackhi_epi8(source, zero)));
    }

    // What the light blend adds to two pixels (16-bit lanes), as BlendPixel's LightAmount.
    static __m128i LightAmounts(__m128i channels, const TShadingLanes& lanes) {
        const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(channels, 0xFF), 0xFF);
        const __m128i scaled = _mm_mulhi_epu16(_mm_mullo_epi16(channels, alpha), lanes.light);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(scaled, _mm_srli_epi16(scaled, 8)), _mm_set1_epi16(129)), 8);
    }

    // The masked, solid and light blends of four pixels onto what was below them.
    template <TBlend Mode, bool Tinted>
    [[gnu::always_inline]] static __m128i BlendOnto(__m128i old, __m128i source, const TShadingLanes& lanes) {
        if constexpr (Mode == TBlend::Masked || Mode == TBlend::Solid) {
            const __m128i colour =
                _mm_or_si128(Tinted ? Tint(source, lanes) : source, _mm_set1_epi32(static_cast<int>(kOpaque)));
            if constexpr (Mode == TBlend::Solid) return colour;
            const __m128i pass = _mm_cmpgt_epi32(_mm_srli_epi32(source, 24), lanes.maskBelow);
            return _mm_or_si128(_mm_and_si128(pass, colour), _mm_andnot_si128(pass, old));
        } else {
            const __m128i zero = _mm_setzero_si128();
            const __m128i added = _mm_packus_epi16(LightAmounts(_mm_unpacklo_epi8(source, zero), lanes),
                                                   LightAmounts(_mm_unpackhi_epi8(source, zero), lanes));
            return _mm_adds_epu8(old, added);
        }
    }

    // The first `count` (1 to 3) pixels from `target` on, and back: nothing past them is
    // read or written.
    [[gnu::always_inline]] static __m128i LoadFirst(const std::uint32_t* target, std::int64_t count) {
        const __m128i first = count == 1 ? _mm_cvtsi32_si128(static_cast<int>(target[0]))
                                         : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(target));
        return count == 3 ? _mm_unpacklo_epi64(first, _mm_cvtsi32_si128(static_cast<int>(target[2]))) : first;
    }
    [[gnu::always_inline]] static void StoreFirst(std::uint32_t* target, __m128i pixels, std::int64_t count) {
        if (count == 1) {
            target[0] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(pixels));
            return;
        }
        _mm_storel_epi64(reinterpret_cast<__m128i*>(target), pixels);
        if (count == 3) target[2] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(pixels, 8)));
    }

    template <TBlend Mode, bool Tinted>
    [[gnu::always_inline]] static void Blend(std::uint32_t* target, __m128i source, std::int64_t count,
                                             const TShading& shading, const TShadingLanes& lanes) {
        if constexpr (Mode == TBlend::Alpha || Mode == TBlend::Shade) {
            // Rare: their sampling is the vector's, their blend the reference's.
            alignas(16) std::uint32_t sources[kWidth];
            _mm_store_si128(reinterpret_cast<__m128i*>(sources), source);
            for (std::int64_t lane = 0; lane < count; ++lane) {
                BlendPixel<Mode, Tinted>(target[lane], sources[lane], shading);
            }
        } else if (count == kWidth) {
            __m128i* const where = reinterpret_cast<__m128i*>(target);
            _mm_storeu_si128(where, BlendOnto<Mode, Tinted>(_mm_loadu_si128(where), source, lanes));
        } else {
            StoreFirst(target, BlendOnto<Mode, Tinted>(LoadFirst(target, count), source, lanes), count);
        }
    }
};

}  // namespace

bool DrawNearestAxisAlignedSse2(const TRasterJob& job) { return DrawNearestAxisAligned<TSse2>(job); }
bool DrawSmoothSse2(const TRasterJob& job) { return DrawSmooth<TSse2>(job); }

#endif
