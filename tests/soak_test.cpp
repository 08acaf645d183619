// The soak: a simulated player mashes keys through every state and screen of the game, frame
// after frame, with several seeds. Every presented frame is checked against the rules that
// must always hold, the memory in use is watched for growth, and the files the game wrote
// are read back at the end.
//
// VORRAKAI_SOAK_FRAMES sets the frames of the whole soak (default 200000, shared evenly by
// the four seeds), so that a sanitizer build can run a shorter one; how often each screen
// was reached is then shown but not checked. VORRAKAI_SOAK_SEED runs that one seed alone, with the
// same frames per seed, to reproduce a failure.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/random.h"
#include "platform/sound.h"
#include "playfield/asteroid.h"
#include "playfield/missile.h"
#include "playfield/play_field.h"
#include "playfield/ship.h"
#include "playfield/spark.h"
#include "playfield/ufo.h"
#include "records/high_scores.h"
#include "records/options.h"
#include "records/options_screen.h"
#include "shell/flow.h"
#include "shell/frame.h"
#include "shell/game.h"
#include "shell/ship_lost_screen.h"
#include "state/game_values.h"
#include "tests/scenario.h"
#include "tests/system_support.h"
#include "tests/test_support.h"

#if defined(__SANITIZE_ADDRESS__)
#define SOAK_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_UNDER_ASAN 1
#endif
#endif

namespace {

constexpr int kDefaultSoakFrames = 200000;
constexpr std::uint32_t kDefaultSeeds[] = {0x5EED0001u, 0x5EED0002u, 0x5EED0003u, 0x5EED0004u};
constexpr int kSeedCount = static_cast<int>(std::size(kDefaultSeeds));
// Frames per seed below which the soak does not ask how far it went.
constexpr int kFullSeedFrames = kDefaultSoakFrames / kSeedCount;

constexpr int VK_TAB = 9, VK_END = 35, VK_HOME = 36, VK_INSERT = 45, VK_DELETE = 46;
constexpr int VK_NUMPAD0 = 96, VK_RSHIFT = 161, VK_RCONTROL = 163, VK_LMENU = 164;
constexpr int VK_COMMA = 188, VK_PERIOD = 190;

int EnvInt(const char* name, int fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 0);
    if (*end != '\0' || value <= 0 || value > INT_MAX) return fallback;
    return static_cast<int>(value);
}

int FramesPerSeed() { return std::max(1, EnvInt("VORRAKAI_SOAK_FRAMES", kDefaultSoakFrames) / kSeedCount); }

std::vector<std::uint32_t> SoakSeeds() {
    const char* text = std::getenv("VORRAKAI_SOAK_SEED");
    if (text != nullptr && *text != '\0') return {static_cast<std::uint32_t>(std::strtoul(text, nullptr, 0))};
    return {std::begin(kDefaultSeeds), std::end(kDefaultSeeds)};
}

std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// What the player is looking at, as the game itself has it. The ship-lost state shows two
// different screens.
enum TScreen { kTitle, kPlaying, kPaused, kGameMenu, kContinue, kGameOver, kOptions, kScreenCount };
constexpr const char* kScreenNames[kScreenCount] = {"title",     "playing",   "paused",        "in-game menu",
                                                    "ship lost", "game over", "options screen"};

TScreen ScreenShown() {
    if (OptionsScreenIsOpen()) return kOptions;
    switch (game.state) {
        case STATE_TITLE: return kTitle;
        case STATE_PLAYING: return kPlaying;
        case STATE_PAUSED: return kPaused;
        case STATE_GAME_MENU: return kGameMenu;
        default: return game.shipsLeft == 0 ? kGameOver : kContinue;
    }
}

bool IsNameCharacter(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' '; }

bool IsValidName(const std::string& name) { return std::all_of(name.begin(), name.end(), IsNameCharacter); }

// The built-in table that a first run shows is the only source of other characters.
bool IsBuiltInName(const std::string& name) {
    for (const char* builtIn : {"Tam", "Oz", "Kato4", "Perri", "Mumbo"}) {
        if (name == builtIn) return true;
    }
    return false;
}

// The simulated player. Each frame it looks at the screen and chooses the keys of the next
// frame, as a key table sees them from a real keyboard: a key held down gives one hit when
// it goes down, a tap is a press and a release between two frames.
class TSoakPlayer {
public:
    explicit TSoakPlayer(std::uint32_t seed) : random_(seed) {}

    void ChooseKeys(TScreen screen) {
        nameKeysTapped_ = 0;
        wanted_.fill(false);
        if (screen == kPlaying) HoldPlayKeys();
        ApplyHeld();
        switch (screen) {
            case kTitle: OnTitle(); break;
            case kPlaying: OnPlaying(); break;
            case kPaused: OnPaused(); break;
            case kGameMenu: OnGameMenu(); break;
            case kContinue: OnContinue(); break;
            case kGameOver: OnGameOver(); break;
            case kOptions: OnOptions(); break;
            default: break;
        }
    }

    void ReleaseAll() {
        wanted_.fill(false);
        ApplyHeld();
    }

    // Letters, digits and Space tapped for the frame to come: all a name can take in it.
    int NameKeysTapped() const { return nameKeysTapped_; }

    int f2Taps = 0;

private:
    bool Chance(double probability) { return static_cast<double>(random_() >> 8) < probability * 16777216.0; }
    int Below(int count) { return static_cast<int>(random_() % static_cast<std::uint32_t>(count)); }

    static bool InTable(int code) { return code >= 0 && code < kKeyCodeCount; }
    void Want(int code) {
        if (InTable(code)) wanted_[code] = true;
    }
    // A key the player already holds cannot be tapped.
    void Tap(int code) {
        if (!InTable(code) || down_[code]) return;
        ::Tap(code);
        if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9') || code == VK_SPACE) ++nameKeysTapped_;
    }
    void ApplyHeld() {
        for (int code = 0; code < kKeyCodeCount; ++code) {
            if (down_[code] && !wanted_[code]) ReleaseKey(code);
            if (!down_[code] && wanted_[code]) PressKey(code);
            down_[code] = wanted_[code];
        }
    }

    // Keys a player hits by mistake: they stay pending and act wherever they are read.
    void TapStray() {
        static constexpr int kStray[] = {VK_RETURN, VK_SPACE, VK_BACK, 'A', 'Q', '7', VK_UP, VK_DOWN, VK_TAB, VK_COMMA};
        Tap(kStray[Below(static_cast<int>(std::size(kStray)))]);
    }

    // Steering comes in spells of a few dozen frames: drifting about at random, or hunting,
    // turned toward the nearest asteroid. The shield goes up when something is about to
    // hit, which keeps the ship alive long enough to clear levels and set high scores; now
    // and then the player is careless, or holds the shield until it overheats, so that
    // ships are lost and games end.
    void HoldPlayKeys() {
        const TShip* ship = !playField.shipList.IsEmpty() ? playField.shipList.First() : nullptr;
        if (--steerFramesLeft_ <= 0) {
            steerFramesLeft_ = 10 + Below(50);
            hunting_ = Chance(0.6);
            turn_ = Below(3) - 1;
            thrust_ = Below(4) == 0 ? 1 : (Below(6) == 0 ? -1 : 0);
            if (Chance(1.0 / 25)) carelessFramesLeft_ = 200 + Below(300);
        }
        int turn = turn_;
        if (hunting_ && ship != nullptr) turn = TurnTowardNearestAsteroid(*ship);
        if (turn < 0) Want(keys[TControl::RotateLeft]);
        if (turn > 0) Want(keys[TControl::RotateRight]);
        if (thrust_ > 0) Want(keys[TControl::Thrust]);
        if (thrust_ < 0) Want(keys[TControl::ReverseThrust]);

        if (carelessFramesLeft_ > 0) --carelessFramesLeft_;
        if (shieldFramesLeft_ > 0) {
            --shieldFramesLeft_;
            Want(keys[TControl::Shield]);
        } else if (Chance(1.0 / 1500)) {
            shieldFramesLeft_ = 100 + Below(30);  // past 100 frames the shield overheats
        } else if (ship != nullptr && carelessFramesLeft_ == 0 && shield.charge > 10 && SomethingClose(*ship)) {
            Want(keys[TControl::Shield]);
        }
    }

    static float DistanceSquared(const TGameObject& a, const TGameObject& b) {
        const float ex = a.x - b.x, ey = a.y - b.y;
        return ex * ex + ey * ey;
    }

    static int TurnTowardNearestAsteroid(const TShip& ship) {
        const TAsteroid* nearest = nullptr;
        float best = 0;
        playField.asteroidList.ForEach([&](TAsteroid& asteroid) {
            const float distance = DistanceSquared(ship, asteroid);
            if (nearest == nullptr || distance < best) {
                nearest = &asteroid;
                best = distance;
            }
        });
        if (nearest == nullptr) return 0;
        double off = Atan2Deg(nearest->y - ship.y, nearest->x - ship.x) - ship.rotation;
        while (off > 180) off -= 360;
        while (off < -180) off += 360;
        return off > 8 ? 1 : (off < -8 ? -1 : 0);
    }

    static bool SomethingClose(const TShip& ship) {
        constexpr float kClose = 70.0f * 70.0f;  // pixels, squared
        bool close = false;
        playField.asteroidList.ForEach(
            [&](TAsteroid& asteroid) { close = close || DistanceSquared(ship, asteroid) < kClose; });
        playField.ufoList.ForEach([&](TUfo& ufo) { close = close || DistanceSquared(ship, ufo) < kClose; });
        return close;
    }

    void OnPlaying() {
        if (Chance(0.15)) Tap(keys[TControl::Fire]);
        if (Chance(1.0 / 600)) Tap(VK_PAUSE);
        if (Chance(1.0 / 450)) Tap(VK_ESCAPE);
        if (Chance(1.0 / 400)) TapStray();
        if (Chance(1.0 / 20000)) {
            Tap(VK_F2);
            ++f2Taps;
        }
    }

    void OnTitle() {
        // Enter is read before the arrows: both in one frame act on the item before the move.
        switch (game.menuChoice) {
            case 1:
                if (Chance(0.06)) Tap(VK_RETURN);
                if (Chance(0.06)) Tap(Chance(0.5) ? VK_UP : VK_DOWN);
                break;
            case 2:
                if (Chance(0.06)) Tap(VK_RETURN);
                if (Chance(0.08)) Tap(Chance(0.5) ? VK_UP : VK_DOWN);
                break;
            case 3:
                if (Chance(0.05)) Tap(VK_RETURN);
                if (Chance(0.1)) Tap(Chance(0.7) ? VK_DOWN : VK_UP);
                break;
            default:  // Cancel left from the in-game menu: no item, Enter does nothing
                if (Chance(0.03)) Tap(VK_RETURN);
                if (Chance(0.08)) Tap(Chance(0.5) ? VK_UP : VK_DOWN);
                break;
        }
    }

    void OnPaused() {
        if (Chance(0.03)) Tap(VK_PAUSE);
        if (Chance(0.02)) TapStray();
    }

    void OnGameMenu() {
        if (Chance(0.08)) Tap(VK_DOWN);
        if (Chance(0.05)) Tap(VK_UP);
        if (Chance(game.menuChoice == 3 ? 0.008 : 0.06)) Tap(VK_RETURN);
        if (Chance(0.015)) Tap(VK_ESCAPE);
    }

    void OnContinue() {
        if (Chance(0.05)) Tap(VK_SPACE);
        if (Chance(0.02)) TapStray();
    }

    // A key that types a character: its hit, and the text the system composes from it
    // (letters in either case, as Shift happens to be).
    void TypeKey(int code, char character) {
        if (!InTable(code) || down_[code]) return;
        Tap(code);
        TypeText(std::string(1, character));
    }

    void TapNameKey() {
        const int roll = Below(100);
        if (roll < 68) {
            const int letter = Below(26);
            TypeKey('A' + letter, static_cast<char>((Chance(0.5) ? 'a' : 'A') + letter));
        } else if (roll < 83) {
            const int digit = Below(10);
            TypeKey('0' + digit, static_cast<char>('0' + digit));
        } else if (roll < 91) {
            TypeKey(VK_SPACE, ' ');
        } else if (roll < 97) {
            Tap(VK_BACK);
        } else if (Chance(0.5)) {
            TypeKey(VK_COMMA, ',');  // punctuation adds nothing
        } else {
            TypeKey('1', '!');  // nor does a shifted digit
        }
    }

    void OnGameOver() {
        if (highScores.IsHighScore(game.score)) {
            if (Chance(0.3)) TapNameKey();
            if (Chance(0.05)) {  // two keys in one frame
                TapNameKey();
                TapNameKey();
            }
            if (Chance(1.0 / 80)) Tap(VK_RETURN);
        } else if (Chance(1.0 / 40)) {
            Tap(VK_RETURN);
        }
    }

    // The key given to a control row: mostly its default, so that play stays playable,
    // often some other key, now and then a key with a meaning of its own elsewhere.
    int BindingKey(int row) {
        static constexpr int kDefaults[] = {VK_LCONTROL, VK_LSHIFT, VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT};
        static constexpr int kPlain[] = {'A',       'D',         'S',       'W',        'Z',
                                         'X',       '1',         '5',       VK_TAB,     VK_HOME,
                                         VK_END,    VK_INSERT,   VK_DELETE, VK_NUMPAD0, VK_NUMPAD0 + 8,
                                         VK_RSHIFT, VK_RCONTROL, VK_LMENU,  VK_COMMA,   189 /* no name */,
                                         230 /* none */};
        static constexpr int kOdd[] = {VK_RETURN, VK_ESCAPE, VK_PAUSE, VK_BACK, VK_SPACE};
        const int roll = Below(100);
        if (roll < 55) return kDefaults[row - 2];
        if (roll < 97) return kPlain[Below(static_cast<int>(std::size(kPlain)))];
        return kOdd[Below(static_cast<int>(std::size(kOdd)))];
    }

    void OnOptions() {
        if (optionsScreen.capturing) {
            if (optionsScreen.row == 1) {
                if (Chance(0.3)) Tap(VK_LEFT + Below(4));
                // Escape and Enter do not end this wait; they act once it is over.
                if (Chance(0.03)) Tap(Chance(0.5) ? VK_ESCAPE : VK_RETURN);
            } else if (optionsScreen.row <= 7) {
                if (Chance(0.4)) Tap(BindingKey(optionsScreen.row));
            }
            return;  // Save, Defaults and Exit act in the next frame by themselves
        }
        if (Chance(0.15)) Tap(VK_DOWN);
        if (Chance(0.1)) Tap(VK_UP);
        if (Chance(0.1)) Tap(VK_RETURN);
        if (Chance(0.012)) Tap(VK_ESCAPE);
    }

    std::mt19937 random_;
    std::array<bool, kKeyCodeCount> down_{};
    std::array<bool, kKeyCodeCount> wanted_{};
    int steerFramesLeft_ = 0;
    int turn_ = 0;
    int thrust_ = 0;
    int shieldFramesLeft_ = 0;
    int carelessFramesLeft_ = 0;
    bool hunting_ = false;
    int nameKeysTapped_ = 0;
};

// What the checks compare from one presented frame to the next.
struct TSnapshot {
    TGameState state = STATE_TITLE;
    int score = 0;
    int level = 0;
    int shipsLeft = 0;
    bool newGamePending = true;
    bool highScoreSaved = false;
    int optionsRow = 1;
    bool optionsCapturing = false;
    bool optionsOpen = false;
    TScreen screen = kTitle;
    std::size_t asteroids = 0, missiles = 0, saucers = 0, sparks = 0, ships = 0;
    std::string playerName;
};

TSnapshot TakeSnapshot() {
    TSnapshot now;
    now.state = game.state;
    now.score = game.score;
    now.level = game.level;
    now.shipsLeft = game.shipsLeft;
    now.newGamePending = game.newGamePending;
    now.highScoreSaved = game.highScoreSaved;
    now.optionsRow = optionsScreen.row;
    now.optionsCapturing = optionsScreen.capturing;
    now.optionsOpen = OptionsScreenIsOpen();
    now.screen = ScreenShown();
    now.asteroids = playField.asteroidList.Count();
    now.missiles = playField.missileList.Count();
    now.saucers = playField.ufoList.Count();
    now.sparks = playField.sparkList.Count();
    now.ships = playField.shipList.Count();
    now.playerName = game.playerName;
    return now;
}

// Broken rules, each kept once with the first place it was seen and how often.
class TBrokenRules {
public:
    void Add(const std::string& rule, const std::string& where) {
        ++rules_.try_emplace(rule, TEntry{where, 0}).first->second.count;
    }
    bool Empty() const { return rules_.empty(); }
    std::string Describe() const {
        std::string text;
        for (const auto& [rule, entry] : rules_) {
            text += "  " + rule + " (" + std::to_string(entry.count) + " frames), first at " + entry.first + "\n";
        }
        return text;
    }

private:
    struct TEntry {
        std::string first;
        int count;
    };
    std::map<std::string, TEntry> rules_;
};

struct TMemorySample {
    int frame;
    std::size_t bytes;
    std::size_t sparkPeak;
};

class TSoak {
public:
    TSoak(std::uint32_t seed, int frames) : seed_(seed), frames_(frames), player_(seed) {}

    void Run() {
        // As at start-up: the generator seeded (here by the soak's seed, so that a failure
        // can be run again) and the title's asteroids.
        SeedRandom(seed_);
        SpawnTitleAsteroids();
        prev_ = TakeSnapshot();
        SetPresentHook([this] { OnPresent(); });
        while (presented_ < frames_) {
            Step();
            // Once left, the options screen is no longer waiting for a key nor showing
            // "Options Saved".
            if (!OptionsScreenIsOpen() && (optionsScreen.capturing || optionsScreen.notice != TSaveNotice::None)) {
                Broken("the options screen is left neither waiting nor saved", TakeSnapshot());
            }
        }
        SetPresentHook(nullptr);
        player_.ReleaseAll();
    }

    void Print() const {
        std::printf("[ soak     ] seed %s: %d frames presented\n", Hex(seed_).c_str(), presented_);
        std::printf("[ soak     ]   frames on:");
        for (int screen = 0; screen < kScreenCount; ++screen) {
            std::printf(" %s %d;", kScreenNames[screen], framesOn[screen]);
        }
        std::printf(
            "\n[ soak     ]   games %d, levels cleared %d (highest level %d), ships lost %d, "
            "extra ships %d, game overs %d, name entries %d, high scores stored %d\n",
            gamesStarted, levelsCleared, highestLevel, shipsLost, extraShips, gameOvers, nameEntries, highScoresStored);
        std::printf(
            "[ soak     ]   pauses %d, in-game menus %d, options screens %d from the title and %d "
            "from the in-game menu; options Save %d, Defaults %d, Exit %d, keys bound %d, screen "
            "toggled %d; quits from the title %d and the in-game menu %d\n",
            pauses, gameMenus, optionsEntered[0], optionsEntered[1], optionsSaves, optionsDefaults, optionsExits,
            keysBound, screenToggles, quitsFromTitle, quitsFromGameMenu);
        std::printf(
            "[ soak     ]   peaks: asteroids %zu, missiles %zu, saucers %zu, sparks %zu; frames with "
            "a saucer %d, saucer y %.1f..%.1f; longest name %zu; F2 taps %d\n",
            peakAsteroids, peakMissiles, peakSaucers, peakSparks, framesWithSaucer, lowestSaucerY, highestSaucerY,
            longestName, player_.f2Taps);
        std::printf("[ soak     ]   heap in use after warm-up:");
        for (const TMemorySample& sample : memory) {
            std::printf(" %d: %.2f MB (spark peak %zu);", sample.frame, sample.bytes / 1048576.0, sample.sparkPeak);
        }
        std::printf("\n");
        std::fflush(stdout);
    }

    const TBrokenRules& BrokenRules() const { return broken_; }

    // Figures of the run.
    std::array<int, kScreenCount> framesOn{};
    std::array<int, 2> optionsEntered{};  // from the title, from the in-game menu
    int gamesStarted = 0, levelsCleared = 0, highestLevel = 0, shipsLost = 0, extraShips = 0;
    int gameOvers = 0, nameEntries = 0, highScoresStored = 0, pauses = 0, gameMenus = 0;
    int optionsSaves = 0, optionsDefaults = 0, optionsExits = 0, keysBound = 0, screenToggles = 0;
    int quitsFromTitle = 0, quitsFromGameMenu = 0, framesWithSaucer = 0;
    std::size_t peakAsteroids = 0, peakMissiles = 0, peakSaucers = 0, peakSparks = 0, longestName = 0;
    float lowestSaucerY = 1e9f, highestSaucerY = -1e9f;
    std::vector<TMemorySample> memory;

private:
    void Broken(const std::string& rule, const TSnapshot& at) {
        broken_.Add(rule, "frame " + std::to_string(presented_) + " (state " +
                              std::to_string(static_cast<int>(at.state)) + ", level " + std::to_string(at.level) +
                              ", score " + std::to_string(at.score) + ", ships " + std::to_string(at.shipsLeft) + ")");
    }

    void Check(bool holds, const char* rule, const TSnapshot& at) {
        if (!holds) Broken(rule, at);
    }

    // Runs at every presented frame, the options screen's own frames included.
    void OnPresent() {
        ++presented_;
        // 16 2/3 ms a frame, as at 60 frames a second.
        AdvanceManualClock(presented_ % 3 == 0 ? 16 : 17);

        if (game.quit) {
            // The program would end here. Note it and play on. The menus set it while they
            // read their keys, so it is the state at the start of the frame that counts: the
            // in-game menu takes Escape before Enter on Exit Game and may already have gone
            // back to play.
            if (prev_.state == STATE_TITLE)
                ++quitsFromTitle;
            else if (prev_.state == STATE_GAME_MENU)
                ++quitsFromGameMenu;
            else
                Broken("only the title's Exit and the in-game menu's Exit Game quit", TakeSnapshot());
            game.quit = false;
        }

        const TSnapshot now = TakeSnapshot();
        CheckRules(now);
        CountEvents(now);
        SampleMemory();

        player_.ChooseKeys(now.screen);
        prev_ = now;
    }

    void CheckRules(const TSnapshot& now) {
        const TGameState state = now.state;
        Check(state >= STATE_TITLE && state <= STATE_OPTIONS, "gameState is one of the six states", now);
        Check((state == STATE_OPTIONS) == now.optionsOpen, "the options screen shows in its own state only", now);
        Check(game.shipsLeft >= 0, "shipsLeft never falls below 0", now);
        Check(now.ships <= 1, "at most one ship", now);
        Check(!(state == STATE_SHIP_LOST && now.ships != 0), "no ship on the ship-lost screen", now);
        Check(!((state == STATE_PLAYING || state == STATE_PAUSED || state == STATE_GAME_MENU) && now.ships != 1),
              "exactly one ship in play, paused and in the in-game menu", now);
        // The options screen opened from the title is still outside a game.
        if (state == STATE_TITLE || (state == STATE_OPTIONS && OptionsReturnState() == STATE_TITLE)) {
            // The return to the title takes the saucers and missiles away, so nothing is
            // left that could break the fifteen title asteroids.
            Check(now.ships == 0 && now.missiles == 0 && now.saucers == 0, "no ship, missile or saucer on the title",
                  now);
            Check(now.asteroids == 15, "fifteen asteroids behind the title", now);
        } else {
            Check(game.level >= 1, "level is 1 or more in a game", now);
        }
        // A playing frame that finds no asteroid starts the next level, and nothing breaks
        // asteroids while paused or in the menu. (On the ship-lost screen play goes on, so
        // the last asteroid may go there; the next playing frame fills the level.)
        const bool afterPlayingFrame = !prev_.optionsOpen && prev_.state == STATE_PLAYING;
        if (afterPlayingFrame || state == STATE_PAUSED || state == STATE_GAME_MENU) {
            Check(now.asteroids > 0, "a level in play always has asteroids", now);
        }
        Check(game.score >= 0, "score is never negative", now);
        if (!prev_.newGamePending && !now.newGamePending) {
            Check(game.score >= prev_.score, "score never decreases within a game", now);
            Check(game.level >= prev_.level, "level never decreases within a game", now);
        }
        Check(game.nextExtraShipScore >= extraShipStep && game.nextExtraShipScore % extraShipStep == 0,
              "the next extra ship comes at a whole step", now);
        Check(game.menuChoice >= 1 && game.menuChoice <= 4, "menuChoice is 1 to 4", now);
        Check(IsValidName(game.playerName), "playerName holds only capitals, digits and spaces", now);
        // Every key hit still pending when the game ended was flushed with the lost ship, so
        // the name can only take what was typed for this very frame.
        Check(now.playerName.size() <= prev_.playerName.size() + player_.NameKeysTapped(),
              "the name takes no more keys than were typed for the frame", now);
        Check(shield.charge > -1.0f && shield.charge <= 100.0f, "shieldCharge is in (-1, 100]", now);
        Check(optionsScreen.row >= 1 && optionsScreen.row <= 10, "the options screen's row is 1 to 10", now);
        for (const int key : keys.codes) {
            Check(key >= 0 && key < kScanKeyCount, "a control is bound to a key the options screen can scan", now);
        }
        Check(ufoSchedule.lastSpawn <= ElapsedMilliseconds(), "the last saucer time is not in the future", now);

        if (now.optionsOpen && !prev_.optionsOpen) {
            // The state at the previous present is the one the opening frame started in: the
            // in-game menu may already have gone back to play when Escape and Enter came
            // together.
            Check(prev_.state == STATE_TITLE || prev_.state == STATE_GAME_MENU,
                  "the options screen opens only from the title and the in-game menu", now);
        }
        if (prev_.optionsOpen) {
            // Since the previous present only the options screen ran, and it moves nothing of
            // the game; leaving, it goes back to the state that opened it.
            Check((now.state == STATE_OPTIONS || now.state == OptionsReturnState()) && now.score == prev_.score &&
                      now.level == prev_.level && now.shipsLeft == prev_.shipsLeft &&
                      now.asteroids == prev_.asteroids && now.missiles == prev_.missiles &&
                      now.saucers == prev_.saucers && now.sparks == prev_.sparks,
                  "nothing of the game changes while the options screen runs", now);
        }

        CheckObjects(now);
    }

    void CheckObjects(const TSnapshot& now) {
        playField.asteroidList.ForEach([&](TAsteroid& asteroid) {
            Check(asteroid.x >= 0 && asteroid.x <= kPlayWidth && asteroid.y >= 0 && asteroid.y <= kPlayHeight,
                  "asteroids stay inside the play area", now);
            Check(asteroid.size >= 1 && asteroid.size <= 3, "asteroid sizes are 1 to 3", now);
        });
        playField.ufoList.ForEach([&](TUfo& ufo) {
            Check(ufo.x >= -kSaucerLeaveMargin && ufo.x <= kPlayWidth + kSaucerLeaveMargin,
                  "saucers stay within their margin beyond the edges", now);
            lowestSaucerY = std::min(lowestSaucerY, ufo.y);
            highestSaucerY = std::max(highestSaucerY, ufo.y);
        });
        playField.missileList.ForEach([&](TMissile& missile) {
            const bool inside = missile.x >= 0 && missile.x <= kPlayWidth && missile.y >= 0 && missile.y <= kPlayHeight;
            // A missile leaves the list in the update that takes it out of the area. The
            // one exception is a shot a saucer fired in this frame, after the missiles
            // moved: it starts at the saucer's whole-pixel position, which may be in the
            // saucer's margin beyond an edge.
            const bool justFiredBySaucer =
                missile.owner == OWNER_UFO && missile.x == static_cast<float>(Trunc(missile.x)) &&
                missile.y == static_cast<float>(Trunc(missile.y)) && missile.x >= -kSaucerLeaveMargin &&
                missile.x <= kPlayWidth + kSaucerLeaveMargin;
            Check(inside || justFiredBySaucer, "missiles stay inside the play area", now);
            Check(missile.owner == OWNER_PLAYER || missile.owner == OWNER_UFO, "a missile has an owner", now);
        });
        playField.sparkList.ForEach([&](TSpark& spark) {
            Check(spark.alpha > -0.02f && spark.alpha <= 1.0f, "spark alpha is in (-0.02, 1]", now);
        });
        // Generous bounds: far above what play brings, far below what a runaway would.
        Check(now.sparks < 200000, "sparks stay bounded", now);
        Check(now.asteroids < 2000, "asteroids stay bounded", now);
        Check(now.missiles < 1000, "missiles stay bounded", now);
        Check(now.saucers < 100, "saucers stay bounded", now);
    }

    void CountEvents(const TSnapshot& now) {
        peakAsteroids = std::max(peakAsteroids, now.asteroids);
        peakMissiles = std::max(peakMissiles, now.missiles);
        peakSaucers = std::max(peakSaucers, now.saucers);
        peakSparks = std::max(peakSparks, now.sparks);
        // Within a frame the sparks can briefly number more than at either end of it (those
        // that fade out and those a later burst adds), but never more than both together.
        sparkPeakBound_ = std::max(sparkPeakBound_, now.sparks + prev_.sparks);
        longestName = std::max(longestName, now.playerName.size());
        ++framesOn[now.screen];
        // A frame of play with a saucer; the options screen's frames show only the screen.
        if (now.saucers > 0 && !now.optionsOpen && !prev_.optionsOpen) ++framesWithSaucer;
        highestLevel = std::max(highestLevel, now.level);

        const bool sameGame = !prev_.newGamePending && !now.newGamePending;
        if (prev_.newGamePending && !now.newGamePending) ++gamesStarted;
        if (sameGame && now.level > prev_.level) levelsCleared += now.level - prev_.level;
        if (sameGame && now.shipsLeft > prev_.shipsLeft) extraShips += now.shipsLeft - prev_.shipsLeft;
        const bool wasLost = prev_.state == STATE_SHIP_LOST;
        const bool wasOver = wasLost && prev_.shipsLeft == 0;
        const bool isOver = now.state == STATE_SHIP_LOST && now.shipsLeft == 0;
        if (!wasLost && now.state == STATE_SHIP_LOST) ++shipsLost;
        if (!wasOver && isOver) {
            ++gameOvers;
            if (highScores.IsHighScore(now.score)) ++nameEntries;
        }
        if (!prev_.highScoreSaved && now.highScoreSaved) ++highScoresStored;
        if (prev_.state != STATE_PAUSED && now.state == STATE_PAUSED) ++pauses;
        if (prev_.state != STATE_GAME_MENU && now.state == STATE_GAME_MENU) ++gameMenus;
        if (now.optionsOpen && !prev_.optionsOpen) ++optionsEntered[prev_.state == STATE_TITLE ? 0 : 1];

        if (prev_.optionsCapturing == 1 && now.optionsCapturing == 0) {
            // The activated row did its work in this frame.
            switch (now.optionsRow) {
                case 1: ++screenToggles; break;
                case 8: ++optionsSaves; break;
                case 9: ++optionsDefaults; break;
                case 10: ++optionsExits; break;
                default: ++keysBound; break;
            }
        }
    }

    void SampleMemory() {
        // The first fifth warms up (glyphs rendered on first use, more sound channels
        // opened, the spark pool grown, the lists at their working sizes); then five samples.
        const int step = std::max(1, frames_ / 5);
        if (presented_ % step != 0 && presented_ != frames_) return;
        if (!memory.empty() && memory.back().frame == presented_) return;
        memory.push_back({presented_, HeapBytesInUse(), sparkPeakBound_});
    }

    std::uint32_t seed_;
    int frames_;
    TSoakPlayer player_;
    int presented_ = 0;
    TSnapshot prev_;
    std::size_t sparkPeakBound_ = 0;
    TBrokenRules broken_;
};

class SoakTest : public GameScenario, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(SoakTest, MashingKeysThroughEveryScreenBreaksNoRuleAndKeepsMemoryFlat) {
    const std::uint32_t seed = GetParam();
    SCOPED_TRACE("soak seed " + Hex(seed) + " (VORRAKAI_SOAK_SEED=" + Hex(seed) + " runs it alone)");
    const int frames = FramesPerSeed();
    // Nobody listens to the sounds here; a record of every one played would only grow.
    RecordPlayedSounds(false);

    TSoak soak(seed, frames);
    soak.Run();
    soak.Print();

    EXPECT_TRUE(soak.BrokenRules().Empty()) << "Rules broken:\n" << soak.BrokenRules().Describe();

    // Every screen is reached, and reached often enough that the soak means something. The
    // figures hold for the full soak; a shorter one (a sanitizer run) cannot promise them, so
    // it only shows them.
    if (frames >= kFullSeedFrames) {
        const char* const figures = "the soak did not go everywhere; see the figures printed above";
        for (int screen = 0; screen < kScreenCount; ++screen) {
            EXPECT_GE(soak.framesOn[screen], 200) << kScreenNames[screen] << ": " << figures;
        }
        EXPECT_GE(soak.gamesStarted, 5) << figures;
        EXPECT_GE(soak.levelsCleared, 3) << figures;
        EXPECT_GE(soak.shipsLost, 10) << figures;
        EXPECT_GE(soak.gameOvers, 4) << figures;
        EXPECT_GE(soak.nameEntries, 2) << figures;
        EXPECT_GE(soak.highScoresStored, 2) << figures;
        EXPECT_GE(soak.pauses, 5) << figures;
        EXPECT_GE(soak.gameMenus, 5) << figures;
        EXPECT_GE(soak.optionsEntered[0], 3) << figures;
        EXPECT_GE(soak.optionsEntered[1], 3) << figures;
        EXPECT_GE(soak.optionsSaves, 3) << figures;
        EXPECT_GE(soak.optionsDefaults, 3) << figures;
        EXPECT_GE(soak.optionsExits, 3) << figures;
        EXPECT_GE(soak.keysBound, 5) << figures;
        EXPECT_GE(soak.screenToggles, 3) << figures;
        EXPECT_GE(soak.quitsFromTitle, 1) << figures;
        EXPECT_GE(soak.quitsFromGameMenu, 1) << figures;
        EXPECT_GE(soak.framesWithSaucer, 200) << figures;
    } else {
        std::printf("[ soak     ]   shorter than %d frames a seed: how far it went and the heap are not checked\n",
                    kFullSeedFrames);
    }

#ifndef SOAK_UNDER_ASAN
    // Memory stays flat once warmed up. Sparks come and go by the thousand but are pooled:
    // the pool keeps every block it was ever given, so the heap can grow only when more
    // sparks than ever before are alive at once, by about one block per extra spark (counted
    // generously: the sparks at two presents together bound those within the frame). On top
    // of that we allow 512 KB for what legitimately varies between two samples (the lists'
    // objects, the high-score names, glyphs met for the first time). A leak of a few dozen
    // bytes a frame would exceed that over the 40000 frames after warm-up.
    // (Under AddressSanitizer malloc is replaced and mallinfo2 says nothing; its leak check
    // stands in.)
    // A short run (the quick test loop) warms up too briefly: the first saucer, say, may
    // still be to come, and with it the channels its sounds open and the list at its working size.
    if (FramesPerSeed() < kFullSeedFrames) return;
    ASSERT_GE(soak.memory.size(), 2u);
    const TMemorySample& base = soak.memory.front();
    constexpr std::size_t kSparkBlockBytes = sizeof(TSpark) + 32;  // the block and malloc's own
    constexpr std::size_t kSlackBytes = 512 << 10;
    for (const TMemorySample& sample : soak.memory) {
        const std::size_t allowed = kSlackBytes + (sample.sparkPeak - base.sparkPeak) * kSparkBlockBytes;
        const std::size_t grown = sample.bytes > base.bytes ? sample.bytes - base.bytes : 0;
        EXPECT_LE(grown, allowed) << "heap grew from " << base.bytes << " bytes at frame " << base.frame << " to "
                                  << sample.bytes << " at frame " << sample.frame;
    }
#endif

    // The files the game wrote: the settings as the last Save left them, in 28 bytes.
    if (soak.optionsSaves > 0) {
        const TBytes opt = ReadFileBytes("game.opt");
        ASSERT_EQ(opt.size(), 28u) << "game.opt";
        EXPECT_EQ(SettingsReadFrom(opt), GlobalSettings()) << "game.opt";
    }
    // The high-score table: five entries, best first, valid names, as the game holds it.
    if (soak.highScoresStored > 0) {
        const TBytes bytes = ReadFileBytes(highScoreFile);
        std::size_t expectedSize = 0;
        for (const std::string& name : highScores.names) expectedSize += 4 + name.size() + 2;
        EXPECT_EQ(bytes.size(), expectedSize) << highScoreFile;
        const THighScoreTable table = THighScoreTable::Load(highScoreFile);
        for (int place = 0; place < kHighScorePlaces; ++place) {
            EXPECT_EQ(table.scores[place], highScores.scores[place]) << "place " << place + 1;
            EXPECT_EQ(table.names[place], highScores.names[place]) << "place " << place + 1;
            EXPECT_TRUE(IsValidName(table.names[place]) || IsBuiltInName(table.names[place]))
                << "place " << place + 1 << ": \"" << table.names[place] << "\"";
            if (place > 0) {
                EXPECT_GE(table.scores[place - 1], table.scores[place]) << "place " << place + 1;
            }
        }
    }
    // Screenshots, when F2 was pressed in play, are PNG files.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("screenshot-", 0) != 0) continue;
        const TBytes bytes = ReadFileBytes(entry.path().string());
        static constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
        ASSERT_GE(bytes.size(), sizeof kPngSignature) << name;
        EXPECT_TRUE(std::equal(std::begin(kPngSignature), std::end(kPngSignature), bytes.begin())) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, SoakTest, ::testing::ValuesIn(SoakSeeds()),
                         [](const ::testing::TestParamInfo<std::uint32_t>& info) { return Hex(info.param); });

// Found by the soak: the rules it broke, pinned down one by one.
using SoakFindingTest = GameScenario;

// With the name full (21 characters) further letters are ignored. Backspace still works
// there, and the letters typed meanwhile must not all come back after it.
TEST_F(SoakFindingTest, LettersTypedWhileTheNameIsFullDoNotComeBackAfterBackspace) {
    const std::string full(21, 'A');
    game.playerName = full;
    Type("b7 ");
    UpdateNameEntry();
    EXPECT_EQ(game.playerName, full);

    Tap(VK_BACK);
    UpdateNameEntry();
    EXPECT_EQ(game.playerName, std::string(20, 'A'));
    UpdateNameEntry();  // nothing typed in this frame
    EXPECT_EQ(game.playerName, std::string(20, 'A'));

    Type("c");
    UpdateNameEntry();
    EXPECT_EQ(game.playerName, std::string(20, 'A') + "C");
}

}  // namespace
