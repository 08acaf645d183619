// The scenario harness: the real game, started once in-process without a window, with a
// hand-moved clock, silent sound that records what was played, scripted keys and the
// canvas to look at. Every test starts from the game's start values, in a folder of its own.
// Keys are tapped, held and released, and a test that starts over within itself resets the
// game as start-up leaves it, with the helpers of tests/test_support.h.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/keyboard.h"
#include "tests/test_support.h"

class GameScenario : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs whole frames of the main loop (handler, present, clear).
    static void Frames(int count);
    // Starts a game from the title as the player would (Start is highlighted).
    static void StartGame();
    // Removes every asteroid, saucer and missile so a test can place its own.
    static void ClearField();
    static int SoundsPlayed(const std::string& name);

private:
    // Made and entered before SetUp, left and removed after TearDown.
    TTemporaryFolder temporaryFolder_;

protected:
    // The temporary working folder of this test (files the game writes land here).
    const std::string folder = temporaryFolder_.Path().string();
};
