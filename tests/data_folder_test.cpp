// The player's data folder: made private where XDG_DATA_HOME (or HOME) says, entered, and
// when it cannot be, the working folder left as it was with a reason to show.
#include "platform/data_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

// Sets or clears an environment variable for the test's lifetime.
class TScopedEnvironment {
public:
    TScopedEnvironment(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~TScopedEnvironment() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    TScopedEnvironment(const TScopedEnvironment&) = delete;
    TScopedEnvironment& operator=(const TScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Readable and searchable by anyone, for the cases run under another user id.
        fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
    }

    const fs::path start_ = fs::current_path();
    // Not entered: the tests choose where they start. Goes back to start_ at the end.
    TTemporaryFolder folder_{TTemporaryFolder::TEnter::No};
    const fs::path root_ = folder_.Path();
};

unsigned ModeOf(const fs::path& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

TEST_F(DataFolderTest, MakesThePrivateFolderUnderXdgDataHomeAndEntersIt) {
    const fs::path dataHome = root_ / "nested" / "share";  // missing parents are made too
    TScopedEnvironment xdg("XDG_DATA_HOME", dataHome.string());
    std::string reason = "stale";
    ASSERT_TRUE(EnterPlayerDataFolder(reason)) << reason;
    EXPECT_TRUE(reason.empty());
    EXPECT_EQ(fs::current_path(), dataHome / "vorrakai");
    EXPECT_EQ(ModeOf(dataHome / "vorrakai"), 0700u);
    // What the game writes next lands there.
    std::ofstream("game.opt") << "x";
    EXPECT_TRUE(fs::exists(dataHome / "vorrakai" / "game.opt"));

    // A second start finds the same folder and what is in it.
    fs::current_path(start_);
    ASSERT_TRUE(EnterPlayerDataFolder(reason)) << reason;
    EXPECT_EQ(fs::current_path(), dataHome / "vorrakai");
    EXPECT_TRUE(fs::exists("game.opt"));
}

// The XDG rules: an unset, empty or relative XDG_DATA_HOME means $HOME/.local/share.
class DataHomeFallbackTest : public DataFolderTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DataHomeFallbackTest, UsesHomeWhenXdgDataHomeIsNoFolder) {
    const char* value = GetParam();
    TScopedEnvironment xdg("XDG_DATA_HOME", value ? std::optional<std::string>(value) : std::nullopt);
    TScopedEnvironment home("HOME", root_.string());
    fs::current_path(root_);
    std::string reason;
    ASSERT_TRUE(EnterPlayerDataFolder(reason)) << reason;
    EXPECT_EQ(fs::current_path(), root_ / ".local" / "share" / "vorrakai");
    EXPECT_FALSE(fs::exists(root_ / "relative"));
}

INSTANTIATE_TEST_SUITE_P(DataFolder, DataHomeFallbackTest, ::testing::Values(nullptr, "", "relative/share"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             if (!info.param) return std::string("unset");
                             return std::string(*info.param ? "relative" : "empty");
                         });

TEST_F(DataFolderTest, LeavesAnExistingFoldersModeAlone) {
    fs::create_directories(root_ / "vorrakai");
    fs::permissions(root_ / "vorrakai", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    TScopedEnvironment xdg("XDG_DATA_HOME", root_.string());
    std::string reason;
    ASSERT_TRUE(EnterPlayerDataFolder(reason)) << reason;
    EXPECT_EQ(fs::current_path(), root_ / "vorrakai");
    EXPECT_EQ(ModeOf(root_ / "vorrakai"), 0750u);
}

// Ways the folder cannot be had. Each must leave the working folder where it was.
struct TUnusableCase {
    const char* what;
    std::function<void(const fs::path& root)> prepare;
    std::optional<std::string> xdgDataHome;  // relative to root; nullopt: unset
    std::optional<std::string> home;
    bool asOrdinaryUser;  // root passes every permission check, so these run as nobody
};

void PrintTo(const TUnusableCase& c, std::ostream* out) { *out << c.what; }

class UnusableDataFolderTest : public DataFolderTest, public ::testing::WithParamInterface<TUnusableCase> {};

// The folder is refused with a reason and the working folder stays where it was.
void ExpectFallBack(const fs::path& start) {
    std::string reason;
    EXPECT_FALSE(EnterPlayerDataFolder(reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(fs::current_path(), start);
}

TEST_P(UnusableDataFolderTest, KeepsTheStartingFolderAndSaysWhy) {
    const TUnusableCase& c = GetParam();
    c.prepare(root_);
    auto resolve = [&](const std::optional<std::string>& v) -> std::optional<std::string> {
        if (!v || v->empty()) return v;
        return (root_ / *v).string();
    };
    TScopedEnvironment xdg("XDG_DATA_HOME", resolve(c.xdgDataHome));
    TScopedEnvironment home("HOME", resolve(c.home));
    // Start from a folder of the test's own, so "unchanged" means something.
    fs::create_directories(root_ / "start");
    fs::permissions(root_ / "start", fs::perms::all);
    fs::current_path(root_ / "start");
    if (!c.asOrdinaryUser) {
        ExpectFallBack(root_ / "start");
        return;
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(77);
        std::string reason;
        const bool entered = EnterPlayerDataFolder(reason);
        const bool stayed = fs::current_path() == root_ / "start";
        _exit(!entered && !reason.empty() && stayed ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot switch to an ordinary user id";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "as an ordinary user the data folder was entered or no reason given";
}

INSTANTIATE_TEST_SUITE_P(
    DataFolder, UnusableDataFolderTest,
    ::testing::Values(
        TUnusableCase{"xdg_data_home_is_a_file",
                      [](const fs::path& root) { std::ofstream(root / "share") << "not a folder"; }, "share",
                      std::nullopt, false},
        TUnusableCase{"a_file_named_vorrakai",
                      [](const fs::path& root) {
                          fs::create_directories(root / "share");
                          std::ofstream(root / "share" / "vorrakai") << "not a folder";
                      },
                      "share", std::nullopt, false},
        TUnusableCase{"neither_xdg_data_home_nor_home", [](const fs::path&) {}, std::nullopt, std::nullopt, false},
        TUnusableCase{"empty_home", [](const fs::path&) {}, std::nullopt, "", false},
        TUnusableCase{"data_home_not_writable",
                      [](const fs::path& root) {
                          fs::create_directories(root / "share");
                          fs::permissions(root / "share", fs::perms::owner_all | fs::perms::group_read |
                                                              fs::perms::group_exec | fs::perms::others_read |
                                                              fs::perms::others_exec);
                      },
                      "share", std::nullopt, true},
        TUnusableCase{"folder_not_searchable",
                      [](const fs::path& root) {
                          fs::create_directories(root / "share" / "vorrakai");
                          fs::permissions(root / "share", fs::perms::all);
                          fs::permissions(root / "share" / "vorrakai",
                                          fs::perms::owner_all | fs::perms::others_read | fs::perms::others_write);
                      },
                      "share", std::nullopt, true}),
    [](const ::testing::TestParamInfo<TUnusableCase>& info) { return std::string(info.param.what); });

}  // namespace
