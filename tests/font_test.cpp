// Fonts: loading from resource bytes, text width, where text lands and how it blends, and
// damaged fonts that must draw nothing.
#include "platform/font.h"

#include "picture_helpers.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace {

using namespace test_pictures;

// A font file of the system, registered as a resource the way the game's fonts are.
std::string SystemFontLocation() {
    // The lambda runs once, on the first call, so the file is read and registered a single time
    // and later calls return the same location. An empty string means that neither path gave any
    // bytes; callers must check for it before loading.
    static const std::string location = [] {
        for (const char* path :
             {"/usr/share/fonts/truetype/play/Play-Regular.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}) {
            TBytes bytes = ReadFileBytes(path);
            if (!bytes.empty()) return Register("test-font.ttf", std::move(bytes));
        }
        return std::string();
    }();
    return location;
}

// SetFont is given the address of the member font_, so TearDown has to unset it before the
// fixture, and the font with it, is destroyed.
class FontTest : public testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP leaves SetUp at once and the test body does not run, though TearDown still
        // does.
        if (SystemFontLocation().empty()) GTEST_SKIP() << "no system font to test with";
        font_ = LoadFont(SystemFontLocation(), 24, true);
        ASSERT_FALSE(font_.IsEmpty());
        FreshCanvas();
        SetFont(&font_);
    }
    void TearDown() override { SetFont(nullptr); }

    // The box of all lit pixels.
    struct TInk {
        // The box starts inside out, so the first lit pixel sets all four edges through min and
        // max. With nothing lit it stays that way, which is why the tests assert on lit before
        // trusting the edges.
        int left = 800, top = 600, right = -1, bottom = -1, lit = 0;
    };
    static TInk FindInk() {
        TInk ink;
        for (int y = 0; y < CanvasHeight(); ++y) {
            for (int x = 0; x < CanvasWidth(); ++x) {
                if ((CanvasPixel(x, y) & 0xFFFFFF) == 0) continue;
                ++ink.lit;
                ink.left = std::min(ink.left, x);
                ink.top = std::min(ink.top, y);
                ink.right = std::max(ink.right, x);
                ink.bottom = std::max(ink.bottom, y);
            }
        }
        return ink;
    }

    TFont font_;
};

TEST_F(FontTest, MetricsAndWidthAreTheSumOfAdvances) {
    EXPECT_GE(font_.Height(), 24);
    EXPECT_LE(font_.Height(), 40);
    EXPECT_GT(font_.Ascender(), 12);
    EXPECT_LT(font_.Ascender(), font_.Height());
    const int widthA = font_.Glyph('A').advance, widthW = font_.Glyph('W').advance;
    EXPECT_GT(widthA, 0);
    EXPECT_EQ(TextWidth("A"), widthA);
    // The sum has no kerning: with advances of 16 for A and 23 for W, the width must be exactly
    // 55.
    EXPECT_EQ(TextWidth("AWA"), 2 * widthA + widthW);
    EXPECT_EQ(TextWidth(""), 0);
    EXPECT_GT(TextWidth("W"), TextWidth("i"));
    EXPECT_GT(font_.Glyph(0xE9).advance, 0) << "Latin-1 e acute";
    SetFont(nullptr);
    EXPECT_EQ(TextWidth("AWA"), 0) << "the built-in font measures nothing";
}

TEST_F(FontTest, TextLandsInsideItsBoxBelowThePosition) {
    const std::string text = "Hg Wave 42";
    SetColor(255, 255, 0);
    DrawText(text, 100, 50);
    const TInk ink = FindInk();
    ASSERT_GT(ink.lit, 100);
    // A glyph may overhang its advance by a pixel or two, no more.
    EXPECT_GE(ink.left, 98);
    // The first letter may start a little right of 100, as a glyph's own left margin is part of
    // its advance.
    EXPECT_LE(ink.left, 104);
    EXPECT_LE(ink.right, 100 + TextWidth(text) + 2);
    EXPECT_GE(ink.right, 100 + TextWidth(text) - 6);
    EXPECT_GE(ink.top, 50);
    EXPECT_LE(ink.top, 50 + font_.Ascender() / 2);
    EXPECT_LT(ink.bottom, 50 + font_.Height() + 1);
    EXPECT_GT(ink.bottom, 50 + font_.Ascender()) << "g descends below the baseline";
    // Masked text is thresholded: only the full colour, no grey edges.
    for (const std::uint32_t pixel : CanvasPixels()) {
        ASSERT_TRUE((pixel & 0xFFFFFF) == 0 || (pixel & 0xFFFFFF) == 0xFFFF00) << std::hex << pixel;
    }
}

TEST_F(FontTest, AlphaBlendedTextKeepsItsSmoothEdgesAndMonoHasNone) {
    SetBlend(TBlend::Alpha);
    DrawText("Os", 10, 10);
    int greys = 0;
    for (const std::uint32_t pixel : CanvasPixels()) {
        // Only the low byte, blue, is looked at. A value strictly between 0 and 255 marks a partly
        // covered edge pixel, provided the drawing colour has full blue.
        const std::uint32_t level = pixel & 0xFF;
        greys += level != 0 && level != 0xFF;
    }
    EXPECT_GT(greys, 10);

    const TFont mono = LoadFont(SystemFontLocation(), 24, false);
    ASSERT_FALSE(mono.IsEmpty());
    const TGlyph& glyph = mono.Glyph('O');
    ASSERT_GT(glyph.coverage.size(), 0u);
    for (const std::uint8_t coverage : glyph.coverage) ASSERT_TRUE(coverage == 0 || coverage == 255);
}

TEST_F(FontTest, TurnedTextTurnsAboutItsTopLeft) {
    // Half a turn about (400, 300) sends a point 10 right and 5 down to (390, 295), so the text
    // must lie left of and above the position.
    SetRotation(180);
    DrawText("Wave", 400, 300);
    const TInk ink = FindInk();
    ASSERT_GT(ink.lit, 50);
    EXPECT_LE(ink.right, 401);
    EXPECT_LE(ink.bottom, 301);
    EXPECT_GE(ink.left, 400 - TextWidth("Wave") - 2);
    EXPECT_GE(ink.top, 300 - font_.Height() - 1);
}

// A line that runs far past the right edge stops being drawn once nothing more of it can
// show; the picture must be exactly what drawing every glyph on its own gives.
TEST_F(FontTest, TextRunningPastTheRightEdgeShowsWhatEachOfItsGlyphsShows) {
    std::string text;
    for (int repeat = 0; repeat < 40; ++repeat) text += "jJfW_/Ag\\y|\xC6\xFF ";
    // The poses mix turns and mirrorings: at 180 degrees a scale of -1 along x makes the line run
    // right again, and -1 on both axes puts the text upright.
    const struct {
        float degrees, scaleX, scaleY, x;
    } poses[] = {
        {0, 1, 1, 700},   {0, 1, 1, 790},  {0, 2, 1, 650},    {0, 0.5f, 1, 760},
        {360, 1, 1, 780}, {0, 1, -1, 740}, {180, -1, 1, 770}, {180, -1, -1, 700},
    };
    SetBlend(TBlend::Alpha);
    SetColor(200, 255, 120);
    for (const auto& pose : poses) {
        SCOPED_TRACE(testing::Message() << pose.degrees << " degrees, scale " << pose.scaleX << " x " << pose.scaleY
                                        << ", from x " << pose.x);
        SetTransform(pose.degrees, pose.scaleX, pose.scaleY);
        // The pen moves right by the scale along x in every pose here.
        const double step = pose.degrees == 180 ? -pose.scaleX : pose.scaleX;
        ClearCanvas();
        double pen = 0;
        for (const char character : text) {
            // Each glyph starts at the scaled sum of the advances before it: from 650 at scale 2,
            // an advance of 6 puts the next one at 662.
            DrawText(std::string(1, character), static_cast<float>(pose.x + step * pen), 300);
            // Plain char may be signed, and without the cast \xC6 could arrive as -58 instead of
            // 198.
            pen += font_.Glyph(static_cast<unsigned char>(character)).advance;
        }
        // The pixels are copied because the canvas is cleared and drawn again before the
        // comparison.
        const std::vector<std::uint32_t> oneByOne(CanvasPixels().begin(), CanvasPixels().end());
        bool edgeReached = false;
        // Column 799 is the last one. If nothing were lit there, the comparison would pass without
        // testing the cut-off at the edge.
        for (int y = 0; y < CanvasHeight(); ++y) edgeReached = edgeReached || (CanvasPixel(799, y) & 0xFFFFFF) != 0;
        EXPECT_TRUE(edgeReached) << "the line must run past the edge";

        ClearCanvas();
        DrawText(text, pose.x, 300);
        const std::vector<std::uint32_t> asALine(CanvasPixels().begin(), CanvasPixels().end());
        EXPECT_TRUE(asALine == oneByOne);
    }
    SetTransform(0, 1, 1);
}

TEST(FontLoading, DamagedOrMissingFontsAreEmptyAndDrawNothing) {
    std::vector<std::uint8_t> garbage(4000);
    // The pattern is fixed, wrapping at 256 (index 37 gives 3), so each run loads the same bytes.
    for (std::size_t index = 0; index < garbage.size(); ++index) garbage[index] = static_cast<std::uint8_t>(index * 7);
    std::vector<std::uint8_t> truncated = {0x00, 0x01, 0x00, 0x00, 0x00, 0x10};  // a TrueType header and no more
    const std::string locations[] = {Register("garbage.ttf", garbage), Register("truncated.ttf", truncated),
                                     Register("empty.ttf", {}), "incbin::res/never-registered.ttf"};
    FreshCanvas();
    for (const std::string& location : locations) {
        const TFont font = LoadFont(location, 20, true);
        EXPECT_TRUE(font.IsEmpty()) << location;
        EXPECT_EQ(font.Height(), 0);
        EXPECT_EQ(font.Glyph('A').advance, 0);
        SetFont(&font);
        DrawText("Nothing", 10, 10);
        EXPECT_EQ(TextWidth("Nothing"), 0);
        // The font lives for one pass of the loop, so the pointer to it must be dropped first.
        SetFont(nullptr);
    }
    if (!SystemFontLocation().empty()) {
        EXPECT_TRUE(LoadFont(SystemFontLocation(), 0, true).IsEmpty()) << "no size";
    }
    // The canvas is not cleared between the fonts, so this one count covers the drawing of all of
    // them.
    EXPECT_EQ(LitPixels(), 0);
}

}  // namespace
