// The title menu.
#include "shell/title_menu.h"

#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "records/high_scores.h"
#include "records/online.h"
#include "shell/flow.h"
#include "shell/menu.h"
#include "state/assets.h"
#include "state/game_values.h"

namespace {

constexpr int kItemStart = 1, kItemOptions = 2, kItemExit = 3;

constexpr TMenuItem kItems[] = {{"Start", 200}, {"Options", 250}, {"Exit", 300}};

// The high-score table's place, and with the world's table on, its heading's and the line
// saying where the last game came.
constexpr int kTableX = 250, kTableY = 450;
constexpr int kHeadingY = 425;
constexpr int kLastGameY = 380;
constexpr int kRowStep = 20;
constexpr int kScoreColumn = 250;  // from the names' x to the scores'
// Each table shows this long before the other takes its place (ms).
constexpr int kTableTurnMs = 5000;
// A world's table older than this says how old it is (ms).
constexpr std::int64_t kStaleMs = 2 * 60 * 1000;

// The world's table has its turn now: there is one to show, and the clock says so.
bool WorldTableShownNow() { return WorldTable().fetchedMs != 0 && (ElapsedMilliseconds() / kTableTurnMs) % 2 == 1; }

std::string WorldHeading() {
    const std::int64_t age = WallClockMilliseconds() - WorldTable().fetchedMs;
    if (age < kStaleMs) return "World";
    const std::int64_t minutes = age / 60000, hours = minutes / 60, days = hours / 24;
    const auto ago = [](std::int64_t count, const char* unit) {
        return std::to_string(count) + " " + unit + (count == 1 ? "" : "s") + " ago";
    };
    return "World - " + (days > 0 ? ago(days, "day") : hours > 0 ? ago(hours, "hour") : ago(minutes, "minute"));
}

// The top of the world's table: each entry's rank before its name, its score in the
// scores' column, as the local table lays them out.
void DrawWorldTable() {
    const TWorldTable& world = WorldTable();
    if (world.entries.empty()) {
        DrawText("No game is listed yet", kTableX, kTableY);
        return;
    }
    int row = 0;
    for (const TWorldEntry& entry : world.entries) {
        const float y = static_cast<float>(kTableY + kRowStep * row++);
        DrawText(std::to_string(entry.rank) + ". " + entry.name, kTableX, y);
        DrawText(std::to_string(entry.score), kTableX + kScoreColumn, y);
    }
}

}  // namespace

void OpenTitleMenu() {
    game.menuChoice = kItemStart;
    game.state = STATE_TITLE;
}

void DrawTitleMenu() {
    SetTransform(0, 1, 1);
    // The items take the colour, alpha and blend that the stars and asteroids left.
    SetFont(&assets.largeFont);
    DrawCentredText("Vorrakai", 100);
    DrawMenuItems(kItems);
    SetFont(&assets.smallFont);
    DrawText("V 1", 20, 570);
    DrawMenuHighlight(MenuItemY(kItems, kItemStart, game.menuChoice));

    SetAlpha(1);
    SetColor(225, 255, 255);
    SetFont(&assets.smallFont);
    // With the world's table turned on, the title shows it and the local one in turn, each
    // under a heading saying which; otherwise the local table alone, as it always was.
    if (OnlineOn() && WorldTableShownNow()) {
        DrawText(WorldHeading(), kTableX, kHeadingY);
        DrawWorldTable();
    } else {
        if (OnlineOn()) DrawText("Local", kTableX, kHeadingY);
        highScores.Draw(kTableX, kTableY);
    }
    if (OnlineOn() && !LastGameInTheWorld().empty()) DrawCentredText(LastGameInTheWorld(), kLastGameY);
}

void UpdateTitleMenu() {
    if (KeyHit(VK_RETURN)) {
        switch (game.menuChoice) {
            // Play begins: the highlight stays on Start for the title after the game.
            case kItemStart: StartLevel(); return;
            case kItemOptions: ShowOptionsScreen(); break;
            case kItemExit: game.quit = true; break;
            default: break;
        }
    }
    MoveMenuChoice(kItemStart, kItemExit);
}

int TitleMenuItemAt(int x, int y) { return MenuItemAt(kItems, kItemStart, x, y); }
