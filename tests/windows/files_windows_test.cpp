// The Windows file layer on its own: a save replaces a file whole and leaves nothing else, a
// save that cannot be made (or is killed part way) leaves the old file whole, a lock another
// handle holds makes a second one give up, names beyond ASCII reach the system as written,
// and a link at a file's name is never followed.
// (Before windows.h, whose key macros would stand in for the game's own key names.)
#include "tests/test_support.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/internal/windows_text.h"

namespace {

namespace fs = std::filesystem;

class WindowsFiles : public ::testing::Test {
protected:
    void TearDown() override { SetFileChangeHookForTesting(nullptr); }

    // The game's paths are UTF-8; the folder's is taken from the system's own UTF-16.
    std::string PathOf(const std::string& name) const { return Utf8Text(folder_.wstring()) + "\\" + name; }
    fs::path SystemPath(const std::string& name) const { return folder_ / WidePath(name); }

    void Put(const std::string& name, const std::string& bytes) const {
        std::ofstream(SystemPath(name), std::ios::binary) << bytes;
    }

    std::string Contents(const std::string& name) const {
        std::ifstream in(SystemPath(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Everything in the folder, hidden names too, so that a temporary file left shows up.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            names.push_back(Utf8Text(entry.path().filename().wstring()));
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    static TWriteResult Save(const std::string& path, const std::string& bytes, TWriteMode mode = TWriteMode::Replace) {
        TFileWriter writer;
        writer.Open(path, mode);
        writer.WriteBytes(bytes.data(), bytes.size());
        return writer.Close();
    }

    static std::string ReadBack(const std::string& path) {
        TFileReader reader;
        if (!reader.Open(path)) return "(not opened)";
        std::vector<std::uint8_t> bytes;
        reader.ReadRest(bytes, 1 << 20);
        return std::string(bytes.begin(), bytes.end());
    }

    TTemporaryFolder temporaryFolder_{TTemporaryFolder::TEnter::No};
    const fs::path folder_ = temporaryFolder_.Path();
};

TEST_F(WindowsFiles, ASaveReplacesTheFileWholeAndLeavesNothingElse) {
    struct TCase {
        const char* what;
        bool oldFile;
        std::string oldBytes, newBytes;
        TWriteMode mode;
    };
    const std::vector<TCase> cases = {
        {"no file yet", false, "", "new table", TWriteMode::Replace},
        {"a longer old file", true, std::string(4096, 'o'), "short", TWriteMode::Replace},
        {"a shorter old file", true, "old", std::string(10000, 'n'), TWriteMode::Replace},
        {"an empty save", true, "old contents", "", TWriteMode::Replace},
        {"replaced whole", true, "old contents", "new contents", TWriteMode::ReplaceWhole},
        {"created only", false, "", "first", TWriteMode::CreateOnly},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(SystemPath("game.opt"));
        if (c.oldFile) Put("game.opt", c.oldBytes);
        const TWriteResult result = Save(PathOf("game.opt"), c.newBytes, c.mode);
        EXPECT_TRUE(result.written) << "error " << result.error;
        EXPECT_EQ(Contents("game.opt"), c.newBytes);
        EXPECT_EQ(ReadBack(PathOf("game.opt")), c.newBytes);
        EXPECT_EQ(Entries(), std::vector<std::string>{"game.opt"});
    }
}

TEST_F(WindowsFiles, AFailedSaveLeavesTheOldFileAndNoTemporary) {
    struct TCase {
        const char* what;
        int expectedError;
        std::function<void()> setUp;  // what stands in the save's way
        std::function<int(TFileChange, const std::string&)> hook;
    };
    const std::vector<TCase> cases = {
        {"a read-only file", EACCES,
         [this] {
             Put("highscores.dat", "old table");
             ASSERT_TRUE(SetFileAttributesW(SystemPath("highscores.dat").c_str(), FILE_ATTRIBUTE_READONLY));
         },
         nullptr},
        {"a disk that fills as the contents go down", ENOSPC, [this] { Put("highscores.dat", "old table"); },
         [](TFileChange change, const std::string&) { return change == TFileChange::Write ? ENOSPC : 0; }},
        {"a move refused by the system", EACCES, [this] { Put("highscores.dat", "old table"); },
         [](TFileChange change, const std::string&) { return change == TFileChange::Rename ? EACCES : 0; }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        c.setUp();
        SetFileChangeHookForTesting(c.hook);
        const TWriteResult result = Save(PathOf("highscores.dat"), "new table, longer than the old one");
        SetFileChangeHookForTesting(nullptr);
        EXPECT_FALSE(result.written);
        EXPECT_EQ(result.error, c.expectedError);
        EXPECT_EQ(Contents("highscores.dat"), "old table");
        EXPECT_EQ(Entries(), std::vector<std::string>{"highscores.dat"});
        SetFileAttributesW(SystemPath("highscores.dat").c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove(SystemPath("highscores.dat"));
    }

    // A folder in the way: it stays a folder, with what it holds.
    SCOPED_TRACE("a folder at the name");
    fs::create_directory(SystemPath("game.opt"));
    Put("game.opt\\inside", "kept");
    for (const TWriteMode mode : {TWriteMode::Replace, TWriteMode::ReplaceWhole, TWriteMode::CreateOnly}) {
        const TWriteResult result = Save(PathOf("game.opt"), "options", mode);
        EXPECT_FALSE(result.written);
        EXPECT_EQ(result.error, mode == TWriteMode::CreateOnly ? EEXIST : EISDIR);
    }
    EXPECT_TRUE(fs::is_directory(SystemPath("game.opt")));
    EXPECT_EQ(Contents("game.opt\\inside"), "kept");
    EXPECT_EQ(Entries(), std::vector<std::string>{"game.opt"});
}

// A save killed at any change it makes leaves the old file whole; what it left (a temporary
// file) is gone after the next save, which puts the new contents in place.
TEST_F(WindowsFiles, ASaveKilledPartWayLeavesTheOldFileWholeAndTheNextSaveClearsUp) {
    for (const TFileChange killedAt : {TFileChange::Create, TFileChange::Write, TFileChange::Rename}) {
        SCOPED_TRACE(static_cast<int>(killedAt));
        Put("game.opt", "old options");
        SetFileChangeHookForTesting([killedAt](TFileChange change, const std::string&) {
            return change == killedAt ? kKilledHereForTesting : 0;
        });
        EXPECT_FALSE(Save(PathOf("game.opt"), "new options").written);
        SetFileChangeHookForTesting(nullptr);
        EXPECT_EQ(Contents("game.opt"), "old options");
        EXPECT_TRUE(Save(PathOf("game.opt"), "new options").written);
        EXPECT_EQ(Contents("game.opt"), "new options");
        EXPECT_EQ(Entries(), std::vector<std::string>{"game.opt"});
    }
}

TEST_F(WindowsFiles, ALockHeldElsewhereMakesTheSecondGiveUpUntilItIsFree) {
    Put("highscores.dat", "table");
    const std::string path = PathOf("highscores.dat");
    TFileLock holder;
    ASSERT_TRUE(holder.Lock(path));
    for (const TFileLock::TWait wait : {TFileLock::TWait::Once, TFileLock::TWait::Briefly}) {
        SCOPED_TRACE(wait == TFileLock::TWait::Once ? "once" : "briefly");
        TFileLock second;
        errno = 0;
        EXPECT_FALSE(second.Lock(path, wait));
        EXPECT_EQ(errno, EWOULDBLOCK);
    }
    bool changed = false;
    const TWriteResult refused = ChangeFileAlone(path, TFileLock::TWait::Briefly, [&changed](TFileFound) {
        changed = true;
        return TWriteResult{true, 0};
    });
    EXPECT_FALSE(changed) << "a change ran while another handle held the file's lock";
    EXPECT_EQ(refused.error, kErrorLockedElsewhere);
    EXPECT_EQ(Contents("highscores.dat"), "table");

    holder.Unlock();
    TFileLock second;
    EXPECT_TRUE(second.Lock(path, TFileLock::TWait::Once));
    second.Unlock();
    const TWriteResult done = ChangeFileAlone(path, TFileLock::TWait::Once, [&](TFileFound found) {
        changed = found == TFileFound::Held;
        return Save(path, "new table");
    });
    EXPECT_TRUE(changed);
    EXPECT_TRUE(done.written) << "error " << done.error;
    EXPECT_EQ(Contents("highscores.dat"), "new table");
    EXPECT_EQ(Entries(), std::vector<std::string>{"highscores.dat"});
}

// Another copy of the game holding the table's lock: this test program started again, told
// by its environment to take the lock on the file named there and hold it until killed.
// A second lock gives up while it lives; once it is killed (as Task Manager or taskkill /F
// ends a game, in the middle of a save), the lock is free again.
TEST_F(WindowsFiles, ALockHeldByAnotherProcessIsFreedWhenThatProcessIsKilled) {
    wchar_t held[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"VORRAKAI_TEST_HOLD_LOCK", held, MAX_PATH) > 0) {
        TFileLock lock;
        if (!lock.Lock(Utf8Text(held))) return;
        // Says so, with its own scratch folder, which the killed holder cannot remove itself.
        std::ofstream(fs::path(std::wstring(held) + L".held")) << Utf8Text(folder_.wstring());
        for (;;) Sleep(1000);  // until killed
    }
    Put("highscores.dat", "table");
    const std::string path = PathOf("highscores.dat");
    std::vector<wchar_t> program(32768);
    GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
    std::wstring command = L"\"" + std::wstring(program.data()) + L"\" --gtest_filter=" +
                           WidePath(::testing::UnitTest::GetInstance()->current_test_suite()->name()) + L"." +
                           WidePath(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_TRUE(SetEnvironmentVariableW(L"VORRAKAI_TEST_HOLD_LOCK", WidePath(path).c_str()));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION holder{};
    const bool started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                                        nullptr, &startup, &holder);
    SetEnvironmentVariableW(L"VORRAKAI_TEST_HOLD_LOCK", nullptr);
    ASSERT_TRUE(started) << "error " << GetLastError();
    // Waits for the holder to say it holds the lock, up to a minute on a loaded machine.
    bool holds = false;
    for (int tries = 0; tries < 600 && !holds; ++tries) {
        holds = fs::exists(SystemPath("highscores.dat.held"));
        if (!holds && WaitForSingleObject(holder.hProcess, 100) == WAIT_OBJECT_0) break;
    }
    if (holds) {
        TFileLock second;
        errno = 0;
        EXPECT_FALSE(second.Lock(path, TFileLock::TWait::Briefly));
        EXPECT_EQ(errno, EWOULDBLOCK);
    }
    TerminateProcess(holder.hProcess, 9);
    WaitForSingleObject(holder.hProcess, INFINITE);
    CloseHandle(holder.hThread);
    CloseHandle(holder.hProcess);
    if (holds) {
        std::error_code ignored;
        fs::remove_all(WidePath(Contents("highscores.dat.held")), ignored);
    }
    ASSERT_TRUE(holds) << "the other process never held the lock";
    TFileLock second;
    EXPECT_TRUE(second.Lock(path, TFileLock::TWait::Once)) << "a killed holder kept the lock";
}

// The game's names are UTF-8; the system must see the same letters in UTF-16, and give them
// back as they were.
TEST_F(WindowsFiles, NamesBeyondAsciiRoundTrip) {
    struct TCase {
        const char* utf8;
        const wchar_t* utf16;
    };
    const std::vector<TCase> cases = {
        {"h\xc3\xb6"
         "chste.dat",
         L"h\u00f6chste.dat"},                                  // Latin with a diaeresis
        {"\xe6\x97\xa5\xe6\x9c\xac.opt", L"\u65e5\u672c.opt"},  // outside Latin
        {"\xf0\x9f\x9a\x80.replay", L"\U0001F680.replay"},      // past the first plane: a surrogate pair
        {"\xd0\xbf\xd0\xb0\xd0\xbf\xd0\xba\xd0\xb0", L"\u043f\u0430\u043f\u043a\u0430"},  // a folder's name
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(WidePath(c.utf8), std::wstring(c.utf16));
        EXPECT_EQ(Utf8Text(c.utf16), std::string(c.utf8));
        ASSERT_TRUE(Save(PathOf(c.utf8), c.utf8).written);
        EXPECT_TRUE(fs::is_regular_file(folder_ / c.utf16)) << "not at its UTF-16 name";
        EXPECT_EQ(ReadBack(PathOf(c.utf8)), c.utf8);
        const std::vector<std::string> listed = ListFolder(Utf8Text(folder_.wstring()) + "\\");
        EXPECT_NE(std::find(listed.begin(), listed.end(), c.utf8), listed.end()) << "not listed by its name";
        EXPECT_EQ(RemoveRegularFile(PathOf(c.utf8)), 0);
        EXPECT_FALSE(fs::exists(folder_ / c.utf16));
    }

    // A folder of such a name, and a file inside it.
    const std::string folder = PathOf("\xd0\xbf\xd0\xb0\xd0\xbf\xd0\xba\xd0\xb0");
    ASSERT_TRUE(MakeFolder(folder));
    EXPECT_TRUE(fs::is_directory(folder_ / L"\u043f\u0430\u043f\u043a\u0430"));
    ASSERT_TRUE(Save(folder + "\\\xc3\xa9t\xc3\xa9.dat", "summer").written);
    EXPECT_EQ(Contents("\xd0\xbf\xd0\xb0\xd0\xbf\xd0\xba\xd0\xb0\\\xc3\xa9t\xc3\xa9.dat"), "summer");
    EXPECT_EQ(ListFolder(folder + "\\"), std::vector<std::string>{"\xc3\xa9t\xc3\xa9.dat"});
}

// A link at a file's name could lead out of the folder: no save, lock or removal goes
// through it, and the file it names stays as it was.
TEST_F(WindowsFiles, ALinkAtTheNameIsNotFollowed) {
    Put("elsewhere.dat", "not the game's");
    const fs::path link = SystemPath("highscores.dat");
    if (!CreateSymbolicLinkW(link.c_str(), SystemPath("elsewhere.dat").c_str(),
                             SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
        GTEST_SKIP() << "this system makes no symbolic link here (error " << GetLastError() << ")";
    }
    const DWORD attributes = GetFileAttributesW(link.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        // (Wine's CreateSymbolicLinkW answers that it made the link and makes nothing.)
        GTEST_SKIP() << "the system said it made the link, but no link stands at its name (attributes " << attributes
                     << ")";
    }
    const std::string path = PathOf("highscores.dat");
    for (const TWriteMode mode : {TWriteMode::Replace, TWriteMode::ReplaceWhole, TWriteMode::CreateOnly}) {
        SCOPED_TRACE(static_cast<int>(mode));
        const TWriteResult result = Save(path, "new table", mode);
        EXPECT_FALSE(result.written);
        EXPECT_EQ(result.error, mode == TWriteMode::CreateOnly ? EEXIST : kErrorNotARegularFile);
    }
    TFileLock lock;
    errno = 0;
    EXPECT_FALSE(lock.Lock(path));
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(RemoveRegularFile(path), kErrorNotARegularFile);
    EXPECT_EQ(Contents("elsewhere.dat"), "not the game's");
    EXPECT_TRUE(GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) << "the link is gone";
    EXPECT_EQ(Entries(), (std::vector<std::string>{"elsewhere.dat", "highscores.dat"}));
}

}  // namespace
