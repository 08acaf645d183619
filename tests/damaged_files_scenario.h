// The whole game in play over the files a test put in its folder: the options screen
// visited with scripted keys, play as a player plays, a game ended with a high score and a
// name, and what the folder then holds. Shared by damaged_files_test.cpp and
// damaged_files_posix_test.cpp.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "playfield/play_field.h"
#include "playfield/ship.h"
#include "records/high_scores.h"
#include "records/options.h"
#include "records/options_screen.h"
#include "shell/flow.h"
#include "shell/frame.h"
#include "shell/ship_lost_screen.h"
#include "state/game_values.h"
#include "tests/scenario.h"
#include "tests/test_support.h"

using TScores = std::array<std::int32_t, kHighScorePlaces>;
using TNames = std::array<std::string, kHighScorePlaces>;

class DamagedFiles : public GameScenario {
protected:
    // The last ship lost with a score that enters the table, and "ZOE" typed as the name.
    static void EndTheGameAsZoeWith(int points) {
        game.score = points;
        game.shipsLeft = 1;
        playField.shipList.First()->Destroy();
        Frames(kGameOverGuardFrames);  // the game-over screen takes presses from then on
        ASSERT_EQ(game.state, STATE_SHIP_LOST);
        for (const char* letter : {"Z", "O", "E"}) {
            Type(letter);
            Frames(1);
        }
        Tap(VK_RETURN);
        Frames(1);
    }

    // The keys the options screen gets: one step runs at the end of each of its frames, and
    // the last one leaves. Should the screen not leave, Escape is pressed again and again,
    // so that the test fails instead of hanging.
    static void VisitOptionsScreen(std::vector<std::function<void()>> script) {
        game.menuChoice = 2;
        Tap(VK_RETURN);
        Frames(1);  // the title's frame, which opens the screen
        std::size_t frame = 0;
        SetPresentHook([&] {
            if (frame < script.size()) script[frame]();
            if (frame > script.size() + 100) Tap(VK_ESCAPE);
            ++frame;
        });
        while (OptionsScreenIsOpen() && frame < script.size() + 200) Frames(1);
        SetPresentHook(nullptr);
        // The last step's keys act in the frame after it, the screen's last.
        EXPECT_EQ(frame, script.size() + 1) << "the options screen did not leave when asked";
    }

    // A lost ship is continued; returns once a ship is in play.
    static void BackToPlay() {
        for (int frame = 0; frame < 10 && game.state != STATE_PLAYING; ++frame) {
            if (game.state == STATE_SHIP_LOST && game.shipsLeft > 0) Tap(VK_SPACE);
            Frames(1);
        }
        ASSERT_EQ(game.state, STATE_PLAYING);
    }

    // Play as a player does, with the bound keys and the usual ones, for `count` frames.
    // Ships are plenty, so a collision only means a Space to go on.
    static void Play(int count) {
        for (int frame = 0; frame < count; ++frame) {
            if (frame % 12 == 0) {
                Tap(keys[TControl::Fire]);
                Tap(VK_LCONTROL);
            }
            if (frame == count / 3) {
                Hold(keys[TControl::RotateLeft]);
                Hold(VK_RIGHT);
            }
            if (frame == 2 * count / 3) {
                Release(keys[TControl::RotateLeft]);
                Release(VK_RIGHT);
            }
            if (game.state == STATE_SHIP_LOST && game.shipsLeft > 0) Tap(VK_SPACE);
            Frames(1);
        }
    }

    // Title, options screen (left without Save), play, F2, the in-game menu's Cancel, a lost
    // last ship, Enter on the game-over screen, and the title again.
    void PlayThrough() {
        Frames(20);

        VisitOptionsScreen({[] {}, [] { Tap(VK_DOWN); }, [] { Tap(VK_ESCAPE); }});
        EXPECT_EQ(game.state, STATE_TITLE);

        StartGame();
        ASSERT_EQ(game.state, STATE_PLAYING);
        game.shipsLeft = 50;
        Play(150);
        BackToPlay();
        Tap(VK_F2);
        Frames(1);
        EXPECT_EQ(FilesNamedLikeScreenshots(), 1);

        Tap(VK_ESCAPE);
        Frames(1);
        ASSERT_EQ(game.state, STATE_GAME_MENU);
        for (const int key : {VK_DOWN, VK_DOWN, VK_RETURN}) {  // Options, Exit Game, Cancel
            Tap(key);
            Frames(1);
        }
        ASSERT_EQ(game.state, STATE_PLAYING);
        Play(60);
        BackToPlay();

        // The last ship is lost (as an asteroid would take it) and the game is over.
        game.shipsLeft = 1;
        playField.shipList.First()->Destroy();
        Frames(30);
        ASSERT_EQ(game.state, STATE_SHIP_LOST);
        ASSERT_EQ(game.shipsLeft, 0);
        Tap(VK_RETURN);
        Frames(1);
        EXPECT_EQ(game.state, STATE_TITLE);
        Frames(30);
        EXPECT_FALSE(game.quit);
    }

    // Every name in the folder, sorted; a temporary file left behind shows up here too.
    // What stands in the folder, but for the replays every game leaves (last-game.replay,
    // highscore-N.replay), which the replay tests look at; their temporary files still count.
    std::vector<std::string> FolderContents() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (!name.starts_with(".") && name.ends_with(".replay")) continue;
            names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // The defaults read, with the built-in table, and the ship answering the default keys.
    static void ExpectTheDefaultsInForceAndTheShipAnsweringThem() {
        EXPECT_EQ(GlobalSettings(), (TSettings{0, 162, 160, 38, 40, 37, 39}));
        EXPECT_EQ(highScores.scores, (TScores{540, 303, 251, 200, 130}));
        EXPECT_EQ(highScores.names, (TNames{"Tam", "Oz", "Kato4", "Perri", "Mumbo"}));

        StartGame();
        ASSERT_EQ(game.state, STATE_PLAYING);
        Tap(VK_LCONTROL);
        Frames(1);
        EXPECT_EQ(SoundsPlayed("res/shot.wav"), 1) << "Left Control does not fire";
    }

    int FilesNamedLikeScreenshots() const {
        int count = 0;
        for (const std::string& name : FolderContents()) {
            if (name.starts_with("screenshot-") && name.size() == 29 && name.ends_with(".png")) ++count;
        }
        return count;
    }
};
