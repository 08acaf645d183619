// The canvas's raster paths against the reference: every picture drawn by each path this
// machine has (SSE2, AVX2) must give the very pixels the plain per-pixel drawing gives, over a
// table of rotations (exact quarter turns and odd angles), scales, sub-pixel positions,
// clipping at every edge, every blend, colour and alpha. And the shorter placement of
// unrotated pictures, which the overlap test shares, must place them to the bit as the full
// sums do.
#include "picture_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/internal/placement.h"
#include "platform/internal/raster.h"

namespace {

using namespace test_pictures;

constexpr int kCanvasWidth = 120, kCanvasHeight = 90;

const char* PathName(TRasterPath path) {
    switch (path) {
        case TRasterPath::Reference: return "reference";
        case TRasterPath::Sse2: return "SSE2";
        case TRasterPath::Avx2: return "AVX2";
        case TRasterPath::Wasm128: return "WebAssembly SIMD";
    }
    return "?";
}

// The paths other than the reference that this build and processor have.
std::vector<TRasterPath> FastPaths() {
    std::vector<TRasterPath> paths;
    for (const TRasterPath path : {TRasterPath::Sse2, TRasterPath::Avx2, TRasterPath::Wasm128}) {
        if (RasterPathAvailable(path)) paths.push_back(path);
    }
    return paths;
}

// Puts the best path back whatever a test forced.
struct TBestPathAfterwards {
    ~TBestPathAfterwards() { UseBestRasterPath(); }
};

// Pixels with every channel and alpha varied, the same every run.
std::vector<std::uint32_t> Noise(int count, std::uint32_t seed, bool clearSome) {
    std::mt19937 random(seed);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(count));
    for (std::uint32_t& pixel : pixels) {
        pixel = random();
        const std::uint32_t kind = random() % 4;
        if (clearSome && kind == 0) pixel &= 0x00FFFFFF;  // clear
        if (kind == 1) pixel |= 0xFF000000;               // opaque
    }
    return pixels;
}

// The pictures drawn: smoothed and not, alpha of their own and masked, several sizes and
// handles, one of two frames.
struct TPictures {
    TImage smoothAlpha, nearestAlpha, smoothMasked, spark;
    TPictures() {
        const std::vector<std::uint32_t> pixels = Noise(29 * 19, 1, true);
        smoothAlpha = MakeImage(29, 19, 1, pixels, IMAGE_MASKED | IMAGE_FILTERED, true);
        smoothAlpha.MidHandle();
        nearestAlpha = MakeImage(29, 19, 1, pixels, IMAGE_NONE, true);
        nearestAlpha.SetHandle(3.5f, 17.25f);
        // Two frames of a picture without alpha, black being clear, as the rocks are made.
        std::vector<std::uint32_t> rock = Noise(2 * 23 * 21, 2, false);
        for (std::size_t index = 0; index < rock.size(); index += 3) rock[index] = 0xFF000000;
        smoothMasked = MakeImage(23, 21, 2, rock, IMAGE_MASKED | IMAGE_FILTERED);
        smoothMasked.MidHandle();
        // A round glow drawn from its corner, as the spark is.
        std::vector<std::uint32_t> glow(16 * 16);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const double fall = std::max(0.0, 1.0 - std::hypot(x - 7.5, y - 7.5) / 8.0);
                const auto level = static_cast<std::uint32_t>(std::lround(255 * fall));
                glow[y * 16 + x] = 0xFF000000u | level * 0x010101u;
            }
        }
        spark = MakeImage(16, 16, 1, glow, IMAGE_NONE, true);
    }
};

struct TPose {
    float degrees, scaleX, scaleY, x, y;
};

struct TStyle {
    TBlend blend;
    int red, green, blue;
    float alpha;
};

// Every pose of the table: turns × scales × positions.
std::vector<TPose> Poses() {
    const float turns[] = {0, 90, 180, 270, -90, 720, 0.5f, 17, 45, 133.3f, 200, 311.7f, 359.9f};
    const float scales[][2] = {{1, 1},       {0.5f, 0.5f}, {0.1f, 0.1f}, {0.067f, 0.067f}, {2.3f, 2.3f},
                               {1.6f, 0.7f}, {-1, 1},      {1, -1},      {-1.3f, -0.6f},   {9, 9}};
    // Whole, half and odd sub-pixel positions, and past each edge and corner of the canvas.
    const float places[][2] = {{60, 45},     {60.5f, 45.5f}, {60.25f, 44.75f}, {59.999f, 45.001f}, {-7.3f, 45},
                               {113.6f, 45}, {60, -9.5f},    {60, 97.2f},      {-4, -6},           {118, 88}};
    std::vector<TPose> poses;
    for (const float degrees : turns) {
        for (const auto& scale : scales) {
            for (const auto& place : places) poses.push_back({degrees, scale[0], scale[1], place[0], place[1]});
        }
    }
    return poses;
}

std::vector<TStyle> Styles() {
    const TBlend blends[] = {TBlend::Masked, TBlend::Solid, TBlend::Alpha, TBlend::Light, TBlend::Shade};
    const int colours[][3] = {{255, 255, 255}, {200, 100, 50}, {0, 255, 7}};
    const float alphas[] = {1, 0.5f, 0.27f, 0.73f, 1.5f};
    std::vector<TStyle> styles;
    for (const TBlend blend : blends) {
        for (const auto& colour : colours) {
            for (const float alpha : alphas) styles.push_back({blend, colour[0], colour[1], colour[2], alpha});
        }
    }
    return styles;
}

// Sets the canvas to `pixels` exactly (a solid, unturned, pixel-exact draw by the reference).
void PutCanvas(const std::vector<std::uint32_t>& pixels) {
    ForceRasterPath(TRasterPath::Reference);
    ResetDrawState();
    SetBlend(TBlend::Solid);
    DrawImage(MakeImage(kCanvasWidth, kCanvasHeight, 1, pixels, IMAGE_NONE, true), 0, 0);
}

std::vector<std::uint32_t> Canvas() { return {CanvasPixels().begin(), CanvasPixels().end()}; }

void Draw(const TImage& picture, int frame, const TPose& pose, const TStyle& style) {
    ResetDrawState();
    SetTransform(pose.degrees, pose.scaleX, pose.scaleY);
    SetBlend(style.blend);
    SetColor(style.red, style.green, style.blue);
    SetAlpha(style.alpha);
    DrawImage(picture, pose.x, pose.y, frame);
}

TEST(RasterPaths, EveryPathDrawsThePixelsOfTheReference) {
    const TBestPathAfterwards restore;
    const std::vector<TRasterPath> paths = FastPaths();
    if (paths.empty()) GTEST_SKIP() << "this build has no raster path but the reference";
    ResetDrawState();
    CreateCanvas(kCanvasWidth, kCanvasHeight);
    const TPictures pictures;
    const struct {
        const char* name;
        const TImage* image;
        int frame;
    } drawn[] = {{"smoothed, own alpha", &pictures.smoothAlpha, 0},
                 {"nearest, own alpha", &pictures.nearestAlpha, 0},
                 {"smoothed, masked, frame 1", &pictures.smoothMasked, 1},
                 {"spark-like glow", &pictures.spark, 0}};
    const std::vector<TPose> poses = Poses();
    const std::vector<TStyle> styles = Styles();

    // Each case starts from what the reference left, on a background where every blend
    // shows: each path draws the case onto the same pixels and must leave what it left.
    std::vector<std::uint32_t> before = Noise(kCanvasWidth * kCanvasHeight, 3, false);
    for (std::uint32_t& pixel : before) pixel |= 0xFF000000;
    int cases = 0, failures = 0;
    std::size_t styleIndex = 0;
    for (const TPose& pose : poses) {
        for (const auto& picture : drawn) {
            const TStyle& style = styles[styleIndex++ % styles.size()];
            PutCanvas(before);
            ForceRasterPath(TRasterPath::Reference);
            Draw(*picture.image, picture.frame, pose, style);
            const std::vector<std::uint32_t> expected = Canvas();
            for (const TRasterPath path : paths) {
                PutCanvas(before);
                ASSERT_TRUE(ForceRasterPath(path));
                Draw(*picture.image, picture.frame, pose, style);
                const std::vector<std::uint32_t> seen = Canvas();
                ++cases;
                if (seen == expected) continue;
                int differing = 0, at = -1;
                for (std::size_t index = 0; index < seen.size(); ++index) {
                    if (seen[index] == expected[index]) continue;
                    if (differing++ == 0) at = static_cast<int>(index);
                }
                ADD_FAILURE() << PathName(path) << ", " << picture.name << ": turned " << pose.degrees << ", scaled "
                              << pose.scaleX << " × " << pose.scaleY << ", at " << pose.x << ", " << pose.y
                              << "; blend " << static_cast<int>(style.blend) << ", colour " << style.red << " "
                              << style.green << " " << style.blue << ", alpha " << style.alpha << ": " << differing
                              << " pixels differ, the first at (" << at % kCanvasWidth << ", " << at / kCanvasWidth
                              << "), " << std::hex << seen[at] << " where the reference gives " << expected[at]
                              << std::dec;
                ASSERT_LT(++failures, 10) << "and more";
            }
            before = expected;
        }
    }
    EXPECT_EQ(cases, static_cast<int>(poses.size() * std::size(drawn) * paths.size()));
}

TEST(RasterPaths, ATestCanForceEachPathTheBuildHas) {
    const TBestPathAfterwards restore;
    EXPECT_TRUE(RasterPathAvailable(TRasterPath::Reference));
    EXPECT_TRUE(ForceRasterPath(TRasterPath::Reference));
    EXPECT_EQ(CurrentRasterPath(), TRasterPath::Reference);
    for (const TRasterPath path : FastPaths()) {
        EXPECT_TRUE(ForceRasterPath(path)) << PathName(path);
        EXPECT_EQ(CurrentRasterPath(), path);
    }
#if defined(__x86_64__)
    EXPECT_TRUE(RasterPathAvailable(TRasterPath::Sse2)) << "every x86-64 processor has SSE2";
#endif
    if (!RasterPathAvailable(TRasterPath::Wasm128)) {
        EXPECT_FALSE(ForceRasterPath(TRasterPath::Wasm128));
        EXPECT_NE(CurrentRasterPath(), TRasterPath::Wasm128) << "a path the build lacks is not taken";
    }
    // Benchmarks name them.
    EXPECT_TRUE(UseCanvasRasterPath("reference"));
    EXPECT_STREQ(CanvasRasterPath(), "reference");
    EXPECT_FALSE(UseCanvasRasterPath("mmx"));
    EXPECT_STREQ(CanvasRasterPath(), "reference");
    for (const TRasterPath path : FastPaths()) {
        ASSERT_TRUE(ForceRasterPath(path));
        const std::string name = CanvasRasterPath();
        ASSERT_TRUE(UseCanvasRasterPath("reference"));
        EXPECT_TRUE(UseCanvasRasterPath(name)) << name;
        EXPECT_EQ(CurrentRasterPath(), path) << name;
    }
}

// The placement's fields, compared bit for bit (the doubles as their bits).
std::string Describe(bool placed, const TPlacement& placement) {
    std::string text = placed ? "placed" : "not placed";
    if (!placed) return text;
    for (const std::int64_t value :
         {placement.originX, placement.originY, placement.u0, placement.v0, placement.uStepX, placement.uStepY,
          placement.vStepX, placement.vStepY, placement.uLow, placement.uHigh, placement.vLow, placement.vHigh,
          placement.box.left, placement.box.top, placement.box.right, placement.box.bottom}) {
        text += ' ';
        text += std::to_string(value);
    }
    for (const double value : {placement.uStepXInverse, placement.vStepXInverse, placement.vStepYInverse}) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        text += ' ';
        text += std::to_string(bits);
    }
    return text;
}

TEST(RasterPaths, UnrotatedPicturesArePlacedToTheBitAsByTheFullSums) {
    const TBestPathAfterwards restore;
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    // Positions and handles with signed zeros, halves, odd fractions, far-off and NaN values.
    const double positions[] = {0, -0.0, 0.5, -0.5, 31.25, 399.999, -17.3, 1e-9, 3.0e6, 5.0e6, kNaN};
    const double handles[] = {0, -0.0, 2.5, 31.999, -3.25};
    const float scales[] = {1, -1, 0.067f, 0.2f, 1.7f, -0.35f, 3e-6f, 1e6f};
    const float turns[] = {0, 360, -360, 720};
    const TPixelBox clips[] = {{0, 0, 800, 600}, {-(1 << 21), -(1 << 21), 1 << 21, 1 << 21}, {10, 20, 30, 25}};
    int placed = 0, compared = 0;
    for (const float degrees : turns) {
        for (const float scaleX : scales) {
            for (const float scaleY : {scaleX, 0.5f, -2.0f}) {
                const TTransform transform = MakeTransform(degrees, scaleX, scaleY);
                ASSERT_EQ(transform.cosine, 1.0);
                ASSERT_EQ(transform.sine, 0.0);
                for (const double x : positions) {
                    for (const double y : {x, 100.5, -0.0}) {
                        for (const double handle : handles) {
                            for (const double margin : {0.0, 0.5}) {
                                for (const TPixelBox& clip : clips) {
                                    TPlacement full, shortcut;
                                    SetPlacementShortcut(false);
                                    const bool fullPlaced = PlacePicture(x, y, handle, -handle, 0, 0, 64, 37, margin,
                                                                         transform, clip, full);
                                    SetPlacementShortcut(true);
                                    const bool shortPlaced = PlacePicture(x, y, handle, -handle, 0, 0, 64, 37, margin,
                                                                          transform, clip, shortcut);
                                    ASSERT_EQ(Describe(shortPlaced, shortcut), Describe(fullPlaced, full))
                                        << "at " << x << ", " << y << ", handle " << handle << ", scale " << scaleX
                                        << " × " << scaleY << ", turned " << degrees << ", margin " << margin;
                                    placed += fullPlaced;
                                    ++compared;
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(placed, compared / 4) << "the table must place pictures, not only refuse them";
}

}  // namespace
