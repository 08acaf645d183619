// The score server's parts that need no process: how a verifier's run is judged, the
// name rules, and the command line.
#include <signal.h>

#include <gtest/gtest.h>

#include "server/names.h"
#include "server/options.h"
#include "server/verifier.h"

namespace {

// Feeds hand-built inputs to JudgeVerifierRun, FilterName and ParseServerCommandLine and compares
// the results with literal expectations. Exited builds the record of a run that ended by itself,
// while runs that ended by a signal or a timeout are filled in by the test. Reasons are compared
// as whole strings, so rewording one in the server means changing it here too.
TChildRun Exited(int code, std::string output) {
    TChildRun run;
    run.end = TChildRun::TEnd::Exited;
    run.code = code;
    run.output = std::move(output);
    return run;
}

TEST(VerifierVerdict, OnlyAnExitZeroSameAnswerOfThisVersionIsListedWithTheVerifiersOwnFigures) {
    const std::string same =
        R"({"verdict":"same","reason":"","score":123,"frames":4567,"name":"ace<script>","recorded":{"score":999999,)"
        R"("frames":1,"name":"X"},"version":"1.0.0","verifierVersion":"1.0.0","firstDifferingFrame":null})";
    // The recorded block and the top level disagree on purpose: 123 and 4567 must come from the
    // top level, not 999999 and 1. The name is filtered on the way, so ace<script> loses its
    // brackets and becomes ACESCRIPT.
    const TVerdict listed = JudgeVerifierRun(Exited(0, same + "\n"), "1.0.0", 60);
    EXPECT_TRUE(listed.listed) << listed.reason;
    EXPECT_EQ(listed.score, 123);
    EXPECT_EQ(listed.frames, 4567);
    EXPECT_EQ(listed.name, "ACESCRIPT");

    TChildRun crashed;
    crashed.end = TChildRun::TEnd::Signalled;
    crashed.code = SIGSEGV;
    // For a signalled run code holds the signal number. SIGXCPU gets a reason of its own, apart
    // from the crashes.
    TChildRun cpu = crashed;
    cpu.code = SIGXCPU;
    TChildRun late;
    late.end = TChildRun::TEnd::TimedOut;
    struct TCase {
        const char* what;
        TChildRun run;
        std::string reason;
    };
    // The cases also fix which check wins. A recording of version 0.9.0 is refused for its version
    // and not with the verifier's own reason "x", while an unreadable file, which has no version
    // field, keeps the verifier's reason. Exit status 3 outweighs an otherwise valid "same"
    // answer. Unknown output is quoted without its newline, and empty output gets no quotes.
    const TCase cases[] = {
        {"different",
         Exited(1, R"({"verdict":"different","reason":"score 3 in 10 frames, not 5","score":3,"frames":10,)"
                   R"("name":"","version":"1.0.0","verifierVersion":"1.0.0","firstDifferingFrame":4})"),
         "score 3 in 10 frames, not 5"},
        {"unreadable",
         Exited(2, R"({"verdict":"unreadable","reason":"the file is cut short","verifierVersion":"1.0.0"})"),
         "the file is cut short"},
        {"another version",
         Exited(1, R"({"verdict":"different","reason":"x","version":"0.9.0","verifierVersion":"1.0.0"})"),
         "recorded by version 0.9.0; this server checks 1.0.0"},
        {"a verifier of another version",
         Exited(0, R"({"verdict":"same","score":1,"frames":1,"version":"1.0.0",)"
                   R"("verifierVersion":"2.0.0"})"),
         "the verifier is version '2.0.0', not 1.0.0"},
        {"exit 0 saying different",
         Exited(0, R"({"verdict":"different","reason":"x","version":"1.0.0",)"
                   R"("verifierVersion":"1.0.0"})"),
         "the verifier's answer contradicts itself"},
        {"same without a score",
         Exited(0, R"({"verdict":"same","frames":1,"version":"1.0.0","verifierVersion":"1.0.0"})"),
         "the verifier's answer contradicts itself"},
        {"garbage", Exited(0, "Segmentation fault\n"),
         "the verifier gave no answer it is known to give: 'Segmentation fault'"},
        {"nothing", Exited(0, ""), "the verifier gave no answer it is known to give"},
        {"a JSON array", Exited(0, "[1,2]"), "the verifier gave no answer it is known to give: '[1,2]'"},
        {"exit 3", Exited(3, same), "the verifier failed (exit status 3)"},
        {"a crash", crashed, "the verifier crashed (signal 11, SIGSEGV)"},
        {"out of CPU time", cpu, "the verifier ran out of CPU time"},
        {"a hang", late, "the verifier took longer than 60 s"},
    };
    for (const TCase& each : cases) {
        const TVerdict verdict = JudgeVerifierRun(each.run, "1.0.0", 60);
        EXPECT_FALSE(verdict.listed) << each.what;
        EXPECT_EQ(verdict.reason, each.reason) << each.what;
    }
}

TEST(ServerNames, KeepCapitalsDigitsAndSpacesUpToTwentyOneCharacters) {
    // Bytes outside the kept set are dropped, not replaced, so the two bytes of each accented
    // letter vanish and just T remains. In the img case the kept characters up to ALERT number
    // exactly 21, so the digit 1 would be the 22nd and is cut. The alphabet likewise ends at U,
    // its 21st letter.
    const std::pair<const char*, const char*> cases[] = {
        {"ACE 42", "ACE 42"},
        {"ace", "ACE"},
        {"<img src=x onerror=alert(1)>", "IMG SRCX ONERRORALERT"},
        {"\xc3\xa9t\xc3\xa9\n\t\x7f", "T"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRSTU"},
        {"", ""},
    };
    for (const auto& [given, kept] : cases) EXPECT_EQ(FilterName(given), kept) << given;
}

TEST(ServerCommandLine, OptionsTheirDefaultsAndRefusals) {
    const char* none[] = {"vorrakai-scores"};
    const TServerCommandLine defaults = ParseServerCommandLine(1, none);
    EXPECT_EQ(defaults.action, TServerAction::Serve);
    EXPECT_EQ(defaults.options.listenHost, "127.0.0.1");
    EXPECT_EQ(defaults.options.listenPort, 8080);
    EXPECT_EQ(defaults.options.database, "scores.db");

    // Brackets separate an IPv6 host from its port and are not part of listenHost. Port 0 is
    // accepted.
    const char* some[] = {"vorrakai-scores", "--listen", "[::1]:0",         "--database", "postgresql://db/scores",
                          "--workers",       "3",        "--verify-memory", "512",        "--behind-proxy"};
    // The count must match the ten words above, the program's name included.
    const TServerCommandLine given = ParseServerCommandLine(10, some);
    ASSERT_EQ(given.action, TServerAction::Serve) << given.error;
    EXPECT_EQ(given.options.listenHost, "::1");
    EXPECT_EQ(given.options.listenPort, 0);
    EXPECT_EQ(given.options.database, "postgresql://db/scores");
    EXPECT_EQ(given.options.workers, 3);
    // The option is given in MiB and stored in bytes: 512 becomes 536870912.
    EXPECT_EQ(given.options.verifyMemoryBytes, 512ll << 20);
    EXPECT_TRUE(given.options.behindProxy);

    // Each line breaks one rule: an address without a host, a port one above 65535, a negative
    // count, trailing letters after a number, a missing value, an unknown option, and a word that
    // belongs to no option.
    const std::vector<std::vector<const char*>> refused = {
        {"vorrakai-scores", "--listen", "8080"}, {"vorrakai-scores", "--listen", "127.0.0.1:65536"},
        {"vorrakai-scores", "--workers", "-1"},  {"vorrakai-scores", "--workers", "2x"},
        {"vorrakai-scores", "--database"},       {"vorrakai-scores", "--no-such-option"},
        {"vorrakai-scores", "scores.db"},
    };
    for (const auto& words : refused) {
        const TServerCommandLine line = ParseServerCommandLine(static_cast<int>(words.size()), words.data());
        EXPECT_EQ(line.action, TServerAction::Refuse) << words.back();
        // The error has to fit on one line.
        EXPECT_EQ(line.error.find('\n'), std::string::npos);
    }
    // Help wins even when --version comes before it.
    const char* help[] = {"vorrakai-scores", "--version", "--help"};
    EXPECT_EQ(ParseServerCommandLine(3, help).action, TServerAction::ShowHelp);
}

}  // namespace
