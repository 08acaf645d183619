// Reference pictures for the end-to-end tests: the options screen's two notices, "Options
// Saved" and "Options not saved", each drawn alone on a black canvas the size of the
// window, with the fonts loaded as the game's start-up loads them. The test compares the
// notice's band of the game's window with both, so that it tells the two apart by their
// shapes, not by how much of the band is lit.
//
//   notice_pictures FOLDER   writes FOLDER/saved.png and FOLDER/not-saved.png
//
// It starts the game without a display in the current folder (which it reads game.opt
// from, as start-up does), so it is run in a scratch folder with SDL's dummy drivers.
#include <cstdio>
#include <string>

#include "platform/canvas.h"
#include "platform/png_write.h"
#include "shell/game.h"
#include "state/assets.h"
#include "state/game_values.h"

namespace {

// Where the options screen centres its notice, and how (records/options_screen.cpp).
constexpr int kNoticeY = 500;

bool WriteNotice(const char* text, const std::string& path) {
    ClearCanvas();
    ResetDrawState();
    SetFont(&assets.smallFont);
    // Blended by its coverage, as on the options screen, whose highlight (drawn just
    // before) leaves alpha blending set.
    SetBlend(TBlend::Alpha);
    SetAlpha(1.0f);
    SetColor(255, 255, 255);
    DrawCentredText(text, kNoticeY);
    const TWriteResult written = SavePixmapPng(GrabPixmap(0, 0, CanvasWidth(), CanvasHeight()), path, 1);
    if (!written) std::fprintf(stderr, "notice_pictures: cannot write %s\n", path.c_str());
    return static_cast<bool>(written);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    if (!StartUp(TStartUpDisplay::Headless)) return 1;
    const std::string folder = argv[1];
    const bool saved = WriteNotice("Options Saved", folder + "/saved.png");
    const bool notSaved = WriteNotice("Options not saved", folder + "/not-saved.png");
    return saved && notSaved ? 0 : 1;
}
