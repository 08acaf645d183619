// Pictures: decoding, the masked loading rule, strips, handles, and the overlap test that
// must agree with what DrawImage shows.
#include "picture_helpers.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace test_pictures;

TEST(ImageLoading, PngFormatsDecodeAndTellWhetherTheyCarryAlpha) {
    const std::vector<std::uint32_t> pixels = {0xFF102030, 0x80405060, 0x00000000, 0xFFFFFFFF};
    struct TFormatCase {
        const char* what;
        std::uint32_t format;
        bool hasAlpha;
        std::uint32_t secondPixel;
    };
    const TFormatCase cases[] = {
        {"RGB", PNG_FORMAT_RGB, false, 0xFF405060},
        {"RGBA", PNG_FORMAT_RGBA, true, 0x80405060},
    };
    for (const TFormatCase& formatCase : cases) {
        SCOPED_TRACE(formatCase.what);
        const std::vector<std::uint8_t> bytes = EncodePng(2, 2, pixels, formatCase.format);
        int width = 0, height = 0;
        bool hasAlpha = !formatCase.hasAlpha;
        std::vector<std::uint32_t> decoded;
        ASSERT_TRUE(DecodePng(bytes, width, height, decoded, hasAlpha));
        EXPECT_EQ(width, 2);
        EXPECT_EQ(height, 2);
        EXPECT_EQ(hasAlpha, formatCase.hasAlpha);
        ASSERT_EQ(decoded.size(), 4u);
        EXPECT_EQ(decoded[0], 0xFF102030u);
        EXPECT_EQ(decoded[1], formatCase.secondPixel);
    }
}

TEST(ImageLoading, TransparencyChunkCountsAsAlpha) {
    // A palette picture whose first colour is made clear by a tRNS chunk.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 2;
    image.height = 1;
    image.format = PNG_FORMAT_RGBA | PNG_FORMAT_FLAG_COLORMAP;
    image.colormap_entries = 2;
    const std::uint8_t colourMap[] = {0, 0, 0, 0, 255, 0, 0, 255};
    const std::uint8_t indices[] = {0, 1};
    png_alloc_size_t size = 0;
    ASSERT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, indices, 0, colourMap));
    std::vector<std::uint8_t> bytes(size);
    ASSERT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, indices, 0, colourMap));
    bytes.resize(size);

    int width = 0, height = 0;
    bool hasAlpha = false;
    std::vector<std::uint32_t> decoded;
    ASSERT_TRUE(DecodePng(bytes, width, height, decoded, hasAlpha));
    EXPECT_TRUE(hasAlpha);
    EXPECT_EQ(decoded[0] >> 24, 0u);
    EXPECT_EQ(decoded[1], 0xFFFF0000u);
}

TEST(ImageLoading, DamagedFilesGiveEmptyPicturesThatDrawNothing) {
    const std::vector<std::uint8_t> good = EncodePng(4, 4, std::vector<std::uint32_t>(16, 0xFFFFFFFF), PNG_FORMAT_RGB);
    std::vector<std::uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    std::vector<std::uint8_t> scrambled = good;
    for (std::size_t index = 40; index < scrambled.size(); index += 3) scrambled[index] ^= 0x5A;
    const std::vector<std::uint8_t> notPng = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0};
    const std::string locations[] = {
        Register("truncated.png", truncated), Register("scrambled.png", scrambled), Register("gif.png", notPng),
        Register("nothing.png", {}),          "incbin::res/never-registered.png",   "res/no-prefix.png",
    };
    FreshCanvas();
    for (const std::string& location : locations) {
        SCOPED_TRACE(location);
        const TImage picture = LoadImage(location);
        EXPECT_TRUE(picture.IsEmpty());
        EXPECT_EQ(picture.Width(), 0);
        EXPECT_TRUE(LoadAnimImage(location, 2, 2, 0, 1).IsEmpty());
        DrawImage(picture, 10, 10);
        EXPECT_FALSE(ImagesCollide(picture, 10, 10, picture, 10, 10));
    }
    EXPECT_EQ(LitPixels(), 0);
}

TEST(ImageLoading, MaskColourBecomesClearOnlyInPicturesWithoutAlpha) {
    // Black, near-black in each channel, and white.
    const std::vector<std::uint32_t> pixels = {0xFF000000, 0xFF010000, 0xFF000100, 0xFF000001, 0xFFFFFFFF, 0xFFFF00FF};
    const std::string opaque = Register("mask-rgb.png", EncodePng(6, 1, pixels, PNG_FORMAT_RGB));
    const std::string withAlpha = Register("mask-rgba.png", EncodePng(6, 1, pixels, PNG_FORMAT_RGBA));
    struct TMaskCase {
        const char* what;
        std::string location;
        int flags;
        std::uint32_t maskColour;
        std::vector<std::uint32_t> expected;
    };
    const TMaskCase cases[] = {
        {"black is clear, near-black stays",
         opaque,
         IMAGE_MASKED,
         0x000000,
         {0x00000000, 0xFF010000, 0xFF000100, 0xFF000001, 0xFFFFFFFF, 0xFFFF00FF}},
        {"another mask colour",
         opaque,
         IMAGE_MASKED,
         0xFF00FF,
         {0xFF000000, 0xFF010000, 0xFF000100, 0xFF000001, 0xFFFFFFFF, 0x00000000}},
        {"not masked keeps black", opaque, IMAGE_FILTERED, 0x000000, pixels},
        {"own alpha is kept", withAlpha, IMAGE_MASKED, 0x000000, pixels},
    };
    for (const TMaskCase& maskCase : cases) {
        SCOPED_TRACE(maskCase.what);
        ResetDrawState();
        SetMaskColor(maskCase.maskColour >> 16, (maskCase.maskColour >> 8) & 0xFF, maskCase.maskColour & 0xFF);
        const TImage picture = LoadImage(maskCase.location, maskCase.flags);
        ASSERT_EQ(picture.Width(), 6);
        EXPECT_EQ(picture.Flags(), maskCase.flags);
        for (int x = 0; x < 6; ++x) {
            EXPECT_EQ(picture.Pixel(0, x, 0), maskCase.expected[x]) << "pixel " << x;
            EXPECT_EQ(picture.IsSolid(x, 0), (maskCase.expected[x] >> 24) >= 128) << "pixel " << x;
        }
    }
}

TEST(ImageLoading, DefaultFlagsComeFromTheDrawingState) {
    const std::string location = Register("flags.png", EncodePng(2, 1, {0xFF000000, 0xFFFFFFFF}, PNG_FORMAT_RGB));
    ResetDrawState();
    SetDefaultImageFlags(IMAGE_NONE);  // as before the display opens
    const TImage early = LoadImage(location);
    EXPECT_EQ(early.Flags(), IMAGE_NONE);
    EXPECT_EQ(early.Pixel(0, 0, 0), 0xFF000000u);
    ResetDrawState();
    const TImage later = LoadImage(location);
    EXPECT_EQ(later.Flags(), IMAGE_MASKED | IMAGE_FILTERED);
    EXPECT_EQ(later.Pixel(0, 0, 0), 0u);
}

TEST(ImageLoading, StripsAreCutLeftToRightThenTopToBottom) {
    // Six 3 × 2 cells in two rows of three; cell n is filled with colour n + 1.
    std::vector<std::uint32_t> strip(9 * 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 9; ++x)
            strip[y * 9 + x] = 0xFF000000u | static_cast<std::uint32_t>((y / 2) * 3 + x / 3 + 1);
    }
    const std::string location = Register("strip.png", EncodePng(9, 4, strip, PNG_FORMAT_RGB));
    ResetDrawState();
    const TImage cells = LoadAnimImage(location, 3, 2, 1, 4);
    ASSERT_EQ(cells.Frames(), 4);
    EXPECT_EQ(cells.Width(), 3);
    EXPECT_EQ(cells.Height(), 2);
    for (int frame = 0; frame < 4; ++frame) {
        for (const std::uint32_t pixel : cells.FramePixels(frame)) {
            EXPECT_EQ(pixel, 0xFF000000u | static_cast<std::uint32_t>(frame + 2)) << "frame " << frame;
        }
    }
    EXPECT_TRUE(LoadAnimImage(location, 3, 2, 3, 4).IsEmpty()) << "past the last cell";
    EXPECT_TRUE(LoadAnimImage(location, 10, 2, 0, 1).IsEmpty()) << "cell wider than the picture";
    EXPECT_TRUE(LoadAnimImage(location, 0, 2, 0, 1).IsEmpty());
    EXPECT_EQ(LoadAnimImage(location, 3, 2, 0, 6).Frames(), 6);
}

TEST(ImageLoading, HandlesStartAtTheCornerAndMidHandleTakesTheCentre) {
    TImage picture = MakeImage(5, 4, 1, std::vector<std::uint32_t>(20, 0xFFFFFFFF), IMAGE_NONE);
    EXPECT_EQ(picture.HandleX(), 0.0f);
    EXPECT_EQ(picture.HandleY(), 0.0f);
    picture.MidHandle();
    EXPECT_EQ(picture.HandleX(), 2.5f);
    EXPECT_EQ(picture.HandleY(), 2.0f);
    EXPECT_TRUE(MakeImage(5, 4, 1, std::vector<std::uint32_t>(19), IMAGE_NONE).IsEmpty()) << "size mismatch";
}

// A frame with only its outline solid (black inside), handle at the top-left.
TImage Frame8() {
    return SketchImage(
        {"########", "#......#", "#......#", "#......#", "#......#", "#......#", "#......#", "########"});
}

TEST(ImagesCollideTest, SolidPixelsDecideNotBoxes) {
    ResetDrawState();
    const TImage ring = Frame8();
    const TImage dot = SketchImage({"...", ".#.", "..."});
    struct TOverlapCase {
        const char* what;
        int dotX, dotY;
        bool collide;
    };
    const TOverlapCase cases[] = {
        {"dot in the hollow middle: boxes overlap, pixels do not", 102, 102, false},
        {"dot on the outline", 99, 102, true},
        {"dot on the far corner", 106, 106, true},
        {"boxes overlap where only one of them is solid", 98, 98, false},
        {"dot just past the right edge", 107, 102, false},
        {"far away", 400, 400, false},
    };
    for (const TOverlapCase& overlapCase : cases) {
        EXPECT_EQ(ImagesCollide(ring, 100, 100, dot, overlapCase.dotX, overlapCase.dotY), overlapCase.collide)
            << overlapCase.what;
        EXPECT_EQ(ImagesCollide(dot, overlapCase.dotX, overlapCase.dotY, ring, 100, 100), overlapCase.collide)
            << overlapCase.what << " (other way round)";
    }
}

TEST(ImagesCollideTest, CurrentRotationAndScaleApplyToBoth) {
    // A bar two pixels thick pointing right from its handle, and a dot below the handle.
    TImage bar = SketchImage({"##########", "##########"});
    bar.SetHandle(0, 1);
    TImage dot = SketchImage({"#"});
    dot.MidHandle();
    ResetDrawState();
    EXPECT_FALSE(ImagesCollide(bar, 100, 100, dot, 100, 106));
    SetRotation(90);  // the bar now points down
    EXPECT_TRUE(ImagesCollide(bar, 100, 100, dot, 100, 106));
    SetRotation(-90);
    EXPECT_FALSE(ImagesCollide(bar, 100, 100, dot, 100, 106));
    EXPECT_TRUE(ImagesCollide(bar, 100, 100, dot, 100, 94));
    SetTransform(0, 2, 2);  // twice as long: reaches x = 119, and the dot grows too
    EXPECT_TRUE(ImagesCollide(bar, 100, 100, dot, 115, 100));
    SetTransform(0, 1, 1);
    EXPECT_FALSE(ImagesCollide(bar, 100, 100, dot, 115, 100));
}

// Irregular pictures with holes, so that near misses are common.
TImage Blob(std::mt19937& random, int width, int height) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    std::bernoulli_distribution solid(0.55);
    for (std::uint32_t& pixel : pixels) pixel = solid(random) ? 0xFFFFFFFF : 0xFF000000;
    return MakeImage(width, height, 1, std::move(pixels), IMAGE_MASKED);
}

TEST(ImagesCollideTest, AgreesPixelForPixelWithWhatIsDrawn) {
    std::mt19937 random(7);
    TImage rock = Blob(random, 23, 17);
    rock.MidHandle();
    TImage ship = Blob(random, 9, 12);
    ship.MidHandle();
    TImage corner = Blob(random, 6, 5);  // handle left at the top-left corner
    std::uniform_int_distribution<int> offset(-16, 16);
    int collisions = 0, misses = 0;
    ResetDrawState();
    CreateCanvas(400, 300);  // room enough, and quick to clear
    for (const float rotation : {0.0f, 17.0f, 45.0f, 90.0f, 133.5f, 200.0f, 311.0f}) {
        for (const float scale : {1.0f, 0.7f, 1.6f}) {
            for (int trial = 0; trial < 40; ++trial) {
                const TImage& other = trial % 2 ? ship : corner;
                const int bx = 200 + offset(random), by = 150 + offset(random);
                SetTransform(rotation, scale, scale);
                // Everything either picture can reach lies within 60 pixels of the rock.
                ClearCanvas();
                SetColor(255, 0, 0);
                DrawImage(rock, 200, 150);
                const TPixmap first = GrabPixmap(140, 90, 120, 120);
                ClearCanvas();
                SetColor(0, 255, 0);
                DrawImage(other, bx, by);
                const TPixmap second = GrabPixmap(140, 90, 120, 120);
                bool shared = false;
                for (std::size_t index = 0; index < first.pixels.size() && !shared; ++index) {
                    shared = (first.pixels[index] & 0xFF0000) != 0 && (second.pixels[index] & 0x00FF00) != 0;
                }
                const bool collide = ImagesCollide(rock, 200, 150, other, bx, by);
                EXPECT_EQ(collide, shared)
                    << "rotation " << rotation << " scale " << scale << " at " << bx << ", " << by;
                (collide ? collisions : misses) += 1;
            }
        }
    }
    // The sweep must exercise both answers, or it proves nothing.
    EXPECT_GT(collisions, 100);
    EXPECT_GT(misses, 100);
}

}  // namespace
