// The command line: a few options, each a whole word, two of them followed by a file;
// anything else is refused with the usage on one line.
#include "shell/command_line.h"

#include <string_view>

#include "vorrakai_version.h"

namespace {

// Turns the arguments into one TCommandLine in a single pass from left to right, and holds the
// texts that answer the player. An option that takes a value consumes the next word too. A wrong
// argument returns at once with the action Refuse and a line built by Refusal, while --help and
// --version are only noted and settled after the pass, so an error later on the line still wins
// over them. The usage text is shared by Refusal and HelpText.
constexpr std::string_view kUsage =
    "usage: vorrakai [--user-data] [--scores-server URL|off] [--help] [--version] [--replay FILE | --verify-replay "
    "FILE [--format text|json]]";

// For an unknown "--foo" this gives: vorrakai: unknown option '--foo' (usage: ...). The line has
// no newline at its end.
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
    // Help and version stay out of `action` during the pass, because there anything but Play means
    // that a replay was already named. `formatGiven` is needed since "--format text" leaves
    // `jsonVerdict` at its default, false.
    bool help = false, version = false, formatGiven = false;
    for (int index = 1; index < argc; ++index) {
        // A null entry is read as an empty word, which no option matches, so it is refused as an
        // unexpected argument.
        const std::string_view argument = argv[index] ? argv[index] : "";
        if (argument == "--user-data") {
            result.useDataFolder = true;
        } else if (argument == "--help") {
            help = true;
        } else if (argument == "--version") {
            version = true;
        } else if (argument == "--replay" || argument == "--verify-replay") {
            // Refusals return at once, so only an earlier --replay or --verify-replay can have
            // changed the action. Naming the same option twice counts as a second replay as well.
            const bool second = result.action != TCommandAction::Play;
            if (second || index + 1 >= argc || argv[index + 1] == nullptr || argv[index + 1][0] == '\0') {
                result.action = TCommandAction::Refuse;
                result.error = Refusal(second ? "only one replay at a time, not also" : "a file must follow", argument);
                return result;
            }
            result.action = argument == "--replay" ? TCommandAction::WatchReplay : TCommandAction::VerifyReplay;
            // The increment steps over the file name, so the loop does not read it as an option.
            // The word is taken as it stands, even when it begins with a dash.
            result.replayFile = argv[++index];
        } else if (argument == "--scores-server") {
            if (index + 1 >= argc || argv[index + 1] == nullptr || argv[index + 1][0] == '\0') {
                result.action = TCommandAction::Refuse;
                result.error = Refusal("an address or off must follow", argument);
                return result;
            }
            // The value is stored unexamined, "off" included. When the option is repeated, the
            // last value holds.
            result.scoresServer = argv[++index];
        } else if (argument == "--format") {
            // A missing or null value becomes an empty view, which fails the test below like any
            // other wrong word.
            const std::string_view value = index + 1 < argc && argv[index + 1] ? argv[index + 1] : "";
            if (value != "text" && value != "json") {
                result.action = TCommandAction::Refuse;
                result.error = Refusal("text or json must follow", argument);
                return result;
            }
            formatGiven = true;
            result.jsonVerdict = value == "json";
            ++index;
        } else {
            result.action = TCommandAction::Refuse;
            // The size test comes first because front() needs a non-empty view. "-x" is an unknown
            // option, while a lone "-" and an empty word are unexpected arguments.
            const bool looksLikeOption = argument.size() > 1 && argument.front() == '-';
            result.error = Refusal(looksLikeOption ? "unknown option" : "unexpected argument", argument);
            return result;
        }
    }
    // The answer's form is for --verify-replay alone.
    if (formatGiven && result.action != TCommandAction::VerifyReplay && !help && !version) {
        // Decided after the pass so that "--format json" may stand before --verify-replay.
        // "--replay FILE --format json" is refused here, but adding --help to it shows the help.
        result.action = TCommandAction::Refuse;
        result.error = Refusal("only --verify-replay answers in a format, not", "--format");
        return result;
    }
    // Asked for both, the player gets the help, which shows the version's option too.
    if (help)
        result.action = TCommandAction::ShowHelp;
    else if (version)
        result.action = TCommandAction::ShowVersion;
    // The other fields keep what was read: "--replay FILE --help" returns ShowHelp with
    // `replayFile` still set, so the action must be looked at first.
    return result;
}

// The usage has no newline of its own; the first one here ends its line and the second leaves a
// blank line. Options added to the parser need a place both in that constant and in this list.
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
           "  --replay FILE\n"
           "               watch a recorded game (Escape leaves)\n"
           "  --verify-replay FILE\n"
           "               play a recorded game again without a window, as fast as it\n"
           "               goes, and print the score and frame count it reaches; exit 0\n"
           "               when it reaches exactly what was recorded (every state\n"
           "               checksum, the frames, score, ending and name), 1 when not or\n"
           "               when it is no game the game could have played, 2 when the\n"
           "               file cannot be read or was recorded by other rules\n"
           "  --format text|json\n"
           "               how --verify-replay answers: a line (the default) or one JSON\n"
           "               object, for programs\n"
           "  --scores-server URL\n"
           "               send the replays of finished games (your inputs, the name you\n"
           "               typed, the score) to the score server at URL, and\n"
           "               show its world table on the title; kept in online.opt and used\n"
           "               from then on. --scores-server off stops it\n"
           "\n"
           "Every game is recorded: last-game.replay is the last one played, and\n"
           "highscore-SCORE-NAME-....replay are the games of the table's entries.\n"
           "Without --user-data the game keeps game.opt, highscores.dat, the replays\n"
           "and its screenshots in the folder it is started from. If the data folder\n"
           "cannot be made or entered, the game says so and uses the starting folder.\n";
}

// The score server takes the version from the word after "vorrakai ", so this form is read by a
// program as well as by the player.
std::string VersionText() { return std::string("vorrakai ") + VORRAKAI_VERSION + "\n"; }
