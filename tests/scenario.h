// The scenario harness: the real game, started once in-process without a window, with a
// hand-moved clock, silent sound that records what was played, scripted keys and the
// canvas to look at. Every test starts from the game's start values.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keyboard.h"

class GameScenario : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A key pressed and released before the next frame: one pending hit.
    static void Tap(int code);
    static void Hold(int code);
    static void Release(int code);
    // Runs whole frames of the main loop (handler, present, clear).
    static void Frames(int count);
    // Starts a game from the title as the player would (Start is highlighted).
    static void StartGame();
    // The game as start-up leaves it: the whole-game reset, then the options and the table
    // read from the working folder. For a test that starts over within itself.
    static void ResetAsStartUp();
    // Removes every asteroid, saucer and missile so a test can place its own.
    static void ClearField();
    static int SoundsPlayed(const std::string& name);
    // The temporary working folder of this test (files the game writes land here).
    std::string folder;

private:
    std::string previousFolder_;
};

