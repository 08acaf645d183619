// The command line: three options, each a whole word; anything else is refused with the
// usage on one line.
#include "shell/command_line.h"

#include <string_view>

#include "vorrakai_version.h"

namespace {

constexpr std::string_view kUsage = "usage: vorrakai [--user-data] [--help] [--version]";

std::string Refusal(std::string_view what, std::string_view argument) {
    std::string line = "vorrakai: ";
    line += what;
    line += " '";
    line += argument;
    line += "' (";
    line += kUsage;
    line += ")";
    return line;
}

}  // namespace

TCommandLine ParseCommandLine(int argc, const char* const* argv) {
    TCommandLine result;
    bool help = false, version = false;
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index] ? argv[index] : "";
        if (argument == "--user-data") {
            result.useDataFolder = true;
        } else if (argument == "--help") {
            help = true;
        } else if (argument == "--version") {
            version = true;
        } else {
            result.action = TCommandAction::Refuse;
            const bool looksLikeOption = argument.size() > 1 && argument.front() == '-';
            result.error = Refusal(looksLikeOption ? "unknown option" : "unexpected argument", argument);
            return result;
        }
    }
    // Asked for both, the player gets the help, which shows the version's option too.
    if (help)
        result.action = TCommandAction::ShowHelp;
    else if (version)
        result.action = TCommandAction::ShowVersion;
    return result;
}

std::string HelpText() {
    return std::string(kUsage) +
           "\n"
           "\n"
           "Vorrakai, an arcade space shooter.\n"
           "\n"
           "  --user-data  keep options, high scores and screenshots in your own data\n"
           "               folder: $XDG_DATA_HOME/vorrakai, or ~/.local/share/vorrakai\n"
           "               when XDG_DATA_HOME is not set; it is made, private to you,\n"
           "               if it is missing. The menu entry starts the game this way.\n"
           "  --help       show this help and exit\n"
           "  --version    show the version and exit\n"
           "\n"
           "Without --user-data the game keeps game.opt, highscores.dat and its\n"
           "screenshots in the folder it is started from. If the data folder cannot\n"
           "be made or entered, the game says so and uses the starting folder.\n";
}

std::string VersionText() { return std::string("vorrakai ") + VORRAKAI_VERSION + "\n"; }
