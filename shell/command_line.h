// The command line: what the player asked for, and the texts that answer --help, --version
// and a wrong argument. With no argument the game starts as it always has.
#pragma once

#include <string>

enum class TCommandAction {
    Play,          // start the game
    ShowHelp,      // print HelpText() on standard output, exit 0
    ShowVersion,   // print VersionText() on standard output, exit 0
    WatchReplay,   // --replay FILE: play the recorded game in the window
    VerifyReplay,  // --verify-replay FILE: re-simulate it without a window and check it
    Refuse         // print the error line on standard error, exit 2
};

struct TCommandLine {
    TCommandAction action = TCommandAction::Play;
    bool useDataFolder = false;  // --user-data: keep the files in the player's data folder
    std::string replayFile;      // for WatchReplay and VerifyReplay
    bool jsonVerdict = false;    // --format json: VerifyReplay answers with one JSON object
    std::string scoresServer;    // --scores-server URL or "off": where to send games from now on
    std::string error;           // for Refuse: one line saying what was wrong and the usage
};

// Reads argv[1] to argv[argc - 1]. A wrong argument anywhere refuses the whole line, so a
// typo never starts the game with its files somewhere unexpected.
TCommandLine ParseCommandLine(int argc, const char* const* argv);

// The answer to --help: usage, options and where the files go.
std::string HelpText();

// The answer to --version: "vorrakai" and the version, one line.
std::string VersionText();

// Exit status for a command line that is refused, as is usual for a usage error.
constexpr int kUsageExitStatus = 2;
