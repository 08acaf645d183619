// The command line: the three options, what each answers, and the refusals that keep a
// mistyped option from starting the game with its files somewhere unexpected.
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "vorrakai_version.h"

namespace {

// One row of the table below. `action` decides which of the later fields is compared:
// `useDataFolder` for a line that is accepted, `errorMentions` for one that is refused. The other
// field is only filler in that row.
struct TCommandCase {
    const char* what;
    // Only pointers are held and later copied into argv. The rows use string literals, which
    // outlive every test, so nothing here owns or frees the text.
    std::vector<const char*> arguments;  // after the program's name
    TCommandAction action;
    bool useDataFolder;
    const char* errorMentions;  // for a refusal: the argument named in the error line
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TCommandCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const TCommandCase& c, std::ostream* out) { *out << c.what; }

class CommandLineTest : public ::testing::TestWithParam<TCommandCase> {};

TEST_P(CommandLineTest, ReadsTheArguments) {
    const TCommandCase& c = GetParam();
    // The count passed on includes the program's name: {"--user-data", "--help"} gives argc 3. No
    // null pointer follows the last argument, unlike the argv of a real main, so the parser has to
    // stop by the count.
    std::vector<const char*> argv = {"vorrakai"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const TCommandLine line = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(line.action, c.action);
    // The culprit is searched for with its quotes, so '--user' is not satisfied by a message about
    // '--user-data'.
    if (c.action == TCommandAction::Refuse) {
        // One line that names the culprit and shows the usage.
        EXPECT_NE(line.error.find(std::string("'") + c.errorMentions + "'"), std::string::npos) << line.error;
        EXPECT_NE(line.error.find("usage: vorrakai [--user-data] [--scores-server URL|off] [--help] [--version]"),
                  std::string::npos)
            << line.error;
        // Not even a trailing newline is allowed, whereas VersionText ends with one.
        EXPECT_EQ(line.error.find('\n'), std::string::npos) << line.error;
    } else {
        // Compared for help and version too: --user-data before --help still sets the flag,
        // although the action is ShowHelp.
        EXPECT_EQ(line.useDataFolder, c.useDataFolder);
        EXPECT_TRUE(line.error.empty()) << line.error;
    }
}

// Each `what` becomes part of a test's name, so it must be unique and hold only letters, digits
// and underscores. A bad value can be blamed on its option: for --format xml the error has to
// quote --format.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, CommandLineTest,
    ::testing::Values(
        TCommandCase{"no_arguments_plays_in_the_starting_folder", {}, TCommandAction::Play, false, ""},
        TCommandCase{"user_data", {"--user-data"}, TCommandAction::Play, true, ""},
        TCommandCase{"user_data_twice", {"--user-data", "--user-data"}, TCommandAction::Play, true, ""},
        TCommandCase{"help", {"--help"}, TCommandAction::ShowHelp, false, ""},
        TCommandCase{"version", {"--version"}, TCommandAction::ShowVersion, false, ""},
        TCommandCase{"help_wins_over_version", {"--version", "--help"}, TCommandAction::ShowHelp, false, ""},
        TCommandCase{"help_with_user_data", {"--user-data", "--help"}, TCommandAction::ShowHelp, true, ""},
        TCommandCase{"unknown_option", {"--fullscreen"}, TCommandAction::Refuse, false, "--fullscreen"},
        TCommandCase{"short_option", {"-h"}, TCommandAction::Refuse, false, "-h"},
        TCommandCase{"option_with_a_value", {"--user-data=/tmp"}, TCommandAction::Refuse, false, "--user-data=/tmp"},
        TCommandCase{"prefix_of_an_option", {"--user"}, TCommandAction::Refuse, false, "--user"},
        TCommandCase{"extra_argument", {"--user-data", "scores"}, TCommandAction::Refuse, false, "scores"},
        TCommandCase{"lone_dash", {"-"}, TCommandAction::Refuse, false, "-"},
        TCommandCase{"empty_argument", {""}, TCommandAction::Refuse, false, ""},
        // A wrong word anywhere refuses the line, even after --help.
        TCommandCase{"unknown_after_help", {"--help", "--bogus"}, TCommandAction::Refuse, false, "--bogus"},
        TCommandCase{
            "scores_server_without_an_address", {"--scores-server"}, TCommandAction::Refuse, false, "--scores-server"},
        TCommandCase{"scores_server", {"--scores-server", "http://127.0.0.1:8080"}, TCommandAction::Play, false, ""},
        TCommandCase{"format_without_verifying", {"--format", "json"}, TCommandAction::Refuse, false, "--format"},
        TCommandCase{"format_of_no_kind",
                     {"--verify-replay", "x.replay", "--format", "xml"},
                     TCommandAction::Refuse,
                     false,
                     "--format"},
        TCommandCase{"format_json",
                     {"--verify-replay", "x.replay", "--format", "json"},
                     TCommandAction::VerifyReplay,
                     false,
                     ""}),
    [](const ::testing::TestParamInfo<TCommandCase>& info) { return std::string(info.param.what); });

TEST(CommandLineTexts, VersionIsTheProjectsOnOneLine) {
    EXPECT_EQ(VersionText(), std::string("vorrakai ") + VORRAKAI_VERSION + "\n");
    // The comparison above would still hold with an empty version, so that is ruled out
    // separately.
    EXPECT_FALSE(std::string(VORRAKAI_VERSION).empty());
}

TEST(CommandLineTexts, HelpNamesEveryOptionAndTheDataFolder) {
    const std::string help = HelpText();
    for (const char* word : {"--user-data", "--help", "--version", "$XDG_DATA_HOME/vorrakai", "~/.local/share/vorrakai",
                             "game.opt", "highscores.dat", "starting folder"}) {
        // A missing word doesn't end the loop, so one run reports all that are absent.
        EXPECT_NE(help.find(word), std::string::npos) << word;
    }
}

}  // namespace

namespace {

// The table above compares only the action, the folder flag and the error, so the values stored
// from options are checked here.
TEST(CommandLineValues, TheServerAndTheFormatAreKept) {
    const char* const argv[] = {
        "vorrakai", "--scores-server", "https://scores.example.org", "--verify-replay", "a", "--format", "json"};
    // The 7 is the number of entries in argv, program's name included, and has to change with the
    // list.
    const TCommandLine line = ParseCommandLine(7, argv);
    EXPECT_EQ(line.scoresServer, "https://scores.example.org");
    EXPECT_TRUE(line.jsonVerdict);
    EXPECT_EQ(line.replayFile, "a");
}

}  // namespace
