// Reference pictures for the end-to-end tests, drawn by the game's own code, each alone on
// a black canvas the size of the window, with the fonts loaded as the game's start-up
// loads them:
//   - the options screen's two notices, "Options Saved" and "Options not saved". The test
//     compares the notice's band of the game's window with both, so that it tells the two
//     apart by their shapes, not by how much of the band is lit;
//   - the ship-lost screen's two prompts for a keyboard player, "Press Space to Continue"
//     and "Press ENTER to Retry". They are drawn by adding light to the moving field, so the
//     test looks for every pixel of the prompt at least as bright in the window: sparks or
//     a ship crossing the prompt's rows never pass for it, and never hide it;
//   - the notice of a pause the game made itself (the window lost the focus), for a keyboard
//     player: "Paused - press Pause to resume", drawn the same way.
//
//   - the title with the world's table in its turn, one entry listed (the end-to-end test
//     of the world's table gives its score and name).
//
//   reference_pictures FOLDER   writes saved.png, not-saved.png, continue.png, retry.png and
//                               paused.png into FOLDER
//   reference_pictures FOLDER world SCORE [NAME]
//                               writes world.png: the title showing the world's table
//                               with that one entry at rank 1
//
// It starts the game without a display in the current folder (which it reads game.opt and
// highscores.dat from, as start-up does), so it is run in an empty scratch folder with
// SDL's dummy drivers.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/png_write.h"
#include "records/online.h"
#include "shell/game.h"
#include "shell/hud.h"
#include "shell/ship_lost_screen.h"
#include "shell/title_menu.h"
#include "state/assets.h"
#include "state/game_values.h"

namespace {

// Where the options screen centres its notice, and how (records/options_screen.cpp).
constexpr int kNoticeY = 500;

bool WriteCanvas(const std::string& path) {
    const TWriteResult written = SavePixmapPng(GrabPixmap(0, 0, CanvasWidth(), CanvasHeight()), path, 1);
    if (!written) std::fprintf(stderr, "reference_pictures: cannot write %s\n", path.c_str());
    return static_cast<bool>(written);
}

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
    return WriteCanvas(path);
}

// The ship-lost screen as it is drawn over the field, with `shipsLeft` ships left and no
// score (so no high-score name is asked for), in the heads-up text's font, drawn just before.
bool WritePrompt(int shipsLeft, const std::string& path) {
    ClearCanvas();
    ResetDrawState();
    SetFont(&assets.smallFont);
    game.shipsLeft = shipsLeft;
    game.score = 0;
    DrawShipLostScreen();
    return WriteCanvas(path);
}

// The title draws its world's table only when the world's table is turned on: turned on
// here, in the scratch folder the tool runs in, for a server nobody asks.
bool ChooseScoresServerForDrawing() {
    std::string reason;
    if (!ChooseScoresServer("http://127.0.0.1:9", reason)) {
        std::fprintf(stderr, "reference_pictures: %s\n", reason.c_str());
        return false;
    }
    StartOnline();
    return true;
}

bool WritePauseNotice(const std::string& path) {
    ClearCanvas();
    ResetDrawState();
    DrawOutsidePauseNotice();
    return WriteCanvas(path);
}

// The title as it is drawn in the world's turn, over nothing: the menu, the heading, the
// entry. (On the screen the stars and asteroids are under it; the menu's words and the
// table's are drawn over them.)
bool WriteWorldTitle(int score, const std::string& name, const std::string& path) {
    ClearCanvas();
    ResetDrawState();
    TWorldTable table;
    table.entries.push_back({1, score, name});
    SetWorldTableForTesting(table);
    UseManualClock(5000);  // the world's table has its turn from 5 s to 10 s
    DrawTitleMenu();
    return WriteCanvas(path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && !(argc >= 4 && argc <= 5 && std::string(argv[2]) == "world")) {
        std::fprintf(stderr, "usage: %s FOLDER [world SCORE [NAME]]\n", argv[0]);
        return 2;
    }
    if (!StartUp(TStartUpDisplay::Headless)) return 1;
    const std::string folder = argv[1];
    if (argc >= 4) {
        // The title is drawn with the world's table only while it is turned on.
        if (!ChooseScoresServerForDrawing()) return 1;
        return WriteWorldTitle(std::atoi(argv[3]), argc == 5 ? argv[4] : "", folder + "/world.png") ? 0 : 1;
    }
    const bool saved = WriteNotice("Options Saved", folder + "/saved.png");
    const bool notSaved = WriteNotice("Options not saved", folder + "/not-saved.png");
    const bool next = WritePrompt(1, folder + "/continue.png");
    const bool retry = WritePrompt(0, folder + "/retry.png");
    const bool paused = WritePauseNotice(folder + "/paused.png");
    return saved && notSaved && next && retry && paused ? 0 : 1;
}
