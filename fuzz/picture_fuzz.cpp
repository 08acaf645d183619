// Fuzzes picture loading: any bytes registered as a resource are decoded (or refused) as
// the game's pictures are, then drawn under the transforms and blends the game uses and
// put through the overlap test that decides collisions.
#include <span>

#include "fuzz/fuzz_support.h"
#include "platform/image.h"

namespace {

constexpr const char* kLocation = "incbin::fuzz/picture.png";
TImage shipPicture;

struct TPose {
    float degrees, scaleX, scaleY;
};

// Upright, the ship's and asteroids' turns, the shield's enlargement, and extremes.
constexpr TPose kPoses[] = {{0, 1, 1}, {33.5f, 1, 1}, {90, 1.5f, 1.5f}, {271, 0.05f, 3}, {-720, 7, 0.5f}};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetUpGameCanvas();
    shipPicture = LoadImage("incbin::res/ship.png", IMAGE_MASKED | IMAGE_FILTERED);
    shipPicture.MidHandle();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    RegisterResource("fuzz/picture.png", std::span<const std::uint8_t>(data, size));

    int width = 0, height = 0;
    bool hasAlpha = false;
    std::vector<std::uint32_t> pixels;
    const bool decoded = DecodePng(std::span<const std::uint8_t>(data, size), width, height, pixels, hasAlpha);
    if (decoded) FUZZ_CHECK(width > 0 && height > 0 && pixels.size() == std::size_t(width) * height);

    // As after the display opens (masked, filtered), and as the spark picture (no flags).
    TImage masked = LoadImage(kLocation, IMAGE_MASKED | IMAGE_FILTERED);
    TImage plain = LoadImage(kLocation, IMAGE_NONE);
    FUZZ_CHECK(masked.IsEmpty() == !decoded && plain.IsEmpty() == !decoded);
    if (!decoded) return 0;
    FUZZ_CHECK(masked.Width() == width && masked.Height() == height);
    masked.MidHandle();

    // A strip cut into cells, as the saucer's frames are.
    SetDefaultImageFlags(IMAGE_MASKED | IMAGE_FILTERED);
    TImage strip = LoadAnimImage(kLocation, width / 2 > 0 ? width / 2 : 1, height, 0, 2);
    if (!strip.IsEmpty()) strip.MidHandle();

    for (const TPose& pose : kPoses) {
        SetTransform(pose.degrees, pose.scaleX, pose.scaleY);
        for (const TBlend blend : {TBlend::Masked, TBlend::Alpha, TBlend::Light}) {
            SetBlend(blend);
            SetAlpha(blend == TBlend::Masked ? 1.0f : 0.6f);
            DrawImage(masked, 400, 300);
            DrawImage(plain, -3.5f, 598.25f);
            if (!strip.IsEmpty()) DrawImage(strip, 799, 1, 1);
        }
        (void)ImagesCollide(masked, 400, 300, shipPicture, 410, 305);
        (void)ImagesCollide(shipPicture, 0, 0, masked, 5, -5);
        (void)ImagesCollide(masked, 100, 100, plain, 100 + width / 3, 100 - height / 4);
    }
    ClearCanvas();
    ResetDrawState();
    return 0;
}
