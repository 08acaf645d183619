// The score server from the outside, against SQLite and against a PostgreSQL of the test's
// own: what it lists, what it refuses and why, the table's order and paging, verifiers that
// crash or hang, kill -9 in the middle of the checks, and two servers on one database.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "server_support.h"

using namespace server_test;

namespace {

enum class TStoreKind { Sqlite, Postgres };

std::string StoreName(const testing::TestParamInfo<TStoreKind>& info) {
    return info.param == TStoreKind::Sqlite ? "Sqlite" : "Postgres";
}

class ScoreServer : public testing::TestWithParam<TStoreKind> {
protected:
    void SetUp() override {
        ASSERT_FALSE(scratch.path.empty());
        if (GetParam() == TStoreKind::Postgres) {
            std::string why;
            TPostgres* postgres = TPostgres::Get(why);
            if (!postgres) GTEST_SKIP() << why;
            database = postgres->NewDatabase();
        } else {
            database = scratch.path + "/scores.db";
        }
    }

    std::unique_ptr<TServer> Start(const std::string& verifier, std::vector<std::string> more = {}) {
        std::vector<std::string> arguments = {
            "--database", database, "--verifier", verifier, "--workers", "2", "--submissions-per-minute", "100000"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        auto server = std::make_unique<TServer>(scratch.path, arguments);
        EXPECT_TRUE(server->Started()) << server->Log();
        return server;
    }

    // The replay's state once it is no longer pending (null after a minute).
    static json Settled(int port, const std::string& id) {
        json state;
        WaitFor([&] {
            state = Get(port, "/api/v1/replays/" + id).Json();
            return state.is_object() && state.value("status", "") != "pending";
        });
        return state;
    }

    std::string Path(const std::string& name) const { return scratch.path + "/" + name; }

    TScratch scratch;
    std::string database;
};

TEST_P(ScoreServer, ListsWhatTheGameReachesAndRefusesEveryOtherReplayWithItsReason) {
    auto server = Start(VerifierDouble(scratch.path, "game"));
    const int port = server->Port();
    const std::string version = GameVersion();

    // The recorded game is listed with the score, frames and name its verifier reached.
    const auto keyboard = ReadFile(Fixture("keyboard.replay"));
    TAnswer sent = Post(port, "/api/v1/replays", keyboard);
    ASSERT_EQ(sent.status, 202) << sent.body;
    const std::string id = sent.Json()["id"];
    EXPECT_EQ(id.size(), 64u);
    EXPECT_EQ(sent.Json()["status"], "pending");
    const json listed = Settled(port, id);
    ASSERT_EQ(listed["status"], "listed") << listed.dump() << server->Log();
    ASSERT_TRUE(Craft({"header", Fixture("keyboard.replay")}));
    EXPECT_GT(listed["score"].get<int>(), 0);
    EXPECT_GT(listed["frames"].get<int>(), 0);
    EXPECT_EQ(listed["version"], version);
    // The file comes back byte for byte, for anyone to watch or check.
    const TAnswer file = Get(port, "/api/v1/replays/" + id + "/file");
    EXPECT_EQ(file.status, 200);
    EXPECT_EQ(std::vector<std::uint8_t>(file.body.begin(), file.body.end()), keyboard);

    // The same bytes again: the same id, listed once.
    const TAnswer again = Post(port, "/api/v1/replays", keyboard);
    EXPECT_EQ(again.status, 200) << again.body;
    EXPECT_EQ(again.Json()["id"], id);
    EXPECT_EQ(again.Json()["status"], "listed");

    // Replays whose header or input was changed, each refused after playing it again.
    ASSERT_TRUE(Craft({"raise-score", Fixture("keyboard.replay"), Path("raised.replay")}));
    ASSERT_TRUE(Craft({"edit-input", Fixture("keyboard.replay"), Path("edited.replay")}));
    for (const char* name : {"raised.replay", "edited.replay"}) {
        const TAnswer crafted = Post(port, "/api/v1/replays", ReadFile(Path(name)));
        ASSERT_EQ(crafted.status, 202) << name << ": " << crafted.body;
        const json refused = Settled(port, crafted.Json()["id"]);
        EXPECT_EQ(refused["status"], "refused") << name << ": " << refused.dump();
        // The verifier's own reason, with the frame where the game left the recording.
        EXPECT_NE(refused.value("reason", "").find("at frame "), std::string::npos) << refused.dump();
        EXPECT_FALSE(refused.contains("score")) << "a refused replay shows no score";
    }
    // The fixture whose recorded score is wrong on purpose.
    const TAnswer wrong = Post(port, "/api/v1/replays", ReadFile(Fixture("wrong-score.replay")));
    ASSERT_EQ(wrong.status, 202) << wrong.body;
    EXPECT_EQ(Settled(port, wrong.Json()["id"])["status"], "refused");

    // Refused at once: another version, a damaged file, one too big.
    ASSERT_TRUE(Craft({"set-version", Fixture("keyboard.replay"), Path("old.replay"), "0.9.0"}));
    const TAnswer old = Post(port, "/api/v1/replays", ReadFile(Path("old.replay")));
    EXPECT_EQ(old.status, 422);
    EXPECT_EQ(old.Json()["error"], "recorded by version 0.9.0; this server checks " + version);
    std::vector<std::uint8_t> damaged = keyboard;
    damaged.resize(damaged.size() / 2);
    const TAnswer cut = Post(port, "/api/v1/replays", damaged);
    EXPECT_EQ(cut.status, 400);
    EXPECT_FALSE(cut.Json().value("error", "").empty()) << cut.body;
    damaged = keyboard;
    damaged[damaged.size() / 2] ^= 0x55;
    const TAnswer flipped = Post(port, "/api/v1/replays", damaged);
    EXPECT_EQ(flipped.status, 400);
    EXPECT_NE(flipped.Json().value("error", "").find("checksum"), std::string::npos) << flipped.body;
    std::vector<std::uint8_t> huge = keyboard;
    huge.resize(2u << 20);
    const TAnswer big = Post(port, "/api/v1/replays", huge);
    EXPECT_EQ(big.status, 413) << big.body;

    // The table holds the one listed entry (a page may be a moment behind the database).
    json table;
    EXPECT_TRUE(WaitFor([&] {
        table = Get(port, "/api/v1/table").Json();
        return table.value("total", 0) == 1;
    }));
    EXPECT_EQ(table["total"], 1);
    ASSERT_EQ(table["entries"].size(), 1u);
    EXPECT_EQ(table["entries"][0]["id"], id);
    EXPECT_EQ(table["entries"][0]["rank"], 1);
    EXPECT_EQ(table["entries"][0]["score"], listed["score"]);
    EXPECT_EQ(Get(port, "/api/v1/replays/" + std::string(64, 'a')).status, 404);
    EXPECT_EQ(server->Terminate(), 0) << server->Log();
}

TEST_P(ScoreServer, TableIsInScoreOrderWithTheEarlierOfATieFirstAndPages) {
    auto server = Start(VerifierDouble(scratch.path, "header"));
    const int port = server->Port();
    // 30 variants with scores n % 20 * 37, sent one after the other.
    struct TSent {
        int number;
        int score;
        std::string id;
    };
    std::vector<TSent> sent;
    for (int number = 1; number <= 30; ++number) {
        const std::string path = Path("variant-" + std::to_string(number) + ".replay");
        ASSERT_TRUE(Craft({"variant", Fixture("keyboard.replay"), path, std::to_string(number % 20)}));
        // Numbers 20 to 30 repeat the scores of 0 to 10 under another name: ties, sent later.
        if (number >= 20) {
            ASSERT_TRUE(Craft({"set-name", path, path, "LATER " + std::to_string(number)}));
        }
        const TAnswer answer = Post(port, "/api/v1/replays", ReadFile(path));
        ASSERT_EQ(answer.status, 202) << answer.body;
        sent.push_back({number, number % 20 * 37 % 1000, answer.Json()["id"]});
        // One at a time, so the order of arrival is the order sent.
        ASSERT_EQ(Settled(port, sent.back().id)["status"], "listed");
    }
    std::stable_sort(sent.begin(), sent.end(), [](const TSent& a, const TSent& b) { return a.score > b.score; });
    std::vector<std::string> expected, seen;
    for (const TSent& each : sent) expected.push_back(each.id);
    EXPECT_TRUE(WaitFor([&] { return Get(port, "/api/v1/table").Json().value("total", 0) == 30; }));
    for (int offset = 0; offset < 30; offset += 7) {
        const json page = Get(port, "/api/v1/table?limit=7&offset=" + std::to_string(offset)).Json();
        EXPECT_EQ(page["total"], 30);
        for (const json& entry : page["entries"]) {
            EXPECT_EQ(entry["rank"], static_cast<int>(seen.size()) + 1);
            seen.push_back(entry["id"]);
        }
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(Get(port, "/api/v1/table?limit=1000").Json()["entries"].size(), 30u);
    EXPECT_EQ(Get(port, "/api/v1/table?limit=1000").Json()["limit"], 100);
    EXPECT_EQ(Get(port, "/api/v1/table?offset=40").Json()["entries"].size(), 0u);
    for (const char* bad : {"?limit=-1", "?limit=ten", "?offset=1e3", "?offset=99999999999999999999"})
        EXPECT_EQ(Get(port, std::string("/api/v1/table") + bad).status, 400) << bad;
    EXPECT_EQ(server->Terminate(), 0);
}

TEST_P(ScoreServer, EverySubmissionEndsListedOrRefusedOnceAfterKillNine) {
    const std::string log = Path("verifications.log");
    auto server = Start(VerifierDouble(scratch.path, "slow", log), {"--lease", "3", "--verify-time", "2"});
    const int port = server->Port();
    std::vector<std::string> ids;
    for (int number = 1; number <= 12; ++number) {
        const std::string path = Path("kill-" + std::to_string(number) + ".replay");
        ASSERT_TRUE(Craft({"variant", Fixture("pad.replay"), path, std::to_string(number)}));
        const TAnswer answer = Post(port, "/api/v1/replays", ReadFile(path));
        ASSERT_EQ(answer.status, 202);
        ids.push_back(answer.Json()["id"]);
    }
    // Two checks under way (two workers, a second each), then the server dies.
    ASSERT_TRUE(WaitFor([&] { return ReadFile(log).size() > 0; }));
    server->Kill();
    server = Start(VerifierDouble(scratch.path, "slow", log), {"--lease", "3", "--verify-time", "2"});
    for (const std::string& id : ids) EXPECT_EQ(Settled(server->Port(), id)["status"], "listed") << id;
    // The table takes in new listings at most every 0.2 s: the last one may be a moment behind
    // its own status.
    EXPECT_TRUE(WaitFor([&] { return Get(server->Port(), "/api/v1/table").Json().value("total", 0) == 12; }));
    const json table = Get(server->Port(), "/api/v1/table?limit=100").Json();
    EXPECT_EQ(table["total"], 12);
    std::set<std::string> listed;
    for (const json& entry : table["entries"]) listed.insert(entry["id"].get<std::string>());
    EXPECT_EQ(listed, std::set<std::string>(ids.begin(), ids.end()));
    EXPECT_EQ(server->Terminate(), 0);
}

INSTANTIATE_TEST_SUITE_P(Stores, ScoreServer, testing::Values(TStoreKind::Sqlite, TStoreKind::Postgres), StoreName);

// The verifier is the part a crafted replay attacks: whatever becomes of it, the
// submission is refused with a reason and the server goes on serving.
TEST(ScoreServerVerifier, CrashingHangingAndBabblingVerifiersCostOnlyTheirSubmission) {
    TScratch scratch;
    struct TCase {
        const char* mode;
        const char* reason;
    };
    const TCase cases[] = {
        {"crash", "the verifier crashed (signal 11, SIGSEGV)"},
        {"hang", "the verifier took longer than 2 s"},
        {"garbage", "the verifier gave no answer it is known to give: 'segmentation fault? <html>'"},
    };
    for (const TCase& each : cases) {
        SCOPED_TRACE(each.mode);
        TServer server(scratch.path, {"--database", scratch.path + "/" + each.mode + ".db", "--verifier",
                                      VerifierDouble(scratch.path, each.mode), "--verify-time", "2"});
        ASSERT_TRUE(server.Started()) << server.Log();
        const TAnswer sent = Post(server.Port(), "/api/v1/replays", ReadFile(Fixture("keyboard.replay")));
        ASSERT_EQ(sent.status, 202);
        json state;
        ASSERT_TRUE(WaitFor([&] {
            state = Get(server.Port(), "/api/v1/replays/" + sent.Json()["id"].get<std::string>()).Json();
            return state.value("status", "") == "refused";
        })) << state.dump();
        EXPECT_EQ(state["reason"], each.reason);
        EXPECT_EQ(Get(server.Port(), "/healthz").status, 200);
        EXPECT_EQ(Get(server.Port(), "/api/v1/table").Json()["total"], 0);
        EXPECT_EQ(server.Terminate(), 0) << server.Log();
    }
}

// A name in a replay or a verifier's answer is shown only as the game's name rules allow.
TEST(ScoreServerVerifier, NamesAreFilteredToTheGamesRules) {
    TScratch scratch;
    TServer server(scratch.path,
                   {"--database", scratch.path + "/names.db", "--verifier", VerifierDouble(scratch.path, "name")});
    ASSERT_TRUE(server.Started()) << server.Log();
    const TAnswer sent = Post(server.Port(), "/api/v1/replays", ReadFile(Fixture("keyboard.replay")));
    ASSERT_EQ(sent.status, 202);
    json state;
    ASSERT_TRUE(WaitFor([&] {
        state = Get(server.Port(), "/api/v1/replays/" + sent.Json()["id"].get<std::string>()).Json();
        return state.value("status", "") == "listed";
    }));
    EXPECT_EQ(state["name"], "BXB N4ME LONGER THAN ");  // 21 characters
    EXPECT_EQ(server.Terminate(), 0);
}

TEST(ScoreServerPostgres, TwoServersOnOneDatabaseVerifyEachSubmissionOnce) {
    std::string why;
    TPostgres* postgres = TPostgres::Get(why);
    if (!postgres) GTEST_SKIP() << why;
    TScratch scratch;
    const std::string database = postgres->NewDatabase(), log = scratch.path + "/verifications.log";
    std::vector<std::string> arguments = {"--database",
                                          database,
                                          "--verifier",
                                          VerifierDouble(scratch.path, "header", log),
                                          "--workers",
                                          "2",
                                          "--submissions-per-minute",
                                          "100000"};
    TServer first(scratch.path, arguments), second(scratch.path, arguments);
    ASSERT_TRUE(first.Started() && second.Started()) << first.Log() << second.Log();

    constexpr int kCount = 200;
    std::vector<std::vector<std::uint8_t>> replays(kCount);
    for (int number = 0; number < kCount; ++number) {
        const std::string path = scratch.path + "/many-" + std::to_string(number) + ".replay";
        ASSERT_TRUE(Craft({"variant", Fixture("keyboard.replay"), path, std::to_string(number)}));
        replays[number] = ReadFile(path);
    }
    // Both servers at once, from two threads each.
    std::vector<std::thread> senders;
    std::vector<std::string> ids(kCount);
    for (int thread = 0; thread < 4; ++thread) {
        senders.emplace_back([&, thread] {
            const int port = thread % 2 ? second.Port() : first.Port();
            for (int number = thread; number < kCount; number += 4) {
                const TAnswer answer = Post(port, "/api/v1/replays", replays[number]);
                if (answer.status == 202) ids[number] = answer.Json()["id"];
            }
        });
    }
    for (std::thread& sender : senders) sender.join();
    for (int number = 0; number < kCount; ++number) ASSERT_EQ(ids[number].size(), 64u) << number;
    ASSERT_TRUE(WaitFor([&] { return Get(first.Port(), "/api/v1/table").Json().value("total", 0) == kCount; }))
        << Get(first.Port(), "/metrics").body;

    // Each replay verified exactly once, by one server or the other.
    const std::vector<std::uint8_t> logged = ReadFile(log);
    std::istringstream lines(std::string(logged.begin(), logged.end()));
    std::map<std::string, int> runs;
    std::string hash, pid;
    while (lines >> hash >> pid) ++runs[hash];
    EXPECT_EQ(runs.size(), static_cast<std::size_t>(kCount));
    for (const auto& [each, count] : runs) EXPECT_EQ(count, 1) << each;
    EXPECT_NE(first.Log().find("verified "), std::string::npos);
    EXPECT_NE(second.Log().find("verified "), std::string::npos);

    // The table from either server: scores n * 37 % 1000 in order, the earlier of a tie first.
    EXPECT_TRUE(WaitFor([&] { return Get(second.Port(), "/api/v1/table").Json().value("total", 0) == kCount; }));
    std::vector<int> scores;
    for (int offset = 0; offset < kCount; offset += 100) {
        const json page = Get(second.Port(), "/api/v1/table?limit=100&offset=" + std::to_string(offset)).Json();
        for (const json& entry : page["entries"]) scores.push_back(entry["score"]);
    }
    std::vector<int> expected;
    for (int number = 0; number < kCount; ++number) expected.push_back(number * 37 % 1000);
    std::sort(expected.rbegin(), expected.rend());
    EXPECT_EQ(scores, expected);
    EXPECT_EQ(first.Terminate(), 0);
    EXPECT_EQ(second.Terminate(), 0);
}

}  // namespace
