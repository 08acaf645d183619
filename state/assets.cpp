// The assets' table: which resource fills which member, and how a picture is made from its
// file. Every picture names its own flags, so the pictures do not depend on when they are
// loaded.
#include "state/assets.h"

#include <string>
#include <string_view>
#include <utility>
#include <variant>

TAssets assets;

namespace {

// A sprite is masked (black is clear) and smoothed when turned or scaled.
constexpr int kSprite = IMAGE_MASKED | IMAGE_FILTERED;

// A picture: its flags, its cells (square, left to right; one cell is the whole picture)
// and whether its handle is its middle (the top-left corner otherwise).
struct TPictureLoad {
    TImage TAssets::*member;
    int flags = kSprite;
    int cellSide = 0;  // pixels; 0 for a single picture
    int cells = 1;
    bool midHandle = true;
};
struct TSoundLoad {
    TSound TAssets::*member;
};
struct TFontLoad {
    TFont TAssets::*member;
    int pixelSize;
};

struct TAssetRow {
    std::string_view name;  // the registered resource name
    std::variant<TPictureLoad, TSoundLoad, TFontLoad> load;
};

const TAssetRow kAssetTable[] = {
    {"res/lg.png", TPictureLoad{&TAssets::largeImage}},
    {"res/med.png", TPictureLoad{&TAssets::mediumImage}},
    {"res/sm.png", TPictureLoad{&TAssets::smallImage}},
    {"res/lg.wav", TSoundLoad{&TAssets::largeSound}},
    {"res/med.wav", TSoundLoad{&TAssets::mediumSound}},
    {"res/sm.wav", TSoundLoad{&TAssets::smallSound}},
    {"res/ship.png", TPictureLoad{&TAssets::shipImage}},
    {"res/shield.png", TPictureLoad{&TAssets::shieldImage}},
    {"res/thrust.wav", TSoundLoad{&TAssets::thrustSound}},
    {"res/whoosh03.wav", TSoundLoad{&TAssets::shieldSound}},
    {"res/missile.png", TPictureLoad{&TAssets::missileImage}},
    {"res/ufomissile.png", TPictureLoad{&TAssets::ufoMissileImage}},
    {"res/shot.wav", TSoundLoad{&TAssets::shotSound}},
    {"res/shipexplode.wav", TSoundLoad{&TAssets::explodeSound}},
    {"res/ufo.png", TPictureLoad{&TAssets::ufoImage, kSprite, 32, 4}},
    {"res/turret.png", TPictureLoad{&TAssets::turretImage}},
    {"res/ufothrust.wav", TSoundLoad{&TAssets::ufoThrustSound}},
    // The spark is lit by its own alpha, which gives its round, fading shape: no mask
    // colour and no smoothing, drawn from its corner.
    {"res/spark.png", TPictureLoad{&TAssets::sparkImage, IMAGE_NONE, 0, 1, false}},
    {"res/play-bold.ttf", TFontLoad{&TAssets::largeFont, 42}},
    {"res/play-regular.ttf", TFontLoad{&TAssets::smallFont, 18}},
    {"res/extraship.wav", TSoundLoad{&TAssets::extraShipSound}},
};

// The "incbin::" location the loaders take.
std::string LocationOf(std::string_view name) { return "incbin::" + std::string(name); }

void Load(const std::string& location, const TPictureLoad& picture) {
    TImage image = picture.cellSide > 0
                       ? LoadAnimImage(location, picture.cellSide, picture.cellSide, 0, picture.cells, picture.flags)
                       : LoadImage(location, picture.flags);
    if (picture.midHandle) image.MidHandle();
    assets.*picture.member = std::move(image);
}
void Load(const std::string& location, const TSoundLoad& sound) { assets.*sound.member = LoadSound(location); }
void Load(const std::string& location, const TFontLoad& font) {
    assets.*font.member = LoadFont(location, font.pixelSize, true);
}

}  // namespace

void LoadAssets() {
    for (const TAssetRow& row : kAssetTable) {
        const std::string location = LocationOf(row.name);
        std::visit([&location](const auto& load) { Load(location, load); }, row.load);
    }
}
