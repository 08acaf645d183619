// The software canvas: the 800 × 600 back buffer and the one program-wide drawing state
// that every drawing operation uses. The state persists from call to call and from frame to
// frame; clearing the canvas does not reset it; opening the display does.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

class TImage;
class TFont;

enum class TBlend { Masked, Solid, Alpha, Light, Shade };

// The drawing state.
struct TDrawState {
    int red = 255, green = 255, blue = 255;
    float alpha = 1.0f;
    TBlend blend = TBlend::Masked;
    float rotation = 0.0f;  // degrees, clockwise on screen
    float scaleX = 1.0f, scaleY = 1.0f;
    const TFont* font = nullptr;   // nullptr: the built-in font (draws nothing in this game)
    std::uint32_t clearColor = 0;  // 0xRRGGBB
    std::uint32_t maskColor = 0;   // 0xRRGGBB
    int defaultImageFlags = 0;     // flags for images loaded from now on
};

// A rectangle of pixels grabbed from the canvas (0xAARRGGBB, alpha 255).
struct TPixmap {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
};

// Creates (or re-creates) the back buffer at width × height, filled with the clear colour.
void CreateCanvas(int width, int height);
int CanvasWidth();
int CanvasHeight();
// The back buffer, rows top to bottom, 0xAARRGGBB with alpha 255.
std::span<const std::uint32_t> CanvasPixels();
std::uint32_t CanvasPixel(int x, int y);  // 0 outside the canvas

// The state, for the few places that must read it (the overlap test, tests).
const TDrawState& DrawState();
// Back to what opening the display gives: white, alpha 1, masked, rotation 0, scale 1,
// built-in font, clear and mask colour black, default image flags masked | filtered.
void ResetDrawState();
// Before the display exists images get no flags; this sets the flags alone.
void SetDefaultImageFlags(int flags);

void SetColor(int red, int green, int blue);
void SetAlpha(float alpha);
void SetBlend(TBlend blend);
void SetRotation(float degrees);
void SetScale(float scaleX, float scaleY);
void SetTransform(float degrees, float scaleX, float scaleY);  // rotation and scale together
void SetFont(const TFont* font);
void SetClearColor(int red, int green, int blue);
void SetMaskColor(int red, int green, int blue);

// With drawing off, nothing changes a pixel: the draw calls and the clear return at once,
// while the draw state still follows every setting. A game re-simulated without anyone
// watching runs so, many times faster than real time.
void SetCanvasDrawing(bool on);
bool CanvasDrawing();

// Fills the canvas with the clear colour.
void ClearCanvas();

// Frame n of a picture with its handle at (x, y), rotated and scaled about the handle,
// colour multiplied by the current colour, blended by the current mode. Clipped to the canvas.
void DrawImage(const TImage& image, float x, float y, int frame = 0);

// Text in the current font with the top-left of its first character at (x, y).
void DrawText(std::string_view text, float x, float y);
// Width in pixels of `text` in the current font (0 with no font).
int TextWidth(std::string_view text);
// `text` centred across the canvas with its top at y; returns the x used.
int DrawCentredText(std::string_view text, int y);

// A filled rectangle in the current colour, alpha and blend (rotation and scale apply).
void DrawRect(float x, float y, float width, float height);

// One pixel at (floor x, floor y) in the current colour, alpha and blend (the pixel whose
// square holds the point; rotation and scale do not apply).
void Plot(float x, float y);

// Copies a rectangle of the canvas; parts outside the canvas come out black.
TPixmap GrabPixmap(int x, int y, int width, int height);

// The raster path that draws pictures: "avx2", "sse2", "wasm128" (the processor's vector
// instructions, the best this build and processor have) or "reference" (pixel by pixel).
// Every path draws the same pixels. Benchmarks and checks name one to measure it; false,
// and nothing changes, when this build or processor lacks it.
const char* CanvasRasterPath();
bool UseCanvasRasterPath(std::string_view name);
