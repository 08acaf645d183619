// Pictures: PNG decoding, image flags, handles, strips cut into cells, and the pixel
// overlap test that decides every collision.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// Image flags, as the drawing state's default flags and per picture.
enum TImageFlags : int {
    IMAGE_NONE = 0,
    IMAGE_MASKED = 1,    // pixels of the mask colour become transparent
    IMAGE_FILTERED = 2,  // smoothed (bilinear) when drawn rotated, scaled or off the pixel grid
};

// A decoded picture: one or more equal cells (frames), straight (not premultiplied) colour.
class TImage {
public:
    bool IsEmpty() const { return frames_ == 0; }
    int Width() const { return width_; }    // of one cell
    int Height() const { return height_; }  // of one cell
    int Frames() const { return frames_; }
    int Flags() const { return flags_; }
    float HandleX() const { return handleX_; }
    float HandleY() const { return handleY_; }

    // Pixel (x, y) of frame n as 0xAARRGGBB; the mask has been applied already.
    std::uint32_t Pixel(int frame, int x, int y) const;
    // All pixels of frame n, rows top to bottom.
    std::span<const std::uint32_t> FramePixels(int frame) const;
    // Whether pixel (x, y) of frame 0 is solid for the overlap test (alpha >= 128).
    bool IsSolid(int x, int y) const;
    // Frame 0's solid pixels, 1 or 0, rows top to bottom (what the overlap test reads).
    std::span<const std::uint8_t> SolidMask() const { return solid_; }
    // Frame n inside a one-pixel transparent border, (width + 2) × (height + 2); only for
    // filtered pictures (empty otherwise), so that smoothing never reads outside the cell.
    std::span<const std::uint32_t> BorderedFramePixels(int frame) const;

    void SetHandle(float x, float y) {
        handleX_ = x;
        handleY_ = y;
    }
    // Handle at (width / 2, height / 2), as reals.
    void MidHandle() { SetHandle(width_ / 2.0f, height_ / 2.0f); }

private:
    friend TImage MakeImage(int, int, int, std::vector<std::uint32_t>, int, bool);
    int width_ = 0, height_ = 0, frames_ = 0, flags_ = 0;
    float handleX_ = 0, handleY_ = 0;
    std::vector<std::uint32_t> pixels_;    // one block of width × height per frame
    std::vector<std::uint32_t> bordered_;  // filtered pictures: frames with a clear border
    std::vector<std::uint8_t> solid_;      // frame 0: 1 where alpha >= 128
};

// Builds an image from cells already cut: `pixels` holds `frames` blocks of width × height
// pixels (0xAARRGGBB). The mask is applied here when `flags` has IMAGE_MASKED and the
// pixels came from a picture without alpha of its own (`hasOwnAlpha` false; the caller
// passes them with alpha 255). A picture with alpha of its own keeps it. Sizes that do not
// match give an empty image.
TImage MakeImage(int width, int height, int frames, std::vector<std::uint32_t> pixels, int flags,
                 bool hasOwnAlpha = false);

// Loads a PNG from a resource location ("incbin::res/ship.png") with the drawing state's
// default flags. A picture without alpha of its own is masked by the mask colour when the
// flags say masked: pixels of exactly that colour get alpha 0, the others alpha 255.
// Anything that fails gives an empty image.
TImage LoadImage(std::string_view location);
TImage LoadImage(std::string_view location, int flags);

// Loads a strip and cuts it into `count` cells of cellWidth × cellHeight, left to right and
// top to bottom, starting at cell `first`, with the drawing state's default flags or the
// flags given. Empty when the picture is too small.
TImage LoadAnimImage(std::string_view location, int cellWidth, int cellHeight, int first, int count);
TImage LoadAnimImage(std::string_view location, int cellWidth, int cellHeight, int first, int count, int flags);

// Decodes PNG bytes into 0xAARRGGBB pixels; false on anything malformed.
// `hasAlpha` tells whether the file carried alpha of its own (colour type with alpha, or tRNS).
bool DecodePng(std::span<const std::uint8_t> bytes, int& width, int& height, std::vector<std::uint32_t>& pixels,
               bool& hasAlpha);

// A rotation and scale about a picture's handle, as the drawing state holds them.
struct TTurnAndScale {
    float degrees = 0;
    float scaleX = 1;
    float scaleY = 1;
};

// The pixel overlap test: frame 0 of A with its handle on (ax, ay) and frame 0 of B with its
// handle on (bx, by), both turned and scaled by `pose` about their handles. True when some
// screen pixel is covered by a solid pixel of each. It places the pictures exactly as
// DrawImage places an unfiltered picture (nearest sampling) under the same rotation and
// scale, so what collides is what is seen; smoothing only softens edges by a fraction of a
// pixel.
bool ImagesCollide(const TImage& a, int ax, int ay, const TImage& b, int bx, int by, const TTurnAndScale& pose);
// The same under the drawing state's current rotation and scale.
bool ImagesCollide(const TImage& a, int ax, int ay, const TImage& b, int bx, int by);
