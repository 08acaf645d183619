// The software canvas and the program-wide drawing state: pictures, text, rectangles and
// single pixels, each placed through the shared inverse mapping and blended by the rules of
// the current blend mode. Clipping is done once per draw; the inner loops only step.
//
// Pictures go by the fastest raster path this machine has (platform/raster_paths.cpp);
// what no fast path takes, and everything when a test asks for the reference, is drawn here
// pixel by pixel by the rules of platform/internal/raster.h.
#include "platform/canvas.h"

#include "platform/font.h"
#include "platform/image.h"
#include "platform/internal/placement.h"
#include "platform/internal/raster.h"

#include <algorithm>
#include <cmath>

namespace {

struct TCanvas {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
};

TCanvas canvas;
bool drawingOn = true;        // see SetCanvasDrawing
bool transformStale = false;  // the rotation or scale changed while drawing was off
// At program start the state is what opening the display gives, except that pictures get
// no flags: the one picture loaded before the display opens (the spark) is neither masked
// nor smoothed.
TDrawState drawState;
TTransform transform;

TPixelBox CanvasBox() { return {0, 0, canvas.width, canvas.height}; }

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

// One row of a picture, pixel by pixel: `count` pixels from `target` on, the source
// stepping by (uStep, vStep) from (u, v).
template <class Sampler, TBlend Mode, bool Tinted>
[[gnu::always_inline]] inline void BlendRow(std::uint32_t* target, std::int64_t count, std::int64_t u, std::int64_t v,
                                            std::int64_t uStep, std::int64_t vStep, const Sampler& sampler,
                                            const TShading& shading) {
    for (std::int64_t column = 0; column < count; ++column, u += uStep, v += vStep) {
        BlendPixel<Mode, Tinted>(target[column], sampler.Fetch(u, v), shading);
    }
}

// The reference: every picture, glyph and rectangle can be drawn this way, and the faster
// paths are held to give exactly what it gives.
template <class Sampler, TBlend Mode, bool Tinted>
void Raster(const TPlacement& placement, const Sampler& givenSampler, const TShading& givenShading) {
    // Local copies: the loops write through a uint32_t pointer, and the compiler would
    // otherwise reload every factor after each write in case the write changed it.
    const Sampler sampler = givenSampler;
    const TShading shading = givenShading;
    const TPixelBox box = placement.box;
    std::uint32_t* const pixels = canvas.pixels.data();
    const std::int64_t width = canvas.width;

    if (placement.AxisAligned()) {
        // Neither rotated nor turned: the spans are worked out once.
        const TAxisAlignedCover cover = CoverAxisAligned(placement);
        if (cover.IsEmpty()) return;
        const std::int64_t uStep = placement.uStepX, vStep = placement.vStepY;
        for (std::int64_t row = cover.rowFirst; row < cover.rowEnd; ++row) {
            BlendRow<Sampler, Mode, Tinted>(
                pixels + (box.top + row) * width + box.left + cover.columnFirst, cover.columnEnd - cover.columnFirst,
                cover.uLeft + cover.columnFirst * uStep, cover.vTop + row * vStep, uStep, 0, sampler, shading);
        }
        return;
    }

    for (std::int64_t y = box.top; y < box.bottom; ++y) {
        const TRowCover row = CoverRow(placement, y);
        BlendRow<Sampler, Mode, Tinted>(pixels + y * width + box.left + row.first, row.end - row.first, row.u, row.v,
                                        placement.uStepX, placement.vStepX, sampler, shading);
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
    TRasterJob job;
    job.placement = &placement;
    job.canvas = canvas.pixels.data();
    job.canvasWidth = canvas.width;
    job.shading = shading;
    job.blend = drawState.blend;
    job.tinted = !(shading.red == 255 && shading.green == 255 && shading.blue == 255);
    if (smooth && !placement.PixelExact()) {
        // Smoothing reaches half a pixel past the picture's edge, into its clear border.
        placement.SetRegion(-0.5, -0.5, width + 0.5, height + 0.5);
        job.picture = image.BorderedFramePixels(frame).data();
        job.pictureStride = image.Width() + 2;
        if (DrawSmoothFast(job)) return;
        RasterPlaced(placement, TSmoothSampler{job.picture, job.pictureStride}, shading);
    } else {
        job.picture = image.FramePixels(frame).data();
        job.pictureStride = image.Width();
        if (placement.AxisAligned() && DrawNearestAxisAlignedFast(job)) return;
        RasterPlaced(placement, TNearestSampler{job.picture, job.pictureStride}, shading);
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
