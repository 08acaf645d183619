// The canvas: blend rules, where rotated and scaled pictures land, clipping against any
// position or scale, rectangles, single pixels and grabbing.
#include "picture_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

using namespace test_pictures;

// The three channel readers mask off everything above their own byte, so they take both the
// 0xAARRGGBB of a canvas pixel and the 0xRRGGBB of an expected value.
int Red(std::uint32_t pixel) { return (pixel >> 16) & 0xFF; }
int Green(std::uint32_t pixel) { return (pixel >> 8) & 0xFF; }
int Blue(std::uint32_t pixel) { return pixel & 0xFF; }

// One draw of a single pixel over a known background. The picture's colour is first multiplied by
// the current colour, and its alpha by the current alpha; the blend then decides how the result
// meets what is below.
struct TBlendCase {
    const char* what;
    TBlend blend;
    int red, green, blue;    // current colour
    float alpha;             // current alpha
    std::uint32_t picture;   // 0xAARRGGBB of the one-pixel picture
    std::uint32_t below;     // 0xRRGGBB already on the canvas
    std::uint32_t expected;  // 0xRRGGBB after the draw
};

TEST(CanvasBlend, EachModeFollowsItsRule) {
    // Some rows worked out. Masked compares the product of both alphas with one half: 128/255 is
    // 0.502 and passes, 127/255 is 0.498 and fails, and 0.6 × 192/255 is 0.45 and fails. Alpha at
    // 0.25 puts red 255 over blue 200 as 64 and 150, that is 0x400096. Light at 0.5 adds 100 to 10
    // and gives 110, or 0x6E. Shade multiplies: 200 × 128/255 is 100, or 0x64.
    const TBlendCase cases[] = {
        {"masked writes an opaque pixel", TBlend::Masked, 255, 255, 255, 1.0f, 0xFF123456, 0x000000, 0x123456},
        {"masked writes at exactly one half", TBlend::Masked, 255, 255, 255, 0.5f, 0xFF123456, 0x0000C8, 0x123456},
        {"masked skips just below one half", TBlend::Masked, 255, 255, 255, 0.499f, 0xFF123456, 0x0000C8, 0x0000C8},
        {"masked: picture alpha 128 passes", TBlend::Masked, 255, 255, 255, 1.0f, 0x80123456, 0x0000C8, 0x123456},
        {"masked: picture alpha 127 does not", TBlend::Masked, 255, 255, 255, 1.0f, 0x7F123456, 0x0000C8, 0x0000C8},
        {"masked: both alphas multiply", TBlend::Masked, 255, 255, 255, 0.6f, 0xC0123456, 0x0000C8, 0x0000C8},
        {"masked ignores what is below", TBlend::Masked, 255, 255, 255, 0.7f, 0xFF102030, 0xFFFFFF, 0x102030},
        {"colour multiplies each channel", TBlend::Masked, 128, 255, 0, 1.0f, 0xFFC86432, 0x000000, 0x646400},
        {"solid writes even clear pixels", TBlend::Solid, 255, 255, 255, 1.0f, 0x00123456, 0x0000C8, 0x123456},
        {"alpha mixes by current alpha", TBlend::Alpha, 255, 255, 255, 0.25f, 0xFFFF0000, 0x0000C8, 0x400096},
        {"alpha mixes by both alphas", TBlend::Alpha, 255, 255, 255, 0.5f, 0x80FF0000, 0x0000C8, 0x400096},
        {"alpha with colour multiply", TBlend::Alpha, 0, 255, 255, 0.5f, 0xFFFFFFFF, 0xC80000, 0x648080},
        {"alpha of a clear pixel changes nothing", TBlend::Alpha, 255, 255, 255, 1.0f, 0x00FFFFFF, 0x102030, 0x102030},
        {"light adds", TBlend::Light, 255, 255, 255, 1.0f, 0xFF102030, 0x203040, 0x305070},
        {"light saturates at 255", TBlend::Light, 255, 255, 255, 1.0f, 0xFF646464, 0xC86400, 0xFFC864},
        {"light adds by both alphas", TBlend::Light, 255, 255, 255, 0.5f, 0xFFC8C8C8, 0x0A0A0A, 0x6E6E6E},
        {"light with colour multiply", TBlend::Light, 0, 128, 255, 1.0f, 0xFFFFFFFF, 0x000000, 0x0080FF},
        {"shade darkens by the picture", TBlend::Shade, 255, 255, 255, 1.0f, 0xFF8040FF, 0xC8C8C8, 0x6432C8},
        {"shade mixed by alpha", TBlend::Shade, 255, 255, 255, 0.5f, 0xFF000000, 0xC8C8C8, 0x646464},
    };
    for (const TBlendCase& blendCase : cases) {
        SCOPED_TRACE(blendCase.what);
        FreshCanvas();
        // The background is laid down as the clear colour, so it does not itself depend on the
        // blend under test. Its red needs no mask because the value has no alpha byte.
        SetClearColor(blendCase.below >> 16, (blendCase.below >> 8) & 0xFF, blendCase.below & 0xFF);
        ClearCanvas();
        const TImage picture = MakeImage(1, 1, 1, {blendCase.picture}, IMAGE_NONE, true);
        SetBlend(blendCase.blend);
        SetColor(blendCase.red, blendCase.green, blendCase.blue);
        SetAlpha(blendCase.alpha);
        DrawImage(picture, 10, 20);
        const std::uint32_t result = CanvasPixel(10, 20);
        // This matters most for the solid case, whose picture pixel has alpha 0: its colour is
        // written but its alpha must not reach the canvas.
        EXPECT_EQ(result >> 24, 0xFFu) << "the canvas stays opaque";
        // Rounding may differ by one step per channel; the rules may not.
        EXPECT_NEAR(Red(result), Red(blendCase.expected), 1);
        EXPECT_NEAR(Green(result), Green(blendCase.expected), 1);
        EXPECT_NEAR(Blue(result), Blue(blendCase.expected), 1);
        // The neighbour is compared exactly, with the opaque alpha byte added, since no blending
        // and so no rounding may have touched it.
        EXPECT_EQ(CanvasPixel(11, 20), 0xFF000000u | blendCase.below) << "only one pixel touched";
    }
}

TEST(CanvasBlend, NoAlphaDrawsNothingInAnyMode) {
    const TImage picture = MakeImage(2, 2, 1, std::vector<std::uint32_t>(4, 0xFFFFFFFF), IMAGE_NONE);
    for (const TBlend blend : {TBlend::Masked, TBlend::Solid, TBlend::Alpha, TBlend::Light, TBlend::Shade}) {
        // NaN needs its own case because every ordered comparison with it is false: a check
        // written as "alpha <= 0 draws nothing" would let it through. Solid is in the list too,
        // for although it ignores the picture's alpha, a current alpha of 0 still stops it.
        for (const float alpha : {0.0f, -0.5f, std::numeric_limits<float>::quiet_NaN()}) {
            FreshCanvas();
            SetBlend(blend);
            SetAlpha(alpha);
            DrawImage(picture, 5, 5);
            DrawRect(0, 0, 10, 10);
            Plot(3, 3);
            // One count covers the picture, the rectangle and the point together, so a failure
            // names the blend and the alpha but not which of the three calls drew.
            EXPECT_EQ(LitPixels(), 0) << "blend " << static_cast<int>(blend) << " alpha " << alpha;
        }
    }
}

// A 4 × 4 picture, white with one red pixel in its top-right corner, handle at its centre.
TImage MarkedPicture(int flags) {
    // The side is even, so the middle handle (2, 2) lies on a corner between pixels, and quarter
    // turns and mirrorings about it land on whole pixels again.
    TImage picture = SketchImage({"###r", "####", "####", "####"}, flags);
    picture.MidHandle();
    return picture;
}

// Where the red pixel went (its first pixel in reading order), and what the picture covers.
struct TLanding {
    // The red position stays at -1 when no red pixel is found, which a case can expect on purpose.
    int redX = -1, redY = -1, reds = 0, covered = 0;
    // The box starts inside out, so the first covered pixel sets all four sides. The starting left
    // and top must not be smaller than the canvas, 800 × 600 here, or they would win over real
    // positions.
    int left = 800, top = 600, right = -1, bottom = -1;
};

// Black counts as uncovered, so this works only on a canvas cleared to black and for pictures
// without black pixels of their own. Right and bottom are the last covered pixels, not one past
// them.
TLanding FindLanding() {
    TLanding landing;
    for (int y = 0; y < CanvasHeight(); ++y) {
        for (int x = 0; x < CanvasWidth(); ++x) {
            const std::uint32_t pixel = CanvasPixel(x, y) & 0xFFFFFF;
            if (pixel == 0) continue;
            ++landing.covered;
            landing.left = std::min(landing.left, x);
            landing.top = std::min(landing.top, y);
            landing.right = std::max(landing.right, x);
            landing.bottom = std::max(landing.bottom, y);
            // The count goes up only for pure red, and the position is kept only for the first
            // one. Rows are read from the top, so a red block grown to 2 × 2 at columns 102 and
            // 103, rows 96 and 97, reports (102, 96).
            if (pixel == 0xFF0000 && landing.reds++ == 0) {
                landing.redX = x;
                landing.redY = y;
            }
        }
    }
    return landing;
}

TEST(CanvasPlacement, QuarterTurnsMoveTheMarkedPixelClockwiseAboutTheHandle) {
    struct TTurn {
        float degrees;
        int redX, redY;
    };
    // Drawn with the handle (2, 2) on (100, 100): the picture covers 98..101 both ways.
    const TTurn turns[] = {{0, 101, 98}, {90, 101, 101}, {180, 98, 101}, {270, 98, 98}, {-90, 98, 98}, {450, 101, 101}};
    // A smoothed picture placed exactly on the pixel grid must give the same exact pixels.
    for (const int flags : {int{IMAGE_MASKED}, IMAGE_MASKED | IMAGE_FILTERED}) {
        for (const TTurn& turn : turns) {
            SCOPED_TRACE(testing::Message() << "rotation " << turn.degrees << " flags " << flags);
            FreshCanvas();
            // Unturned, the centre of the red pixel is (101.5, 98.5), which is (1.5, -1.5) from
            // the handle. With y pointing down, 90 degrees clockwise takes (x, y) to (-y, x), so
            // it moves to (1.5, 1.5) and lands in pixel (101, 101). The angles -90 and 450 must
            // match 270 and 90.
            SetRotation(turn.degrees);
            DrawImage(MarkedPicture(flags), 100, 100);
            const TLanding landing = FindLanding();
            EXPECT_EQ(landing.reds, 1);
            EXPECT_EQ(landing.redX, turn.redX);
            EXPECT_EQ(landing.redY, turn.redY);
            // The sine and cosine of a quarter turn are not exact in floating point; the exact
            // count makes sure that the tiny error neither drops nor adds a row at the picture's
            // edge.
            EXPECT_EQ(landing.covered, 16);
            EXPECT_EQ(landing.left, 98);
            EXPECT_EQ(landing.top, 98);
        }
    }
}

TEST(CanvasPlacement, ScaleGrowsAndMirrorsAboutTheHandle) {
    struct TScaleCase {
        float scaleX, scaleY;
        int covered, left, top, right, bottom, redX, redY;
    };
    const TScaleCase cases[] = {
        {2, 2, 64, 96, 96, 103, 103, 102, 96},      // each pixel becomes 2 × 2, the handle stays put
        {3, 1, 48, 94, 98, 105, 101, 103, 98},      // wider only
        {-1, 1, 16, 98, 98, 101, 101, 98, 98},      // mirrored left to right
        {1, -1, 16, 98, 98, 101, 101, 101, 101},    // upside down
        {0.5f, 0.5f, 4, 99, 99, 100, 100, -1, -1},  // every other pixel: the red row is skipped
    };
    for (const TScaleCase& scaleCase : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << scaleCase.scaleX << " × " << scaleCase.scaleY);
        FreshCanvas();
        // At one half, the canvas pixel centres 99.5 and 100.5 are 0.5 from the handle, so they
        // read picture positions 2 - 1 = 1 and 2 + 1 = 3. Rows 1 and 3 are therefore drawn, and
        // row 0 with the red pixel is not. At three times the width, the red column spans 3 to 6
        // right of the handle and begins at 103.
        SetScale(scaleCase.scaleX, scaleCase.scaleY);
        DrawImage(MarkedPicture(IMAGE_MASKED), 100, 100);
        const TLanding landing = FindLanding();
        EXPECT_EQ(landing.covered, scaleCase.covered);
        EXPECT_EQ(landing.left, scaleCase.left);
        EXPECT_EQ(landing.top, scaleCase.top);
        EXPECT_EQ(landing.right, scaleCase.right);
        EXPECT_EQ(landing.bottom, scaleCase.bottom);
        // For the half-size case the expected -1 is the value TLanding starts with, meaning that
        // no red pixel was seen.
        EXPECT_EQ(landing.redX, scaleCase.redX);
        EXPECT_EQ(landing.redY, scaleCase.redY);
    }
}

TEST(CanvasPlacement, HandleIsThePointPutOnThePosition) {
    FreshCanvas();
    TImage picture = MarkedPicture(IMAGE_MASKED);
    picture.SetHandle(3, 0);  // the red pixel's corner
    DrawImage(picture, 50, 60);
    const TLanding landing = FindLanding();
    EXPECT_EQ(landing.redX, 50);
    EXPECT_EQ(landing.redY, 60);
    // The handle is 3 pixels into the picture, so the left edge falls at 50 - 3 = 47.
    EXPECT_EQ(landing.left, 47);
}

TEST(CanvasPlacement, OddAngleKeepsTheAreaAndTheCentre) {
    // A 20 × 10 block turned by 30 degrees still covers about 200 pixels centred on the handle.
    for (const int flags : {int{IMAGE_MASKED}, IMAGE_MASKED | IMAGE_FILTERED}) {
        TImage picture = MakeImage(20, 10, 1, std::vector<std::uint32_t>(200, 0xFFFFFFFF), flags);
        picture.MidHandle();
        FreshCanvas();
        SetRotation(30);
        DrawImage(picture, 300, 200);
        const TLanding landing = FindLanding();
        // Along slanted sides whole pixels are either in or out, so the count can stray a little
        // from the true area of 200.
        EXPECT_NEAR(landing.covered, 200, 12) << "flags " << flags;
        // The last covered pixel is included in the box, so one is added before halving: a span of
        // 98 to 101 has its middle at 100, not 99.5.
        EXPECT_NEAR((landing.left + landing.right + 1) / 2.0, 300, 1);
        EXPECT_NEAR((landing.top + landing.bottom + 1) / 2.0, 200, 1);
        // The long side now slopes down to the right: 20 cos 30 + 10 sin 30 = 22.3 wide.
        EXPECT_NEAR(landing.right - landing.left + 1, 22, 1);
        // The height follows in the same way: 20 sin 30 + 10 cos 30 = 18.7.
        EXPECT_NEAR(landing.bottom - landing.top + 1, 19, 1);
    }
}

TEST(CanvasClipping, EdgesShowTheVisiblePartOnly) {
    const TImage picture = MakeImage(20, 20, 1, std::vector<std::uint32_t>(400, 0xFFFFFFFF), IMAGE_MASKED);
    struct TEdgeCase {
        float x, y;
        int visible;
    };
    // The position is the picture's top-left corner, and the count is visible width times visible
    // height: at (-10, -10) 10 × 10 remain, at (-5, 300) 15 × 20, at (400, 595) 20 × 5. At x = -20
    // the last column is -1, and at x = 800 the first is one past the edge, so both show nothing.
    const TEdgeCase cases[] = {
        {-10, -10, 100}, {790, -10, 100}, {-10, 590, 100}, {790, 590, 100}, {-5, 300, 300}, {785, 300, 300},
        {400, -15, 100}, {400, 595, 100}, {-20, 300, 0},   {800, 300, 0},   {400, 600, 0},  {0, 0, 400},
    };
    for (const TEdgeCase& edgeCase : cases) {
        FreshCanvas();
        DrawImage(picture, edgeCase.x, edgeCase.y);
        EXPECT_EQ(LitPixels(), edgeCase.visible) << edgeCase.x << ", " << edgeCase.y;
    }
}

// The loops check no pixels: they pass by finishing, without a crash or an endless loop.
// Converting a NaN or a float beyond the range of int to int is undefined in C++, so the drawing
// has to limit such values before it turns them into pixel positions.
TEST(CanvasClipping, AbsurdPositionsScalesAndFramesAreHarmless) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    TImage smooth =
        MakeImage(64, 64, 2, std::vector<std::uint32_t>(2 * 64 * 64, 0xFFFFFFFF), IMAGE_MASKED | IMAGE_FILTERED);
    smooth.MidHandle();
    const TImage plain = MakeImage(64, 64, 1, std::vector<std::uint32_t>(64 * 64, 0x80FFFFFF), IMAGE_NONE, true);
    // A small canvas: the clipping is the same and huge scales fill it quickly.
    const float positions[] = {-1e9f, -70, -1, 0, 31.5f, 63, 64, 1e9f, kNaN, kInfinity, -kInfinity};
    // Scales at and near 0 are the hard ones for drawing that maps canvas pixels back into the
    // picture, since the reciprocal becomes infinite or huge; the very large ones stretch a
    // picture far past the canvas instead.
    const float scales[] = {0, -3, 1e-30f, 1e-7f, 0.067f, 1, 7.5f, 1e6f, 1e30f, kNaN, kInfinity};
    for (const TBlend blend : {TBlend::Masked, TBlend::Light}) {
        for (const float rotation : {0.0f, 45.0f, kNaN}) {
            for (const float scale : scales) {
                ResetDrawState();
                // A new canvas for each of the 11 scales is then drawn on at 11 × 11 positions,
                // with the transform left as it is.
                CreateCanvas(64, 48);
                SetBlend(blend);
                SetTransform(rotation, scale, scale);
                for (const float x : positions) {
                    for (const float y : positions) {
                        DrawImage(smooth, x, y);
                        DrawImage(plain, x, y);
                        DrawRect(x, y, 30, 30);
                        Plot(x, y);
                    }
                }
            }
        }
    }
    // A frame that does not exist draws nothing.
    FreshCanvas();
    // The picture has two frames, 0 and 1, so 2 is the first number past the end.
    for (const int frame : {-1, 2, 1000}) DrawImage(smooth, 400, 300, frame);
    DrawImage(TImage{}, 400, 300);
    EXPECT_EQ(LitPixels(), 0);
    // The last valid frame, drawn at the same place, shows that the zero above came from the frame
    // numbers and not from drawing state left by the loops.
    DrawImage(smooth, 400, 300, 1);
    EXPECT_EQ(LitPixels(), 64 * 64);
}

TEST(CanvasShapes, RectanglesFollowRotationAndScale) {
    struct TRectCase {
        float rotation, scale, x, y, width, height;
        int left, top, right, bottom;
    };
    const TRectCase cases[] = {
        {0, 1, 10, 20, 10, 4, 10, 20, 19, 23},
        {0, 1, 10.6f, 20, 10, 4, 11, 20, 20, 23},    // off the grid: centres from 11 on are inside
        {90, 1, 100, 100, 10, 4, 96, 100, 99, 109},  // turned about its corner at (100, 100)
        {180, 1, 100, 100, 10, 4, 90, 96, 99, 99},
        {0, 2, 10, 20, 10, 4, 10, 20, 29, 27},
        {0, 1, 50, 50, -10, -4, 40, 46, 49, 49},  // negative sizes reach left and up
    };
    for (const TRectCase& rectCase : cases) {
        SCOPED_TRACE(testing::Message() << "rotation " << rectCase.rotation << " at " << rectCase.x);
        FreshCanvas();
        // The position is where the rectangle's corner goes and is not scaled itself: at scale 2 a
        // 10 × 4 rectangle at (10, 20) still starts there and reaches (29, 27).
        SetTransform(rectCase.rotation, rectCase.scale, rectCase.scale);
        DrawRect(rectCase.x, rectCase.y, rectCase.width, rectCase.height);
        const TLanding landing = FindLanding();
        EXPECT_EQ(landing.left, rectCase.left);
        EXPECT_EQ(landing.top, rectCase.top);
        EXPECT_EQ(landing.right, rectCase.right);
        EXPECT_EQ(landing.bottom, rectCase.bottom);
        // These turns are all multiples of 90 degrees, so the result must fill its box completely;
        // a gap inside would leave the four sides right but the count too low.
        EXPECT_EQ(landing.covered, (rectCase.right - rectCase.left + 1) * (rectCase.bottom - rectCase.top + 1));
    }
}

TEST(CanvasShapes, PlotTakesThePixelHoldingThePoint) {
    struct TPlotCase {
        float x, y;
        int pixelX, pixelY;  // -1: nothing drawn
    };
    const TPlotCase cases[] = {
        {5.7f, 3.2f, 5, 3}, {0, 0, 0, 0},      {799.9f, 599.9f, 799, 599},
        {800, 10, -1, -1},  {10, 600, -1, -1}, {-0.5f, 10, -1, -1},
    };
    for (const TPlotCase& plotCase : cases) {
        FreshCanvas();
        SetColor(0, 255, 0);
        // The green set above must still come through unchanged.
        SetRotation(45);  // does not apply to a single pixel
        // The point (-0.5, 10) must draw nothing, though a plain conversion to int rounds towards
        // zero and would put it in column 0.
        Plot(plotCase.x, plotCase.y);
        // A negative pixelX alone marks the cases where nothing is drawn; pixelY is not looked at.
        if (plotCase.pixelX < 0) {
            EXPECT_EQ(LitPixels(), 0) << plotCase.x << ", " << plotCase.y;
        } else {
            EXPECT_EQ(LitPixels(), 1);
            EXPECT_EQ(CanvasPixel(plotCase.pixelX, plotCase.pixelY), 0xFF00FF00u) << plotCase.x << ", " << plotCase.y;
        }
    }
}

TEST(CanvasState, ClsUsesTheClearColourAndKeepsTheState) {
    FreshCanvas();
    SetClearColor(1, 2, 3);
    // The drawing colour differs from the clear colour, so the pixels read below show which of the
    // two ClearCanvas used.
    SetColor(9, 8, 7);
    SetRotation(30);
    ClearCanvas();
    // Opposite corners are read, to catch a clear that stops short or is turned by the rotation of
    // 30.
    EXPECT_EQ(CanvasPixel(0, 0), 0xFF010203u);
    EXPECT_EQ(CanvasPixel(799, 599), 0xFF010203u);
    EXPECT_EQ(DrawState().red, 9);
    EXPECT_EQ(DrawState().rotation, 30.0f);

    ResetDrawState();
    // Each value read from here on is a start value, and the rotation and the clear colour were
    // changed above, so they show that the reset really acts.
    const TDrawState& state = DrawState();
    EXPECT_EQ(state.blue, 255);
    EXPECT_EQ(state.blend, TBlend::Masked);
    EXPECT_EQ(state.rotation, 0.0f);
    EXPECT_EQ(state.clearColor, 0u);
    EXPECT_EQ(state.defaultImageFlags, IMAGE_MASKED | IMAGE_FILTERED);
}

TEST(CanvasState, GrabCopiesAndFillsOutsideWithBlack) {
    FreshCanvas();
    SetClearColor(10, 20, 30);
    ClearCanvas();
    SetColor(255, 0, 0);
    Plot(0, 0);
    // The grab starts one pixel outside the corner. Pixels are stored row by row, so index 4 (row
    // 1, column 1) is canvas pixel (0, 0), the red point, and index 8 is (1, 1), with the clear
    // colour 10, 20, 30 as 0x0A141E. Indices 0 and 2 lie above the canvas and must be opaque
    // black, not the clear colour.
    const TPixmap grab = GrabPixmap(-1, -1, 3, 3);
    ASSERT_EQ(grab.width, 3);
    // The size is asserted first because the lines after it index the pixels directly.
    ASSERT_EQ(grab.pixels.size(), 9u);
    EXPECT_EQ(grab.pixels[0], 0xFF000000u);
    EXPECT_EQ(grab.pixels[2], 0xFF000000u);
    EXPECT_EQ(grab.pixels[4], 0xFFFF0000u);
    EXPECT_EQ(grab.pixels[8], 0xFF0A141Eu);
    EXPECT_TRUE(GrabPixmap(0, 0, 0, 5).pixels.empty());
    // An area wholly outside still gives a pixmap of the full size asked for, unlike the zero
    // width above, which gives no pixels.
    const TPixmap far = GrabPixmap(5000, 5000, 2, 2);
    EXPECT_EQ(far.pixels, std::vector<std::uint32_t>(4, 0xFF000000u));
}

}  // namespace
