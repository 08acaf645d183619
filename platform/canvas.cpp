// The software canvas and the program-wide drawing state: pictures, text, rectangles and
// single pixels, each placed through the shared inverse mapping and blended by the rules of
// the current blend mode. Clipping is done once per draw; the inner loops only step.
#include "platform/canvas.h"

#include "platform/font.h"
#include "platform/image.h"
#include "platform/internal/placement.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

struct TCanvas {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
};

constexpr std::uint32_t kOpaque = 0xFF000000u;

TCanvas canvas;
bool drawingOn = true;        // see SetCanvasDrawing
bool transformStale = false;  // the rotation or scale changed while drawing was off
// At program start the state is what opening the display gives, except that pictures get
// no flags: the one picture loaded before the display opens (the spark) is neither masked
// nor smoothed.
TDrawState drawState;
TTransform transform;

TPixelBox CanvasBox() { return {0, 0, canvas.width, canvas.height}; }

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
    // amount is one multiply by the picture's alpha and one by this factor; the same sums
    // are done four pixels at a time with SSE2.
    std::uint32_t lightRed = 0, lightGreen = 0, lightBlue = 0;
};

bool PrepareShading(TShading& shading) {
    if (canvas.pixels.empty() || !drawingOn) return false;
    const double alpha = drawState.alpha;
    if (!(alpha > 0)) return false;  // also NaN
    // Draws come in runs with the same colour and alpha: reuse the factors then.
    static TShading last;
    static int lastRed = -1, lastGreen = -1, lastBlue = -1;
    static float lastAlpha = -1;
    if (drawState.red == lastRed && drawState.green == lastGreen && drawState.blue == lastBlue &&
        drawState.alpha == lastAlpha) {
        shading = last;
        return true;
    }
    const double clamped = std::min(alpha, 1.0);
    shading.red = static_cast<std::uint32_t>(drawState.red);
    shading.green = static_cast<std::uint32_t>(drawState.green);
    shading.blue = static_cast<std::uint32_t>(drawState.blue);
    shading.alphaScale = static_cast<std::uint32_t>(FloorToInteger(clamped * 256.0 / 255.0 * 65536.0 + 0.5));
    // The masked rule is "picture alpha / 255 × alpha >= 0.5": find the first picture alpha
    // that passes, with the exact comparison, so that 0.5 itself writes.
    std::uint32_t threshold = static_cast<std::uint32_t>(CeilToInteger(std::min(256.0, 127.5 / clamped)));
    while (threshold > 0 && (threshold - 1) * clamped >= 127.5) --threshold;
    while (threshold <= 255 && threshold * clamped < 127.5) ++threshold;
    shading.maskThreshold = threshold;
    auto lightFactor = [&](std::uint32_t colour) {
        return static_cast<std::uint32_t>(FloorToInteger(std::min(65535.0, colour * clamped * 65536.0 / 255.0 + 0.5)));
    };
    shading.lightRed = lightFactor(shading.red);
    shading.lightGreen = lightFactor(shading.green);
    shading.lightBlue = lightFactor(shading.blue);
    last = shading;
    lastRed = drawState.red;
    lastGreen = drawState.green;
    lastBlue = drawState.blue;
    lastAlpha = drawState.alpha;
    return true;
}

[[gnu::always_inline]] inline std::uint32_t Tint(std::uint32_t source, const TShading& shading) {
    const std::uint32_t red = DivideBy255(((source >> 16) & 0xFF) * shading.red);
    const std::uint32_t green = DivideBy255(((source >> 8) & 0xFF) * shading.green);
    const std::uint32_t blue = DivideBy255((source & 0xFF) * shading.blue);
    return (red << 16) | (green << 8) | blue;
}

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
#if defined(__SSE2__)
        // The same sums as Mix, all four channels of a pair of pixels at once.
        const __m128i zero = _mm_setzero_si128();
        const __m128i firstHalf = _mm_set_epi32(0, 0, -1, -1);
        const __m128i fullWeight = _mm_set_epi16(0, 0, 0, 0, 256, 256, 256, 256);
        // (256 - f) in the first four lanes, f in the last four.
        auto weights = [&](std::uint32_t fraction) {
            const __m128i spread = _mm_set1_epi16(static_cast<short>(fraction));
            return _mm_add_epi16(_mm_sub_epi16(_mm_xor_si128(spread, firstHalf), firstHalf), fullWeight);
        };
        auto mixHalves = [&](__m128i pair, __m128i weight) {
            const __m128i weighted = _mm_mullo_epi16(pair, weight);
            return _mm_srli_epi16(_mm_add_epi16(weighted, _mm_srli_si128(weighted, 8)), 8);
        };
        const __m128i across = weights(fractionU);
        const __m128i upper =
            mixHalves(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(corner)), zero), across);
        const __m128i lower = mixHalves(
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(corner + stride)), zero), across);
        const __m128i mixed = mixHalves(_mm_unpacklo_epi64(upper, lower), weights(fractionV));
        return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(mixed, zero)));
#else
        const std::uint32_t upper = Mix(corner[0], corner[1], fractionU);
        const std::uint32_t lower = Mix(corner[stride], corner[stride + 1], fractionU);
        return Mix(upper, lower, fractionV);
#endif
    }
};

// A glyph: its coverage is the alpha of a white picture.
struct TCoverageSampler {
    const std::uint8_t* coverage;
    std::int64_t stride;
    [[gnu::always_inline]] std::uint32_t Fetch(std::int64_t u, std::int64_t v) const {
        return (static_cast<std::uint32_t>(coverage[(v >> kFixedShift) * stride + (u >> kFixedShift)]) << 24) |
               0xFFFFFF;
    }
};

// A rectangle: opaque white everywhere in its region.
struct TSolidSampler {
    [[gnu::always_inline]] std::uint32_t Fetch(std::int64_t, std::int64_t) const { return 0xFFFFFFFFu; }
};

// One row of a picture: `count` pixels from `target` on, the source stepping by
// (uStep, vStep) from (u, v).
template <class Sampler, TBlend Mode, bool Tinted>
[[gnu::always_inline]] inline void BlendRow(std::uint32_t* target, std::int64_t count, std::int64_t u, std::int64_t v,
                                            std::int64_t uStep, std::int64_t vStep, const Sampler& sampler,
                                            const TShading& shading) {
    std::int64_t column = 0;
#if defined(__SSE2__)
    if constexpr (Mode == TBlend::Light) {
        // Thousands of sparks are added each frame in a big explosion: four pixels at a time,
        // with the same integer steps as the one-pixel rule (so the tail matches the body).
        const __m128i zero = _mm_setzero_si128();
        const __m128i factors =
            _mm_set_epi16(0, static_cast<short>(shading.lightRed), static_cast<short>(shading.lightGreen),
                          static_cast<short>(shading.lightBlue), 0, static_cast<short>(shading.lightRed),
                          static_cast<short>(shading.lightGreen), static_cast<short>(shading.lightBlue));
        const __m128i rounding = _mm_set1_epi16(129);
        auto amounts = [&](__m128i lanes) {
            const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(lanes, 0xFF), 0xFF);
            const __m128i scaled = _mm_mulhi_epu16(_mm_mullo_epi16(lanes, alpha), factors);
            return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(scaled, _mm_srli_epi16(scaled, 8)), rounding), 8);
        };
        auto fetchNext = [&] {
            const __m128i pixel = _mm_cvtsi32_si128(static_cast<int>(sampler.Fetch(u, v)));
            u += uStep;
            v += vStep;
            return pixel;
        };
        for (; column + 4 <= count; column += 4) {
            // Gathered in registers: four stores and one wide load would stall the load.
            const __m128i first = fetchNext(), second = fetchNext(), third = fetchNext(), fourth = fetchNext();
            const __m128i source =
                _mm_unpacklo_epi64(_mm_unpacklo_epi32(first, second), _mm_unpacklo_epi32(third, fourth));
            const __m128i added =
                _mm_packus_epi16(amounts(_mm_unpacklo_epi8(source, zero)), amounts(_mm_unpackhi_epi8(source, zero)));
            __m128i* const where = reinterpret_cast<__m128i*>(target + column);
            _mm_storeu_si128(where, _mm_adds_epu8(_mm_loadu_si128(where), added));
        }
    }
#endif
    for (; column < count; ++column, u += uStep, v += vStep) {
        BlendPixel<Mode, Tinted>(target[column], sampler.Fetch(u, v), shading);
    }
}

template <class Sampler, TBlend Mode, bool Tinted>
void Raster(const TPlacement& placement, const Sampler& givenSampler, const TShading& givenShading) {
    // Local copies: the loops write through a uint32_t pointer, and the compiler would
    // otherwise reload every factor after each write in case the write changed it.
    const Sampler sampler = givenSampler;
    const TShading shading = givenShading;
    const TPixelBox box = placement.box;
    std::uint32_t* const pixels = canvas.pixels.data();
    const std::int64_t width = canvas.width;
    const std::int64_t columns = box.right - box.left;

    if (placement.AxisAligned()) {
        // Neither rotated nor turned: the covered columns are the same on every row and the
        // source row is fixed along a row, so the spans are worked out once.
        const std::int64_t uLeft = placement.U(box.left, box.top);
        std::int64_t columnFirst = 0, columnEnd = columns;
        NarrowSpan(uLeft, placement.uStepX, placement.uStepXInverse, placement.uLow, placement.uHigh, columnFirst,
                   columnEnd);
        const std::int64_t vTop = placement.V(box.left, box.top);
        std::int64_t rowFirst = 0, rowEnd = box.bottom - box.top;
        NarrowSpan(vTop, placement.vStepY, placement.vStepYInverse, placement.vLow, placement.vHigh, rowFirst, rowEnd);
        if (columnFirst >= columnEnd) return;
        const std::int64_t uStep = placement.uStepX, vStep = placement.vStepY;
        for (std::int64_t row = rowFirst; row < rowEnd; ++row) {
            BlendRow<Sampler, Mode, Tinted>(pixels + (box.top + row) * width + box.left + columnFirst,
                                            columnEnd - columnFirst, uLeft + columnFirst * uStep, vTop + row * vStep,
                                            uStep, 0, sampler, shading);
        }
        return;
    }

    for (std::int64_t y = box.top; y < box.bottom; ++y) {
        const std::int64_t uRow = placement.U(box.left, y), vRow = placement.V(box.left, y);
        std::int64_t first = 0, end = columns;
        NarrowSpan(uRow, placement.uStepX, placement.uStepXInverse, placement.uLow, placement.uHigh, first, end);
        NarrowSpan(vRow, placement.vStepX, placement.vStepXInverse, placement.vLow, placement.vHigh, first, end);
        const std::int64_t uStep = placement.uStepX, vStep = placement.vStepX;
        BlendRow<Sampler, Mode, Tinted>(pixels + y * width + box.left + first, end - first, uRow + first * uStep,
                                        vRow + first * vStep, uStep, vStep, sampler, shading);
    }
}

template <class Sampler, bool Tinted>
void RasterByBlend(const TPlacement& placement, const Sampler& sampler, const TShading& shading) {
    switch (drawState.blend) {
        case TBlend::Masked: Raster<Sampler, TBlend::Masked, Tinted>(placement, sampler, shading); break;
        case TBlend::Solid: Raster<Sampler, TBlend::Solid, Tinted>(placement, sampler, shading); break;
        case TBlend::Alpha: Raster<Sampler, TBlend::Alpha, Tinted>(placement, sampler, shading); break;
        case TBlend::Light: Raster<Sampler, TBlend::Light, Tinted>(placement, sampler, shading); break;
        case TBlend::Shade: Raster<Sampler, TBlend::Shade, Tinted>(placement, sampler, shading); break;
    }
}

template <class Sampler>
void RasterPlaced(const TPlacement& placement, const Sampler& sampler, const TShading& shading) {
    // White leaves colours as they are; skipping the multiply keeps sparks and text cheap.
    if (shading.red == 255 && shading.green == 255 && shading.blue == 255) {
        RasterByBlend<Sampler, false>(placement, sampler, shading);
    } else {
        RasterByBlend<Sampler, true>(placement, sampler, shading);
    }
}

template <TBlend Mode>
void BlendOne(std::uint32_t& target, std::uint32_t source, const TShading& shading) {
    BlendPixel<Mode, true>(target, source, shading);
}

int ClampColour(int value) { return std::clamp(value, 0, 255); }

std::uint32_t PackColour(int red, int green, int blue) {
    return (static_cast<std::uint32_t>(ClampColour(red)) << 16) |
           (static_cast<std::uint32_t>(ClampColour(green)) << 8) | static_cast<std::uint32_t>(ClampColour(blue));
}

}  // namespace

const TTransform& CurrentTransform() {
    if (transformStale) {
        transform = MakeTransform(drawState.rotation, drawState.scaleX, drawState.scaleY);
        transformStale = false;
    }
    return transform;
}

void CreateCanvas(int width, int height) {
    if (width <= 0 || height <= 0) {
        canvas = {};
        return;
    }
    canvas.width = width;
    canvas.height = height;
    canvas.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                         kOpaque | drawState.clearColor);
}

int CanvasWidth() { return canvas.width; }
int CanvasHeight() { return canvas.height; }
std::span<const std::uint32_t> CanvasPixels() { return canvas.pixels; }

std::uint32_t CanvasPixel(int x, int y) {
    if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) return 0;
    return canvas.pixels[static_cast<std::size_t>(y) * canvas.width + x];
}

const TDrawState& DrawState() { return drawState; }

void ResetDrawState() {
    drawState = TDrawState{};
    drawState.defaultImageFlags = IMAGE_MASKED | IMAGE_FILTERED;
    transform = MakeTransform(drawState.rotation, drawState.scaleX, drawState.scaleY);
}

void SetDefaultImageFlags(int flags) { drawState.defaultImageFlags = flags; }

void SetColor(int red, int green, int blue) {
    drawState.red = ClampColour(red);
    drawState.green = ClampColour(green);
    drawState.blue = ClampColour(blue);
}

void SetAlpha(float alpha) { drawState.alpha = alpha; }
void SetBlend(TBlend blend) { drawState.blend = blend; }

void SetRotation(float degrees) { SetTransform(degrees, drawState.scaleX, drawState.scaleY); }
void SetScale(float scaleX, float scaleY) { SetTransform(drawState.rotation, scaleX, scaleY); }

void SetTransform(float degrees, float scaleX, float scaleY) {
    if (degrees == drawState.rotation && scaleX == drawState.scaleX && scaleY == drawState.scaleY) {
        return;  // the game sets the same rotation over and over; keep the trigonometry
    }
    if (!drawingOn) {
        // Nothing is drawn with it: the trigonometry waits until drawing is on again.
        drawState.rotation = degrees;
        drawState.scaleX = scaleX;
        drawState.scaleY = scaleY;
        transformStale = true;
        return;
    }
    // Sparks change only the scale, draw after draw: keep the sine and cosine then.
    transform = degrees == drawState.rotation ? RescaleTransform(transform, degrees, scaleX, scaleY)
                                              : MakeTransform(degrees, scaleX, scaleY);
    drawState.rotation = degrees;
    drawState.scaleX = scaleX;
    drawState.scaleY = scaleY;
}

void SetFont(const TFont* font) { drawState.font = font; }
void SetClearColor(int red, int green, int blue) { drawState.clearColor = PackColour(red, green, blue); }
void SetMaskColor(int red, int green, int blue) { drawState.maskColor = PackColour(red, green, blue); }

bool CanvasDrawing() { return drawingOn; }

void SetCanvasDrawing(bool on) {
    drawingOn = on;
    if (on && transformStale) transform = MakeTransform(drawState.rotation, drawState.scaleX, drawState.scaleY);
    transformStale = false;
}

void ClearCanvas() {
    if (!drawingOn) return;
    std::fill(canvas.pixels.begin(), canvas.pixels.end(), kOpaque | drawState.clearColor);
}

void DrawImage(const TImage& image, float x, float y, int frame) {
    if (!drawingOn) [[unlikely]]
        return;
    if (image.IsEmpty() || frame < 0 || frame >= image.Frames()) return;
    TShading shading;
    if (!PrepareShading(shading)) return;
    const bool smooth = (image.Flags() & IMAGE_FILTERED) != 0;
    const double width = image.Width(), height = image.Height();
    TPlacement placement;
    if (!PlacePicture(x, y, image.HandleX(), image.HandleY(), 0, 0, width, height, smooth ? 0.5 : 0.0, transform,
                      CanvasBox(), placement)) {
        return;
    }
    if (smooth && !placement.PixelExact()) {
        // Smoothing reaches half a pixel past the picture's edge, into its clear border.
        placement.SetRegion(-0.5, -0.5, width + 0.5, height + 0.5);
        RasterPlaced(placement, TSmoothSampler{image.BorderedFramePixels(frame).data(), image.Width() + 2}, shading);
    } else {
        RasterPlaced(placement, TNearestSampler{image.FramePixels(frame).data(), image.Width()}, shading);
    }
}

void DrawText(std::string_view text, float x, float y) {
    const TFont* font = drawState.font;
    if (font == nullptr || font->IsEmpty()) return;
    TShading shading;
    if (!PrepareShading(shading)) return;
    // Each glyph is a small picture whose handle is the text's top-left corner, so rotation
    // and scale turn the whole line about (x, y).
    // A line drawn level and left to right that has run past the canvas's right edge shows
    // nothing more once even the furthest-left-reaching glyph would start beyond it. A name
    // of thousands of characters in a damaged score table then costs as little as a short one.
    const double rightward = transform.sine == 0 ? transform.cosine * transform.scaleX : 0;
    const double rightEdge = static_cast<double>(canvas.width) + 1;  // a pixel to spare for rounding
    double pen = 0;
    for (const char character : text) {
        if (rightward > 0 && x + rightward * pen >= rightEdge && font->AdvancesForward() &&
            x + rightward * (pen + font->LeftmostReach()) >= rightEdge) {
            break;
        }
        const TGlyph& glyph = font->Glyph(static_cast<unsigned char>(character));
        TPlacement placement;
        if (glyph.width > 0 && glyph.height > 0 &&
            PlacePicture(x, y, -(pen + glyph.left), -glyph.top, 0, 0, glyph.width, glyph.height, 0.0, transform,
                         CanvasBox(), placement)) {
            RasterPlaced(placement, TCoverageSampler{glyph.coverage.data(), glyph.width}, shading);
        }
        pen += glyph.advance;
    }
}

int TextWidth(std::string_view text) {
    const TFont* font = drawState.font;
    if (font == nullptr || font->IsEmpty()) return 0;
    int width = 0;
    for (const char character : text) width += font->Glyph(static_cast<unsigned char>(character)).advance;
    return width;
}

int DrawCentredText(std::string_view text, int y) {
    const int x = CanvasWidth() / 2 - TextWidth(text) / 2;
    DrawText(text, static_cast<float>(x), static_cast<float>(y));
    return x;
}

void DrawRect(float x, float y, float width, float height) {
    TShading shading;
    if (!PrepareShading(shading)) return;
    // The rectangle's own corner is its handle; a negative size reaches left or up.
    const double lowU = std::min(0.0, static_cast<double>(width));
    const double highU = std::max(0.0, static_cast<double>(width));
    const double lowV = std::min(0.0, static_cast<double>(height));
    const double highV = std::max(0.0, static_cast<double>(height));
    TPlacement placement;
    if (!PlacePicture(x, y, 0, 0, lowU, lowV, highU, highV, 0.0, transform, CanvasBox(), placement)) {
        return;
    }
    RasterPlaced(placement, TSolidSampler{}, shading);
}

void Plot(float x, float y) {
    TShading shading;
    if (!PrepareShading(shading)) return;
    if (!(x >= 0 && y >= 0 && x < canvas.width && y < canvas.height)) return;  // also NaN
    std::uint32_t& target =
        canvas.pixels[static_cast<std::size_t>(std::floor(y)) * canvas.width + static_cast<std::size_t>(std::floor(x))];
    switch (drawState.blend) {
        case TBlend::Masked: BlendOne<TBlend::Masked>(target, 0xFFFFFFFFu, shading); break;
        case TBlend::Solid: BlendOne<TBlend::Solid>(target, 0xFFFFFFFFu, shading); break;
        case TBlend::Alpha: BlendOne<TBlend::Alpha>(target, 0xFFFFFFFFu, shading); break;
        case TBlend::Light: BlendOne<TBlend::Light>(target, 0xFFFFFFFFu, shading); break;
        case TBlend::Shade: BlendOne<TBlend::Shade>(target, 0xFFFFFFFFu, shading); break;
    }
}

TPixmap GrabPixmap(int x, int y, int width, int height) {
    TPixmap pixmap;
    // Anything bigger than a few screens is a mistake, not a screenshot.
    constexpr long long kLargestGrab = 1LL << 26;
    if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > kLargestGrab) return pixmap;
    pixmap.width = width;
    pixmap.height = height;
    pixmap.pixels.assign(static_cast<std::size_t>(width) * height, kOpaque);
    for (int row = 0; row < height; ++row) {
        const long long sourceY = static_cast<long long>(y) + row;
        if (sourceY < 0 || sourceY >= canvas.height) continue;
        const long long first = std::max(0LL, -static_cast<long long>(x));
        const long long end = std::min<long long>(width, static_cast<long long>(canvas.width) - x);
        if (first >= end) continue;
        const std::uint32_t* source =
            canvas.pixels.data() + sourceY * canvas.width + (static_cast<long long>(x) + first);
        std::copy(source, source + (end - first), pixmap.pixels.data() + static_cast<long long>(row) * width + first);
    }
    return pixmap;
}
