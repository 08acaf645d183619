// Pictures: decoding PNG resources, the mask colour, strips cut into cells, and the pixel
// overlap test that decides every collision in the play field.
#include "platform/image.h"

#include "platform/canvas.h"
#include "platform/internal/placement.h"
#include "platform/resources.h"

#include <png.h>

#include <algorithm>
#include <cmath>

namespace {

// Pictures bigger than this are damaged files, not game art; refusing them keeps a bad
// header from asking for gigabytes.
constexpr int kLargestSide = 16384;
constexpr long long kLargestArea = 1LL << 26;

// Owns a png_image for the simplified reader, freeing libpng's state on every path.
struct TPngReader {
    png_image image{};
    TPngReader() { image.version = PNG_IMAGE_VERSION; }
    ~TPngReader() { png_image_free(&image); }
    TPngReader(const TPngReader&) = delete;
    TPngReader& operator=(const TPngReader&) = delete;
};

// The overlap test reaches this far from the origin at most; pictures placed further away
// never collide (the play field is 800 × 600).
constexpr std::int64_t kCollisionReach = std::int64_t{1} << 21;

}  // namespace

std::uint32_t TImage::Pixel(int frame, int x, int y) const {
    if (frame < 0 || frame >= frames_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return pixels_[(static_cast<std::size_t>(frame) * height_ + y) * width_ + x];
}

std::span<const std::uint32_t> TImage::FramePixels(int frame) const {
    if (frame < 0 || frame >= frames_) return {};
    const std::size_t size = static_cast<std::size_t>(width_) * height_;
    return std::span<const std::uint32_t>(pixels_).subspan(frame * size, size);
}

std::span<const std::uint32_t> TImage::BorderedFramePixels(int frame) const {
    if (frame < 0 || frame >= frames_ || bordered_.empty()) return {};
    const std::size_t size = static_cast<std::size_t>(width_ + 2) * (height_ + 2);
    return std::span<const std::uint32_t>(bordered_).subspan(frame * size, size);
}

bool TImage::IsSolid(int x, int y) const {
    if (frames_ == 0 || x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    return solid_[static_cast<std::size_t>(y) * width_ + x] != 0;
}

TImage MakeImage(int width, int height, int frames, std::vector<std::uint32_t> pixels, int flags, bool hasOwnAlpha) {
    TImage image;
    if (width <= 0 || height <= 0 || frames <= 0 || width > kLargestSide || height > kLargestSide ||
        static_cast<long long>(width) * height * frames > kLargestArea ||
        pixels.size() != static_cast<std::size_t>(width) * height * frames) {
        return image;
    }
    if ((flags & IMAGE_MASKED) != 0 && !hasOwnAlpha) {
        // Exactly the mask colour turns clear (and black, so smoothing fades edges to
        // nothing); every other pixel is fully opaque, whatever alpha it was handed with.
        const std::uint32_t mask = DrawState().maskColor & 0xFFFFFF;
        for (std::uint32_t& pixel : pixels) {
            pixel = (pixel & 0xFFFFFF) == mask ? 0 : (pixel | 0xFF000000u);
        }
    }
    image.width_ = width;
    image.height_ = height;
    image.frames_ = frames;
    image.flags_ = flags;
    image.pixels_ = std::move(pixels);

    const std::size_t cell = static_cast<std::size_t>(width) * height;
    image.solid_.resize(cell);
    for (std::size_t index = 0; index < cell; ++index) {
        image.solid_[index] = (image.pixels_[index] >> 24) >= 128 ? 1 : 0;
    }

    if ((flags & IMAGE_FILTERED) != 0) {
        const std::size_t borderedWidth = static_cast<std::size_t>(width) + 2;
        const std::size_t borderedCell = borderedWidth * (height + 2);
        image.bordered_.assign(borderedCell * frames, 0);
        for (int frame = 0; frame < frames; ++frame) {
            for (int row = 0; row < height; ++row) {
                const std::uint32_t* source =
                    image.pixels_.data() + frame * cell + static_cast<std::size_t>(row) * width;
                std::uint32_t* target = image.bordered_.data() + frame * borderedCell + (row + 1) * borderedWidth + 1;
                std::copy(source, source + width, target);
            }
        }
    }
    return image;
}

bool DecodePng(std::span<const std::uint8_t> bytes, int& width, int& height, std::vector<std::uint32_t>& pixels,
               bool& hasAlpha) {
    if (bytes.empty()) return false;
    TPngReader reader;
    if (!png_image_begin_read_from_memory(&reader.image, bytes.data(), bytes.size())) return false;
    if (reader.image.width == 0 || reader.image.height == 0 || reader.image.width > kLargestSide ||
        reader.image.height > kLargestSide ||
        static_cast<long long>(reader.image.width) * reader.image.height > kLargestArea) {
        return false;
    }
    // libpng sets the alpha flag for an alpha channel and for a tRNS chunk alike.
    const bool fileHasAlpha = (reader.image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // BGRA bytes are 0xAARRGGBB words on the little-endian machines the game runs on.
    reader.image.format = PNG_FORMAT_BGRA;
    std::vector<std::uint32_t> decoded(static_cast<std::size_t>(reader.image.width) * reader.image.height);
    if (!png_image_finish_read(&reader.image, nullptr, decoded.data(), 0, nullptr)) return false;
    width = static_cast<int>(reader.image.width);
    height = static_cast<int>(reader.image.height);
    hasAlpha = fileHasAlpha;
    pixels = std::move(decoded);
    return true;
}

TImage LoadImage(std::string_view location) { return LoadImage(location, DrawState().defaultImageFlags); }

TImage LoadImage(std::string_view location, int flags) {
    int width = 0, height = 0;
    bool hasAlpha = false;
    std::vector<std::uint32_t> pixels;
    if (!DecodePng(FindResource(location), width, height, pixels, hasAlpha)) return {};
    return MakeImage(width, height, 1, std::move(pixels), flags, hasAlpha);
}

TImage LoadAnimImage(std::string_view location, int cellWidth, int cellHeight, int first, int count) {
    return LoadAnimImage(location, cellWidth, cellHeight, first, count, DrawState().defaultImageFlags);
}

TImage LoadAnimImage(std::string_view location, int cellWidth, int cellHeight, int first, int count, int flags) {
    int width = 0, height = 0;
    bool hasAlpha = false;
    std::vector<std::uint32_t> pixels;
    if (cellWidth <= 0 || cellHeight <= 0 || first < 0 || count <= 0) return {};
    if (!DecodePng(FindResource(location), width, height, pixels, hasAlpha)) return {};
    const int across = width / cellWidth, down = height / cellHeight;
    if (static_cast<long long>(first) + count > static_cast<long long>(across) * down) return {};

    std::vector<std::uint32_t> cells(static_cast<std::size_t>(cellWidth) * cellHeight * count);
    std::uint32_t* target = cells.data();
    for (int cell = first; cell < first + count; ++cell) {
        const int left = (cell % across) * cellWidth, top = (cell / across) * cellHeight;
        for (int row = 0; row < cellHeight; ++row) {
            const std::uint32_t* source = pixels.data() + static_cast<std::size_t>(top + row) * width + left;
            target = std::copy(source, source + cellWidth, target);
        }
    }
    return MakeImage(cellWidth, cellHeight, count, std::move(cells), flags, hasAlpha);
}

namespace {

// How far a picture reaches from its handle at this scale, whatever the rotation.
double Reach(const TImage& image, const TTransform& transform) {
    const double across = std::max(std::fabs(image.HandleX()), std::fabs(image.Width() - image.HandleX()));
    const double down = std::max(std::fabs(image.HandleY()), std::fabs(image.Height() - image.HandleY()));
    // (A square root, not hypot: it rounds exactly everywhere, and the overlap test is a rule.)
    const double x = across * std::fabs(transform.scaleX), y = down * std::fabs(transform.scaleY);
    return std::sqrt(x * x + y * y);
}

}  // namespace

bool ImagesCollide(const TImage& a, int ax, int ay, const TImage& b, int bx, int by) {
    const TDrawState& state = DrawState();
    return ImagesCollide(a, ax, ay, b, bx, by, {state.rotation, state.scaleX, state.scaleY});
}

bool ImagesCollide(const TImage& a, int ax, int ay, const TImage& b, int bx, int by, const TTurnAndScale& pose) {
    if (a.IsEmpty() || b.IsEmpty()) return false;
    // A frame tests many pairs under one pose (an asteroid against everything near it), so
    // the last pose's transform is kept rather than worked out again for each pair.
    static TTurnAndScale lastPose{};
    static TTransform lastTransform = MakeTransform(0, 1, 1);
    if (pose.degrees != lastPose.degrees || pose.scaleX != lastPose.scaleX || pose.scaleY != lastPose.scaleY) {
        lastPose = pose;
        lastTransform = MakeTransform(pose.degrees, pose.scaleX, pose.scaleY);
    }
    const TTransform& transform = lastTransform;
    if (!transform.usable) return false;
    // Most pairs tested each frame are far apart: two circles settle those before any
    // placement is worked out (a pixel of slack for the rounding of pixel centres).
    const double apartX = static_cast<double>(ax) - bx, apartY = static_cast<double>(ay) - by;
    const double together = Reach(a, transform) + Reach(b, transform) + 2;
    if (apartX * apartX + apartY * apartY > together * together) return false;
    const TPixelBox reach{-kCollisionReach, -kCollisionReach, kCollisionReach, kCollisionReach};
    // Placed exactly as DrawImage places an unfiltered picture, so the test sees what the
    // player sees (smoothing changes edges by a fraction of a pixel; the game ignores that).
    TPlacement placeA, placeB;
    if (!PlacePicture(ax, ay, a.HandleX(), a.HandleY(), 0, 0, a.Width(), a.Height(), 0.0, transform, reach, placeA) ||
        !PlacePicture(bx, by, b.HandleX(), b.HandleY(), 0, 0, b.Width(), b.Height(), 0.0, transform, reach, placeB)) {
        return false;
    }
    const TPixelBox both{std::max(placeA.box.left, placeB.box.left), std::max(placeA.box.top, placeB.box.top),
                         std::min(placeA.box.right, placeB.box.right), std::min(placeA.box.bottom, placeB.box.bottom)};
    if (both.IsEmpty()) return false;

    const std::uint8_t* const solidA = a.SolidMask().data();
    const std::uint8_t* const solidB = b.SolidMask().data();
    const std::int64_t strideA = a.Width(), strideB = b.Width();
    const std::int64_t columns = both.right - both.left;
    for (std::int64_t y = both.top; y < both.bottom; ++y) {
        const std::int64_t uA = placeA.U(both.left, y), vA = placeA.V(both.left, y);
        const std::int64_t uB = placeB.U(both.left, y), vB = placeB.V(both.left, y);
        std::int64_t first = 0, end = columns;
        NarrowSpan(uA, placeA.uStepX, placeA.uStepXInverse, placeA.uLow, placeA.uHigh, first, end);
        NarrowSpan(vA, placeA.vStepX, placeA.vStepXInverse, placeA.vLow, placeA.vHigh, first, end);
        NarrowSpan(uB, placeB.uStepX, placeB.uStepXInverse, placeB.uLow, placeB.uHigh, first, end);
        NarrowSpan(vB, placeB.vStepX, placeB.vStepXInverse, placeB.vLow, placeB.vHigh, first, end);
        std::int64_t pointUA = uA + first * placeA.uStepX, pointVA = vA + first * placeA.vStepX;
        std::int64_t pointUB = uB + first * placeB.uStepX, pointVB = vB + first * placeB.vStepX;
        for (std::int64_t column = first; column < end; ++column) {
            if (solidA[(pointVA >> kFixedShift) * strideA + (pointUA >> kFixedShift)] &
                solidB[(pointVB >> kFixedShift) * strideB + (pointUB >> kFixedShift)]) {
                return true;
            }
            pointUA += placeA.uStepX;
            pointVA += placeA.vStepX;
            pointUB += placeB.uStepX;
            pointVB += placeB.vStepX;
        }
    }
    return false;
}
