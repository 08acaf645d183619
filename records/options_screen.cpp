// The options screen: its rows, its highlight, and the two input modes (moving between
// rows, and waiting for the activated row's input).
#include "records/options_screen.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/canvas.h"
#include "platform/keyboard.h"
#include "records/options.h"
#include "state/game_values.h"
#include "state/start_values.h"

int optionsRow;  // start values in ResetOptionsScreen
int optionsCapturing;
int optionsSaved;
int optionsSaveFailed;

namespace {

bool optionsScreenOpen;  // from OpenOptionsScreen to CloseOptionsScreen

constexpr int kRowScreen = 1;
constexpr int kRowSave = 8;
constexpr int kRowDefaults = 9;
constexpr int kRowExit = 10;
constexpr int kRowCount = 10;

constexpr int kHighlightWidth = 175;  // pixels
constexpr int kHighlightHeight = 20;  // pixels
constexpr float kHighlightAlpha = 0.3f;

constexpr int kTitleY = 100;
constexpr int kNoticeY = 500;
constexpr int kHintX = 90;
constexpr int kHintY = 500;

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

// The working-copy field of a key row (2 to 7), in the order of the rows.
std::int32_t& EditKey(int row) {
    std::int32_t* const fields[] = {
        &options.editFire,          &options.editShield,     &options.editThrust,
        &options.editReverseThrust, &options.editRotateLeft, &options.editRotateRight,
    };
    return *fields[row - 2];
}

void DrawRows() {
    for (int row = 1; row <= kRowCount; ++row) {
        DrawText(Row(row).label, static_cast<float>(Row(row).labelX), static_cast<float>(Row(row).labelY));
    }
    const float screenY = static_cast<float>(Row(kRowScreen).labelY);
    DrawText(options.editScreen == 0 ? "Window" : "Full", kValueX, screenY);
    for (int row = 2; row < kRowSave; ++row) {
        DrawText(options.KeyName(EditKey(row)), kValueX, static_cast<float>(Row(row).labelY));
    }
}

void DrawHighlight() {
    SetBlend(TBlend::Alpha);
    SetAlpha(kHighlightAlpha);
    // Green while a row waits for its input; the colour is the state at the frame's start.
    if (optionsCapturing == 1) {
        SetColor(0, 255, 0);
    } else {
        SetColor(0, 0, 255);
    }
    DrawRect(static_cast<float>(Row(optionsRow).highlightX), static_cast<float>(Row(optionsRow).highlightY),
             kHighlightWidth, kHighlightHeight);
}

// Moving between rows. Returns true when the player leaves.
bool Navigate() {
    if (KeyHit(VK_DOWN) > 0) {
        ++optionsRow;
        if (optionsRow > kRowCount) optionsRow = 1;
    }
    if (KeyHit(VK_UP) > 0) {
        --optionsRow;
        if (optionsRow < 1) optionsRow = kRowCount;
    }
    if (KeyHit(VK_RETURN) > 0) {
        // Earlier presses must not become the row's input; this also drops the ENTER.
        FlushKeys();
        optionsCapturing = 1;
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
            optionsCapturing = 0;
            return;
        }
    }
}

// The activated row acts. Returns true when the player leaves.
bool Capture() {
    if (optionsRow == kRowScreen) {
        CaptureScreenSetting();
        return false;
    }
    if (optionsRow < kRowSave) {
        // No key is refused: ENTER and ESCAPE can be bound too, and ESCAPE does not cancel.
        const int code = TGameOptions::ScanKeyHit();
        if (code < kScanKeyCount) {
            EditKey(optionsRow) = code;
            optionsCapturing = 0;
        }
        return false;
    }
    optionsCapturing = 0;
    if (optionsRow == kRowSave) {
        options.CommitEdit();
        const TWriteResult saved = options.Save();
        // Read the file back, so what is in force is what the file holds (the old contents
        // when it could not be written).
        LoadOptions();
        // The notice tells the truth: a player who is told "Options Saved" expects the
        // bindings back on the next start.
        optionsSaved = saved ? 1 : 0;
        optionsSaveFailed = saved ? 0 : 1;
        if (!saved) std::fprintf(stderr, "%s\n", DescribeWriteFailure(options.fileName, saved.error).c_str());
        return false;
    }
    if (optionsRow == kRowDefaults) {
        options.SetEditDefaults();
        return false;
    }
    return optionsRow == kRowExit;  // the only row left: Exit leaves
}

}  // namespace

void OpenOptionsScreen() {
    options.BeginEdit();
    optionsScreenOpen = true;
}

bool OptionsScreenFrame() {
    SetFont(&largeFont);
    SetTransform(0.0f, 1.0f, 1.0f);
    SetBlend(TBlend::Masked);
    SetAlpha(1.0f);
    SetColor(255, 255, 255);
    DrawCentredText("Options", kTitleY);

    SetFont(&smallFont);
    DrawRows();
    DrawHighlight();

    const bool leaving = optionsCapturing == 1 ? Capture() : Navigate();

    if (optionsSaved == 1 || optionsSaveFailed == 1) {
        SetColor(255, 255, 255);
        SetAlpha(1.0f);
        DrawCentredText(optionsSaved == 1 ? "Options Saved" : "Options not saved", kNoticeY);
    }
    return leaving;
}

void CloseOptionsScreen() {
    optionsScreenOpen = false;
    optionsSaved = 0;
    optionsSaveFailed = 0;
}

void ResetOptionsScreen() {
    optionsRow = 1;
    optionsCapturing = 0;
    optionsSaved = 0;
    optionsSaveFailed = 0;
    optionsScreenOpen = false;
}

bool OptionsScreenIsOpen() { return optionsScreenOpen; }

bool OptionsScreenWaitsForArrow() { return optionsCapturing == 1 && optionsRow == kRowScreen; }

bool OptionsScreenWaitsForKey() { return optionsCapturing == 1 && optionsRow > kRowScreen && optionsRow < kRowSave; }

const TStartValues optionsScreenAtStart(ResetOptionsScreen);
