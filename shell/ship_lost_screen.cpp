// The ship-lost and game-over screen, with the name entry for a new high score.
#include "shell/ship_lost_screen.h"

#include <algorithm>
#include <string_view>

#include "platform/canvas.h"
#include "platform/keyboard.h"
#include "platform/touch.h"
#include "shell/flow.h"
#include "state/assets.h"
#include "state/game_values.h"
#include "state/pad_actions.h"

namespace {

// The letters the pad's picker steps through, in order.
constexpr std::string_view kPickerLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ";
constexpr int kCursorGap = 2;     // pixels between the name and its cursor
constexpr int kCursorHeight = 2;  // pixels

std::size_t nameCursor = 0;

bool AsksForName() { return game.shipsLeft == 0 && ScoreEntersTable(game.score); }

bool PadInUse() { return LastInputDevice() == TInputDevice::Pad; }

// The letter a typed character stands for in a name, or 0 for one a name cannot hold.
char NameLetter(char typed) {
    if (typed >= 'a' && typed <= 'z') return static_cast<char>(typed - 'a' + 'A');
    if ((typed >= 'A' && typed <= 'Z') || (typed >= '0' && typed <= '9') || typed == ' ') return typed;
    return 0;
}

// The last place the cursor may stand on: after the last letter while the name has room,
// on the last letter once it is full.
std::size_t LastCursorPlace() {
    const std::size_t size = game.playerName.size();
    return size < kNameLengthLimit ? size : size - 1;
}

// The cursor under the name drawn from x `nameX`, for a pad player.
void DrawNameCursor(int nameX) {
    const std::size_t place = NameCursor();
    const std::string_view name = game.playerName;
    const int x = nameX + TextWidth(name.substr(0, place));
    const int width = place < name.size() ? TextWidth(name.substr(place, 1)) : TextWidth("A");
    DrawRect(static_cast<float>(x), static_cast<float>(220 + assets.smallFont.Height() + kCursorGap),
             static_cast<float>(width), kCursorHeight);
}

}  // namespace

void UpdateShipLostScreen() {
    if (AsksForName()) UpdateNameEntry();
}

void DrawShipLostScreen() {
    SetTransform(0, 1, 1);
    SetBlend(TBlend::Light);
    SetAlpha(1);
    SetColor(255, 255, 255);
    if (game.shipsLeft == 0) {
        if (AsksForName()) {
            DrawCentredText("New High Score!", 160);
            DrawCentredText("Enter your name", 180);
            const int nameX = DrawCentredText(game.playerName, 220);
            if (PadInUse()) DrawNameCursor(nameX);
        }
    }
    DrawCentredText(ShipLostPrompt(), 260);
}

const char* ShipLostPrompt() {
    // On a touch screen the pad is the page's controls, whose A is the OK button.
    const bool touch = PadInUse() && TouchControlsShown();
    if (touch) return game.shipsLeft == 0 ? "Tap OK to Retry" : "Tap OK to Continue";
    if (game.shipsLeft == 0) return PadInUse() ? "Press A to Retry" : "Press ENTER to Retry";
    return PadInUse() ? "Press A to Continue" : "Press Space to Continue";
}

bool NameEntryShown() { return game.state == STATE_SHIP_LOST && AsksForName(); }

void UpdateNameEntry() {
    // BACKSPACE always works, so a name that grew past the limit in one frame can still be
    // shortened. Text typed while the name is full is still taken, and dropped: left
    // pending, it would all land in the name at once after the next BACKSPACE. The typed
    // text, not the keys, gives the letters, so a shifted key adds its own character (a "!"
    // on the 1 key is no digit) and the order typed is kept.
    const bool full = game.playerName.size() >= kNameLengthLimit;
    const std::string typed = TakeTypedText();
    bool changed = false;
    for (const char character : typed) {
        const char letter = NameLetter(character);
        if (letter != 0 && !full) {
            game.playerName += letter;
            changed = true;
        }
    }
    if (KeyHit(VK_BACK) && !game.playerName.empty()) {
        game.playerName.pop_back();
        changed = true;
    }
    if (changed) nameCursor = game.playerName.size();
    // The pad's letter picker: the letter under the cursor first, then the cursor.
    for (int step = PadActionHit(TPadAction::LetterUp); step > 0; --step) PickNameLetter(1);
    for (int step = PadActionHit(TPadAction::LetterDown); step > 0; --step) PickNameLetter(-1);
    for (int step = PadActionHit(TPadAction::CursorRight); step > 0; --step) MoveNameCursor(1);
    for (int step = PadActionHit(TPadAction::CursorLeft); step > 0; --step) MoveNameCursor(-1);
}

void PickNameLetter(int step) {
    const std::size_t place = NameCursor();
    if (place == game.playerName.size()) {
        if (game.playerName.size() >= kNameLengthLimit) return;
        game.playerName += kPickerLetters.front();
        return;
    }
    const int count = static_cast<int>(kPickerLetters.size());
    const std::size_t found = kPickerLetters.find(game.playerName[place]);
    const int index = found == std::string_view::npos ? 0 : static_cast<int>(found);
    game.playerName[place] = kPickerLetters[static_cast<std::size_t>(((index + step) % count + count) % count)];
}

void MoveNameCursor(int step) {
    const std::size_t place = NameCursor();
    if (step < 0 && place > 0) nameCursor = place - 1;
    if (step > 0) nameCursor = std::min(place + 1, LastCursorPlace());
}

std::size_t NameCursor() {
    if (game.playerName.empty()) return 0;
    return std::min(nameCursor, LastCursorPlace());
}

void ResetNameEntry() { nameCursor = 0; }
