// The program's entry: the command line, then start-up and the frame loop until the game
// is quit.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/data_folder.h"
#include "platform/program_arguments.h"
#include "records/online.h"
#include "shell/command_line.h"
#include "shell/game.h"
#include "shell/replay.h"

int main(int argc, char** argv) {
    JoinStartingTerminal();
    const std::vector<std::string> arguments = ProgramArguments(argc, argv);
    std::vector<const char*> argumentTexts;
    for (const std::string& argument : arguments) argumentTexts.push_back(argument.c_str());
    const TCommandLine commandLine = ParseCommandLine(static_cast<int>(argumentTexts.size()), argumentTexts.data());
    switch (commandLine.action) {
        case TCommandAction::ShowHelp: std::fputs(HelpText().c_str(), stdout); return 0;
        case TCommandAction::ShowVersion: std::fputs(VersionText().c_str(), stdout); return 0;
        case TCommandAction::Refuse: std::fprintf(stderr, "%s\n", commandLine.error.c_str()); return kUsageExitStatus;
        case TCommandAction::Play:
        case TCommandAction::WatchReplay:
        case TCommandAction::VerifyReplay: break;
    }
    // A replay named on the command line is where the player was, not in the data folder.
    const std::string replayFile = AbsolutePath(commandLine.replayFile);
    if (commandLine.useDataFolder) {
        // The game still runs without it: its files then go where they always went.
        std::string reason;
        if (!EnterPlayerDataFolder(reason)) {
            std::fprintf(stderr, "vorrakai: cannot use the data folder (%s); keeping files in the starting folder\n",
                         reason.c_str());
        }
    } else {
        EnterStartingFolder();
    }
    // The player's choice of a score server is kept beside the other settings, then play goes
    // on as usual.
    if (!commandLine.scoresServer.empty()) {
        std::string reason;
        if (!ChooseScoresServer(commandLine.scoresServer, reason)) {
            std::fprintf(stderr, "vorrakai: cannot use --scores-server %s: %s\n", commandLine.scoresServer.c_str(),
                         reason.c_str());
            return kUsageExitStatus;
        }
        if (commandLine.scoresServer == "off") {
            std::fprintf(stderr, "vorrakai: games are no longer sent to a score server (online.opt)\n");
        } else {
            std::fprintf(stderr, "vorrakai: finished games go to %s from now on (online.opt)\n",
                         commandLine.scoresServer.c_str());
        }
    }
    if (commandLine.action == TCommandAction::VerifyReplay) {
        return VerifyReplayFile(replayFile, commandLine.jsonVerdict ? TVerifyFormat::Json : TVerifyFormat::Text);
    }
    if (commandLine.action == TCommandAction::WatchReplay) return WatchReplayFile(replayFile);
    return RunGame();
}
