// The options screen: its rows, its highlight, and the two input modes (moving between
// rows, and waiting for the activated row's input).
#include "records/options_screen.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/canvas.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/touch.h"
#include "records/options.h"
#include "state/assets.h"
#include "state/bindings.h"
#include "state/game_values.h"
#include "state/pad_actions.h"

TOptionsScreen optionsScreen;

namespace {

constexpr int kRowScreen = 1;
constexpr int kRowFirstKey = 2;  // then one row per control, in TControl's order
constexpr int kRowSave = kRowFirstKey + kControlCount;
constexpr int kRowDefaults = 9;
constexpr int kRowExit = 10;
constexpr int kRowCount = kOptionsRowCount;

constexpr int kHighlightWidth = 175;  // pixels
constexpr int kHighlightHeight = 20;  // pixels
constexpr float kHighlightAlpha = 0.3f;

constexpr int kTitleY = 100;
constexpr int kNoticeY = 500;
constexpr int kHintX = 90;
constexpr int kHintY = 500;
constexpr int kPadHintY = 530;  // below where the Save notice shows

struct TOptionsRow {
    const char* label;
    int labelX, labelY;
    int highlightX, highlightY;
};

// Rows 1 to 10 in navigation order. The setting rows show their value at x 500 and are
// highlighted over the value column; the three buttons are highlighted over their label.
constexpr TOptionsRow kRows[kRowCount] = {
    {"Screen", 200, 200, 480, 200},       {"Fire", 200, 220, 480, 220},           {"Shield", 200, 240, 480, 240},
    {"Thrust", 200, 260, 480, 260},       {"Reverse Thrust", 200, 280, 480, 280}, {"Rotate Left", 200, 300, 480, 300},
    {"Rotate Right", 200, 320, 480, 320}, {"Save", 150, 450, 120, 450},           {"Defaults", 330, 450, 300, 450},
    {"Exit", 550, 450, 520, 450},
};
constexpr int kValueX = 500;

const TOptionsRow& Row(int row) { return kRows[row - 1]; }

// The working-copy binding of a key row: rows 2 to 7 are the controls in their order.
std::int32_t& EditKey(int row) { return options.editKeys[static_cast<TControl>(row - kRowFirstKey)]; }

void DrawRows() {
    for (int row = 1; row <= kRowCount; ++row) {
        DrawText(Row(row).label, static_cast<float>(Row(row).labelX), static_cast<float>(Row(row).labelY));
    }
    const float screenY = static_cast<float>(Row(kRowScreen).labelY);
    DrawText(options.editScreen == 0 ? "Window" : "Full", kValueX, screenY);
    for (int row = kRowFirstKey; row < kRowSave; ++row) {
        DrawText(KeyName(EditKey(row)), kValueX, static_cast<float>(Row(row).labelY));
    }
}

void DrawHighlight() {
    SetBlend(TBlend::Alpha);
    SetAlpha(kHighlightAlpha);
    // Green while a row waits for its input; the colour is the state at the frame's start.
    if (optionsScreen.capturing) {
        SetColor(0, 255, 0);
    } else {
        SetColor(0, 0, 255);
    }
    DrawRect(static_cast<float>(Row(optionsScreen.row).highlightX),
             static_cast<float>(Row(optionsScreen.row).highlightY), kHighlightWidth, kHighlightHeight);
}

// Moving between rows. Returns true when the player leaves.
bool Navigate() {
    if (KeyHit(VK_DOWN) > 0) {
        ++optionsScreen.row;
        if (optionsScreen.row > kRowCount) optionsScreen.row = 1;
    }
    if (KeyHit(VK_UP) > 0) {
        --optionsScreen.row;
        if (optionsScreen.row < 1) optionsScreen.row = kRowCount;
    }
    if (KeyHit(VK_RETURN) > 0) {
        // Earlier presses must not become the row's input; this also drops the ENTER.
        FlushKeys();
        optionsScreen.capturing = true;
    }
    return KeyHit(VK_ESCAPE) > 0;
}

// The window/full-screen row waits for an arrow key. The keys it does not ask keep their
// hits, so an ESCAPE pressed meanwhile acts in the first navigating frame after the wait.
void CaptureScreenSetting() {
    SetAlpha(1.0f);
    SetColor(255, 255, 255);
    DrawText("This change takes effect the next time you start the game", kHintX, kHintY);
    for (const int arrow : {VK_DOWN, VK_UP, VK_LEFT, VK_RIGHT}) {
        if (KeyHit(arrow) > 0) {
            // A value other than 0 or 1 comes only from a hand-edited file; it is left alone.
            if (options.editScreen == 1) {
                options.editScreen = 0;
            } else if (options.editScreen == 0) {
                options.editScreen = 1;
            }
            optionsScreen.capturing = false;
            return;
        }
    }
}

// The notice tells the truth: a player who is told "Options Saved" expects the bindings
// back on the next start. A save is told saved only once the file is kept for good, which
// in the browser the page's storage says a moment after the write.
void DecideSaveNotice() {
    if (optionsScreen.notice != TSaveNotice::Saving) return;
    const TWriteResult kept = SaveOutcome(options.fileName);
    if (kept.error == kErrorSaveUnderWay) return;
    optionsScreen.notice = kept ? TSaveNotice::Saved : TSaveNotice::NotSaved;
    if (!kept) std::fprintf(stderr, "%s\n", DescribeWriteFailure(options.fileName, kept.error).c_str());
}

// The activated row acts. Returns true when the player leaves.
bool Capture() {
    if (optionsScreen.row == kRowScreen) {
        CaptureScreenSetting();
        return false;
    }
    if (optionsScreen.row < kRowSave) {
        // A pad cannot give a key: its B (or Back) leaves the row as it was.
        if (PadActionHit(TPadAction::CancelKeyWait) > 0) {
            optionsScreen.capturing = false;
            return false;
        }
        if (LastInputDevice() == TInputDevice::Pad) {
            SetAlpha(1.0f);
            SetColor(255, 255, 255);
            // (On a touch screen the page's Back button is the one that cancels.)
            DrawCentredText(TouchControlsShown() ? "Press a key - Back cancels" : "Press a key - B cancels", kPadHintY);
        }
        // No key is refused: ENTER and ESCAPE can be bound too, and ESCAPE does not cancel.
        const int code = TGameOptions::ScanKeyHit();
        if (code < kScanKeyCount) {
            EditKey(optionsScreen.row) = code;
            optionsScreen.capturing = false;
        }
        return false;
    }
    optionsScreen.capturing = false;
    if (optionsScreen.row == kRowSave) {
        options.CommitEdit();
        // A recorded game played again changes no file of the player's.
        TWriteResult saved{true, 0};
        if (!game.replay) saved = options.Save();
        // Read the file back, so what is in force is what the file holds (the old contents
        // when it could not be written). A replay is given what the recorded game read.
        LoadOptions();
        if (game.replay) {
            optionsScreen.notice = TSaveNotice::Saved;
            return false;
        }
        optionsScreen.notice = saved ? TSaveNotice::Saving : TSaveNotice::NotSaved;
        if (!saved) std::fprintf(stderr, "%s\n", DescribeWriteFailure(options.fileName, saved.error).c_str());
        DecideSaveNotice();
        return false;
    }
    if (optionsScreen.row == kRowDefaults) {
        options.SetEditDefaults();
        return false;
    }
    return optionsScreen.row == kRowExit;  // the only row left: Exit leaves
}

}  // namespace

void OpenOptionsScreen() {
    options.BeginEdit();
    optionsScreen.open = true;
}

bool OptionsScreenFrame() {
    SetFont(&assets.largeFont);
    SetTransform(0.0f, 1.0f, 1.0f);
    SetBlend(TBlend::Masked);
    SetAlpha(1.0f);
    SetColor(255, 255, 255);
    DrawCentredText("Options", kTitleY);

    SetFont(&assets.smallFont);
    DrawRows();
    DrawHighlight();

    const bool leaving = optionsScreen.capturing ? Capture() : Navigate();
    DecideSaveNotice();

    if (optionsScreen.notice == TSaveNotice::Saved || optionsScreen.notice == TSaveNotice::NotSaved) {
        SetColor(255, 255, 255);
        SetAlpha(1.0f);
        DrawCentredText(optionsScreen.notice == TSaveNotice::Saved ? "Options Saved" : "Options not saved", kNoticeY);
    }
    return leaving;
}

void CloseOptionsScreen() {
    optionsScreen.open = false;
    optionsScreen.notice = TSaveNotice::None;
}

void ResetOptionsScreen() { optionsScreen = TOptionsScreen{}; }

bool OptionsScreenIsOpen() { return optionsScreen.open; }

bool OptionsScreenWaitsForArrow() { return optionsScreen.capturing && optionsScreen.row == kRowScreen; }

int OptionsRowAt(int x, int y) {
    // The setting rows are one line of text apart: each takes its own line, from a little
    // before its label to past its value. The buttons share a line with room around it.
    constexpr int kSettingLeft = 150, kSettingRight = 700;
    constexpr int kButtonSlack = 15;  // above and below a button's highlight
    for (int row = 1; row <= kRowCount; ++row) {
        const TOptionsRow& shown = Row(row);
        if (row < kRowSave) {
            if (x >= kSettingLeft && x < kSettingRight && y >= shown.labelY && y < shown.labelY + kHighlightHeight) {
                return row;
            }
        } else if (x >= shown.highlightX && x < shown.highlightX + kHighlightWidth &&
                   y >= shown.highlightY - kButtonSlack && y < shown.highlightY + kHighlightHeight + kButtonSlack) {
            return row;
        }
    }
    return 0;
}

bool OptionsScreenWaitsForKey() {
    return optionsScreen.capturing && optionsScreen.row > kRowScreen && optionsScreen.row < kRowSave;
}
