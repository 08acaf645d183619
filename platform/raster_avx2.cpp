// The AVX2 raster path, eight canvas pixels at a time, for x86-64 processors that have AVX2
// (raster_paths.cpp asks the processor before taking it; everything else the program runs
// is built for plain x86-64). It gathers a vector's picture pixels in one instruction each
// and stores the masked blend under a mask, so the rocks' smoothed, rotated pictures cost
// about a third of what they do four pixels at a time. The sums are the reference's
// (platform/internal/raster.h), done in 16-bit lanes as in raster_sse2.cpp.
#include "platform/internal/raster.h"

#if defined(__x86_64__) && defined(__SSE2__)

#include <immintrin.h>

#include <algorithm>
#include <cstdint>

#include "platform/internal/placement.h"

// Everything from here on may use AVX2; nothing of it runs unless the processor has it.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "platform/internal/raster_rows.h"

namespace {

struct TAvx2 {
    using TVector = __m256i;
    static constexpr int kWidth = 8;

    struct TShadingLanes {
        __m256i maskBelow;  // 32-bit lanes: the masked threshold - 1 (a picture alpha above it passes)
        __m256i tint;       // 16-bit lanes: blue, green, red, 0 (alpha), four times
        __m256i light;      // 16-bit lanes: the light factors in the same order
        explicit TShadingLanes(const TShading& shading)
            : maskBelow(_mm256_set1_epi32(static_cast<int>(shading.maskThreshold) - 1)),
              tint(Spread(shading.red, shading.green, shading.blue)),
              light(Spread(shading.lightRed, shading.lightGreen, shading.lightBlue)) {}
    };
    static __m256i Spread(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
        const auto r = static_cast<short>(red), g = static_cast<short>(green), b = static_cast<short>(blue);
        return _mm256_setr_epi16(b, g, r, 0, b, g, r, 0, b, g, r, 0, b, g, r, 0);
    }

    static __m256i GatherNearest(const std::uint32_t* row, const std::int32_t* columns) {
        return _mm256_i32gather_epi32(reinterpret_cast<const int*>(row),
                                      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns)), 4);
    }

    static __m256i LaneSteps(std::int64_t step, std::int64_t last) {
        const __m256i lanes =
            _mm256_min_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(static_cast<int>(last)));
        return _mm256_mullo_epi32(lanes, _mm256_set1_epi32(static_cast<int>(step)));
    }

    struct TSmoothPicture {
        const std::uint32_t* bordered;
        std::int64_t stride;
        TSmoothPicture(const std::uint32_t* pixels, std::int64_t pixelsStride)
            : bordered(pixels), stride(pixelsStride) {}
    };

    // The even and odd 32-bit elements of two vectors, within each 128-bit half.
    static __m256i Evens(__m256i a, __m256i b) {
        return _mm256_castps_si256(
            _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
    }
    static __m256i Odds(__m256i a, __m256i b) {
        return _mm256_castps_si256(
            _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _MM_SHUFFLE(3, 1, 3, 1)));
    }
    // (a × (256 - f) + b × f) >> 8 in each 16-bit lane, as TSmoothSampler::Mix.
    static __m256i Mix(__m256i a, __m256i b, __m256i fraction, __m256i rest) {
        return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, rest), _mm256_mullo_epi16(b, fraction)), 8);
    }

    static __m256i SampleSmooth(const TSmoothPicture& picture, std::int32_t u, std::int32_t v, __m256i laneU,
                                __m256i laneV) {
        const __m256i half = _mm256_set1_epi32(static_cast<int>(kFixedHalf));
        const __m256i sampleU = _mm256_sub_epi32(_mm256_add_epi32(_mm256_set1_epi32(u), laneU), half);
        const __m256i sampleV = _mm256_sub_epi32(_mm256_add_epi32(_mm256_set1_epi32(v), laneV), half);
        const __m256i one = _mm256_set1_epi32(1);
        const __m256i corner =
            _mm256_add_epi32(_mm256_mullo_epi32(_mm256_add_epi32(_mm256_srai_epi32(sampleV, kFixedShift), one),
                                                _mm256_set1_epi32(static_cast<int>(picture.stride))),
                             _mm256_add_epi32(_mm256_srai_epi32(sampleU, kFixedShift), one));
        // Each gather fetches the left and right pixel of four corners. Pixels 0, 1, 4, 5 go
        // to the first and 2, 3, 6, 7 to the second, so that taking the even and odd elements
        // of the two gives the left and the right pixels of 0 to 7 in order.
        const __m256i order = _mm256_permute4x64_epi64(corner, _MM_SHUFFLE(3, 1, 2, 0));
        const __m128i firstCorners = _mm256_castsi256_si128(order), secondCorners = _mm256_extracti128_si256(order, 1);
        const auto* const upperRow = reinterpret_cast<const long long*>(picture.bordered);
        const auto* const lowerRow = reinterpret_cast<const long long*>(picture.bordered + picture.stride);
        const __m256i upperFirst = _mm256_i32gather_epi64(upperRow, firstCorners, 4);
        const __m256i upperSecond = _mm256_i32gather_epi64(upperRow, secondCorners, 4);
        const __m256i lowerFirst = _mm256_i32gather_epi64(lowerRow, firstCorners, 4);
        const __m256i lowerSecond = _mm256_i32gather_epi64(lowerRow, secondCorners, 4);
        const __m256i upperLeft = Evens(upperFirst, upperSecond), upperRight = Odds(upperFirst, upperSecond);
        const __m256i lowerLeft = Evens(lowerFirst, lowerSecond), lowerRight = Odds(lowerFirst, lowerSecond);

        // Each pixel's fraction (bits 8 to 15 of its position) in the four 16-bit lanes of its
        // channels: shifted down within 16-bit lanes, then spread.
        const __m256i full = _mm256_set1_epi16(256);
        const __m256i fractionsU = _mm256_srli_epi16(sampleU, 8), fractionsV = _mm256_srli_epi16(sampleV, 8);
        const __m256i spreadLowU = _mm256_shufflelo_epi16(fractionsU, 0xA0);
        const __m256i spreadHighU = _mm256_shufflehi_epi16(fractionsU, 0xA0);
        const __m256i spreadLowV = _mm256_shufflelo_epi16(fractionsV, 0xA0);
        const __m256i spreadHighV = _mm256_shufflehi_epi16(fractionsV, 0xA0);
        const __m256i uLow = _mm256_unpacklo_epi32(spreadLowU, spreadLowU);
        const __m256i uHigh = _mm256_unpackhi_epi32(spreadHighU, spreadHighU);
        const __m256i vLow = _mm256_unpacklo_epi32(spreadLowV, spreadLowV);
        const __m256i vHigh = _mm256_unpackhi_epi32(spreadHighV, spreadHighV);

        const __m256i zero = _mm256_setzero_si256();
        const __m256i first =
            MixCorners(_mm256_unpacklo_epi8(upperLeft, zero), _mm256_unpacklo_epi8(upperRight, zero),
                       _mm256_unpacklo_epi8(lowerLeft, zero), _mm256_unpacklo_epi8(lowerRight, zero), uLow, vLow, full);
        const __m256i second = MixCorners(_mm256_unpackhi_epi8(upperLeft, zero), _mm256_unpackhi_epi8(upperRight, zero),
                                          _mm256_unpackhi_epi8(lowerLeft, zero), _mm256_unpackhi_epi8(lowerRight, zero),
                                          uHigh, vHigh, full);
        return _mm256_packus_epi16(first, second);
    }
    // Four corners' channels mixed across, then down.
    static __m256i MixCorners(__m256i upperLeft, __m256i upperRight, __m256i lowerLeft, __m256i lowerRight,
                              __m256i across, __m256i down, __m256i full) {
        const __m256i restAcross = _mm256_sub_epi16(full, across);
        const __m256i upper = Mix(upperLeft, upperRight, across, restAcross);
        const __m256i lower = Mix(lowerLeft, lowerRight, across, restAcross);
        return Mix(upper, lower, down, _mm256_sub_epi16(full, down));
    }

    // The colour multiply of eight pixels, rounded as DivideBy255 (alpha comes out 0).
    static __m256i Tint(__m256i source, const TShadingLanes& lanes) {
        const __m256i zero = _mm256_setzero_si256();
        return _mm256_packus_epi16(TintChannels(_mm256_unpacklo_epi8(source, zero), lanes),
                                   TintChannels(_mm256_unpackhi_epi8(source, zero), lanes));
    }
    static __m256i TintChannels(__m256i channels, const TShadingLanes& lanes) {
        const __m256i rounded = _mm256_add_epi16(_mm256_mullo_epi16(channels, lanes.tint), _mm256_set1_epi16(128));
        return _mm256_srli_epi16(_mm256_add_epi16(rounded, _mm256_srli_epi16(rounded, 8)), 8);
    }

    // What the light blend adds to four pixels (16-bit lanes), as BlendPixel's LightAmount.
    static __m256i LightAmounts(__m256i channels, const TShadingLanes& lanes) {
        const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(channels, 0xFF), 0xFF);
        const __m256i scaled = _mm256_mulhi_epu16(_mm256_mullo_epi16(channels, alpha), lanes.light);
        return _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_add_epi16(scaled, _mm256_srli_epi16(scaled, 8)), _mm256_set1_epi16(129)), 8);
    }

    // Lanes below `count` all ones, the rest zero.
    static __m256i FirstLanes(std::int64_t count) {
        return _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(count)),
                                  _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    }

    template <TBlend Mode, bool Tinted>
    static void Blend(std::uint32_t* target, __m256i source, std::int64_t count, const TShading& shading,
                      const TShadingLanes& lanes) {
        auto* const where = reinterpret_cast<int*>(target);
        const __m256i opaque = _mm256_set1_epi32(static_cast<int>(kOpaque));
        if constexpr (Mode == TBlend::Masked || Mode == TBlend::Solid) {
            // Written under a mask: a pixel that fails the alpha test, or lies past the row,
            // is neither read nor written.
            const __m256i colour = _mm256_or_si256(Tinted ? Tint(source, lanes) : source, opaque);
            __m256i write = count == kWidth ? _mm256_set1_epi32(-1) : FirstLanes(count);
            if constexpr (Mode == TBlend::Masked) {
                write = _mm256_and_si256(write, _mm256_cmpgt_epi32(_mm256_srli_epi32(source, 24), lanes.maskBelow));
            }
            _mm256_maskstore_epi32(where, write, colour);
        } else if constexpr (Mode == TBlend::Light) {
            const __m256i zero = _mm256_setzero_si256();
            const __m256i added = _mm256_packus_epi16(LightAmounts(_mm256_unpacklo_epi8(source, zero), lanes),
                                                      LightAmounts(_mm256_unpackhi_epi8(source, zero), lanes));
            if (count == kWidth) {
                auto* const vector = reinterpret_cast<__m256i*>(target);
                _mm256_storeu_si256(vector, _mm256_adds_epu8(_mm256_loadu_si256(vector), added));
            } else {
                const __m256i write = FirstLanes(count);
                _mm256_maskstore_epi32(where, write, _mm256_adds_epu8(_mm256_maskload_epi32(where, write), added));
            }
        } else {
            // Alpha and shade are rare: their sampling is the vector's, their blend the reference's.
            alignas(32) std::uint32_t sources[kWidth];
            _mm256_store_si256(reinterpret_cast<__m256i*>(sources), source);
            for (std::int64_t lane = 0; lane < count; ++lane) {
                BlendPixel<Mode, Tinted>(target[lane], sources[lane], shading);
            }
        }
    }
};

}  // namespace

bool DrawNearestAxisAlignedAvx2(const TRasterJob& job) { return DrawNearestAxisAligned<TAvx2>(job); }
bool DrawSmoothAvx2(const TRasterJob& job) { return DrawSmooth<TAvx2>(job); }

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
