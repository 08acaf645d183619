// The assets as start-up loads them: every picture, sound and font from its own resource,
// each picture in the form the game draws and collides it in, whatever the drawing state
// says when they are loaded.
#include "state/assets.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/canvas.h"
#include "platform/resources.h"

namespace {

// The image is a reference to a member of the global assets, so a case reads whatever the latest
// LoadAssets put there. Width and height are those of one cell: the saucer is 32 × 32 with 4
// frames, not 128 wide.
struct TPictureCase {
    const char* what;
    const TImage& image;
    int width, height, frames;
    int flags;
    bool midHandle;  // the top-left corner otherwise
};

// Spelled out again because the loader's own constant is private to its source file; a change of
// the sprite flags there has to be made here as well.
constexpr int kSprite = IMAGE_MASKED | IMAGE_FILTERED;

void ExpectPicturesAsTheGameDrawsThem() {
    const TPictureCase cases[] = {
        {"large asteroid", assets.largeImage, 100, 74, 1, kSprite, true},
        {"medium asteroid", assets.mediumImage, 49, 39, 1, kSprite, true},
        {"small asteroid", assets.smallImage, 27, 25, 1, kSprite, true},
        {"ship", assets.shipImage, 32, 32, 1, kSprite, true},
        {"shield", assets.shieldImage, 32, 32, 1, kSprite, true},
        {"player's missile", assets.missileImage, 20, 10, 1, kSprite, true},
        {"saucer's missile", assets.ufoMissileImage, 20, 10, 1, kSprite, true},
        {"saucer", assets.ufoImage, 32, 32, 4, kSprite, true},
        {"turret", assets.turretImage, 16, 16, 1, kSprite, true},
        // Its own alpha gives the spark its shape; it is placed by its corner.
        {"spark", assets.sparkImage, 64, 64, 1, IMAGE_NONE, false},
    };
    for (const TPictureCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.image.Width(), c.width);
        EXPECT_EQ(c.image.Height(), c.height);
        EXPECT_EQ(c.image.Frames(), c.frames);
        EXPECT_EQ(c.image.Flags(), c.flags);
        // Half the size is taken in floating point: the medium asteroid, 49 × 39, must have its
        // handle at (24.5, 19.5), which whole-number division would miss.
        EXPECT_EQ(c.image.HandleX(), c.midHandle ? c.width / 2.0f : 0.0f);
        EXPECT_EQ(c.image.HandleY(), c.midHandle ? c.height / 2.0f : 0.0f);
    }
}

TEST(Assets, EveryPictureHasItsSizeCellsFlagsAndHandleWhateverTheDrawingStateSays) {
    RegisterEmbeddedResources();
    const struct {
        const char* what;
        int defaultFlags;
    } states[] = {
        {"before the display opens", IMAGE_NONE},
        {"after it", kSprite},
    };
    // Each round loads the whole table again over the last one. A sprite that took the default
    // flags would fail in the first round, where they are IMAGE_NONE, and a spark that did so
    // would fail in the second.
    for (const auto& state : states) {
        SCOPED_TRACE(state.what);
        ResetDrawState();
        SetDefaultImageFlags(state.defaultFlags);
        LoadAssets();
        ExpectPicturesAsTheGameDrawsThem();
    }
    // The drawing state is global and outlives the test, so the changed default flags are put back
    // for whatever runs next.
    ResetDrawState();
}

TEST(Assets, EverySoundComesFromItsOwnFileAndTheShipAndSaucerShareTheirs) {
    RegisterEmbeddedResources();
    LoadAssets();
    const struct {
        const TSound& sound;
        const char* name;
    } cases[] = {
        {assets.largeSound, "res/lg.wav"},
        {assets.mediumSound, "res/med.wav"},
        {assets.smallSound, "res/sm.wav"},
        {assets.thrustSound, "res/thrust.wav"},
        {assets.shieldSound, "res/whoosh03.wav"},
        {assets.shotSound, "res/shot.wav"},
        {assets.explodeSound, "res/shipexplode.wav"},
        {assets.ufoThrustSound, "res/ufothrust.wav"},
        {assets.extraShipSound, "res/extraship.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A missing or damaged file loads as an empty sound instead of stopping LoadAssets, so
        // emptiness has to be asked for here.
        EXPECT_FALSE(c.sound.IsEmpty());
        EXPECT_EQ(c.sound.Name(), c.name);
    }
}

TEST(Assets, BothFontsLoadAndTheLargeOneIsTheTaller) {
    RegisterEmbeddedResources();
    LoadAssets();
    // These two stop the test, because comparing the height of an empty font would say nothing
    // about the sizes.
    ASSERT_FALSE(assets.largeFont.IsEmpty());
    ASSERT_FALSE(assets.smallFont.IsEmpty());
    // The table asks for 42 and 18 pixels; only the order is checked, not the exact line heights.
    EXPECT_GT(assets.largeFont.Height(), assets.smallFont.Height());
}

}  // namespace
