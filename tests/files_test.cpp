// The file rules the options and high-score tables rely on: integers and lines read from
// short or odd files, and writes that replace a file whole or not at all.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vorrakai-files-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

    std::string Put(const std::string& name, const std::string& bytes) const {
        std::ofstream(PathOf(name), std::ios::binary) << bytes;
        return PathOf(name);
    }

    std::string Contents(const std::string& name) const {
        std::ifstream in(PathOf(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Everything in the folder, so that a temporary file left behind shows up.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder_;
};

// ---------------------------------------------------------------------------------------
// Reading integers

struct TIntCase {
    const char* what;
    std::string bytes;
    std::vector<std::int32_t> reads;  // successive ReadInt results
};

// Shown by name in test listings rather than as raw bytes.
void PrintTo(const TIntCase& c, std::ostream* out) { *out << c.what; }

class ReadIntTest : public FilesTest, public ::testing::WithParamInterface<TIntCase> {};

TEST_P(ReadIntTest, ShortFilesKeepTheBytesPresentAsLowOrderBytes) {
    const TIntCase& c = GetParam();
    TFileReader reader;
    ASSERT_TRUE(reader.Open(Put("game.opt", c.bytes)));
    for (std::size_t i = 0; i < c.reads.size(); ++i) EXPECT_EQ(reader.ReadInt(), c.reads[i]) << "read " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReadIntTest,
    ::testing::Values(
        TIntCase{"empty", "", {0, 0}},
        TIntCase{"one byte", "\xA2", {0xA2, 0}},
        TIntCase{"two bytes", "\x01\x02", {0x0201, 0}},
        TIntCase{"three bytes", "\x01\x02\x03", {0x030201, 0}},
        TIntCase{"four bytes", "\x01\x02\x03\x04", {0x04030201, 0}},
        TIntCase{"five bytes", "\x01\x02\x03\x04\x05", {0x04030201, 0x05, 0}},
        TIntCase{"negative", "\xFF\xFF\xFF\xFF\xFE\xFF\xFF\x7F", {-1, 0x7FFFFFFE}},
        TIntCase{"high byte cut off", "\xFF\xFF\xFF", {0x00FFFFFF}}),
    [](const auto& info) {
        std::string name = info.param.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// ---------------------------------------------------------------------------------------
// Reading lines

struct TLineCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;  // successive ReadLine results
};

void PrintTo(const TLineCase& c, std::ostream* out) { *out << c.what; }

class ReadLineTest : public FilesTest, public ::testing::WithParamInterface<TLineCase> {};

TEST_P(ReadLineTest, EndsAtLineFeedNulOrEndAndDropsEveryCarriageReturn) {
    const TLineCase& c = GetParam();
    TFileReader reader;
    ASSERT_TRUE(reader.Open(Put("highscores.dat", c.bytes)));
    for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(reader.ReadLine(), c.lines[i]) << "line " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReadLineTest,
    ::testing::Values(
        TLineCase{"line feed", "ACE\nBOB\n", {"ACE", "BOB", ""}},
        TLineCase{"crlf", "ACE\r\nBOB\r\n", {"ACE", "BOB", ""}},
        TLineCase{"nul", std::string("ACE\0BOB", 7), {"ACE", "BOB", ""}},
        TLineCase{"end without terminator", "ACE", {"ACE", ""}},
        TLineCase{"cr inside the line", "A\rC\rE\n", {"ACE", ""}},
        TLineCase{"lone cr is not an end", "ACE\rBOB", {"ACEBOB", ""}},
        TLineCase{"only crs", "\r\r\r\n", {"", ""}},
        TLineCase{"empty lines", "\n\nX", {"", "", "X"}},
        TLineCase{"empty file", "", {"", "", ""}},
        TLineCase{"high bytes kept", "\xE9\xFF\x01\n", {"\xE9\xFF\x01"}}),
    [](const auto& info) {
        std::string name = info.param.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(FilesTest, ScoresAndNamesInterleaveAsTheScoreTableReadsThem) {
    TFileReader reader;
    ASSERT_TRUE(reader.Open(Put("highscores.dat", std::string("\x10\x27\0\0ACE\r\n\xE8\x03\0\0BOB\r\n", 16))));
    EXPECT_EQ(reader.ReadInt(), 10000);
    EXPECT_EQ(reader.ReadLine(), "ACE");
    EXPECT_EQ(reader.ReadInt(), 1000);
    EXPECT_EQ(reader.ReadLine(), "BOB");
    EXPECT_EQ(reader.ReadInt(), 0);
    EXPECT_EQ(reader.ReadLine(), "");
}

TEST_F(FilesTest, HugeDamagedLineIsBoundedAndTheNextLineStillReads) {
    TFileReader reader;
    ASSERT_TRUE(reader.Open(Put("highscores.dat", std::string(4 << 20, 'X') + "\nNEXT\n")));
    const std::string huge = reader.ReadLine();
    EXPECT_FALSE(huge.empty());
    EXPECT_LT(huge.size(), std::size_t{4} << 20);
    EXPECT_EQ(huge.find_first_not_of('X'), std::string::npos);
    EXPECT_EQ(reader.ReadLine(), "NEXT");
}

// The rule for a line taken a byte at a time, as the reader always read it: up to LF, NUL
// or the end, every CR dropped, at most `kept` characters kept. The reader takes blocks now
// and must give exactly this for every input, above all around its bound and its blocks.
std::vector<std::string> LinesByteByByte(const std::string& bytes, std::size_t count, std::size_t kept) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::string line;
        while (at < bytes.size()) {
            const char byte = bytes[at++];
            if (byte == '\n' || byte == '\0') break;
            if (byte != '\r' && line.size() < kept) line.push_back(byte);
        }
        lines.push_back(line);
    }
    return lines;
}

TEST_F(FilesTest, LongLinesReadAsTheyAlwaysDidAroundTheBoundAndTheBlocks) {
    constexpr std::size_t kKept = 64 * 1024;  // the most of one line the reader keeps
    constexpr std::size_t kBlock = 64 * 1024;
    const std::string crs(kKept, '\r');
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a line one short of the bound", std::string(kKept - 1, 'A') + "\nB\n"},
        {"a line at the bound", std::string(kKept, 'A') + "\nB\n"},
        {"a line one past the bound", std::string(kKept + 1, 'A') + "\nB\n"},
        {"LF as the last byte of a block", std::string(kBlock - 1, 'A') + "\nB"},
        {"LF as the first byte of the next block", std::string(kBlock, 'A') + "\nB"},
        {"NUL after the bound ends the line", std::string(kKept + 10, 'A') + std::string("\0B\nC", 4)},
        {"NUL before an LF in the same block", std::string("AB\0CD\nE\n", 8)},
        {"LF before a NUL in the same block", std::string("AB\nCD\0E\n", 8)},
        {"CRs do not count toward the bound", crs + std::string(kKept + 5, 'A') + crs + "Z\nB\n"},
        {"a CR LF split across blocks", std::string(kBlock - 1, 'A') + "\r\nB\r\n"},
        {"many short lines", [] {
             std::string many;
             for (int i = 0; i < 20000; ++i) many += "line " + std::to_string(i) + (i % 3 ? "\r\n" : "\n");
             return many;
         }()},
        {"a long line with no end at all", std::string(3 * kBlock + 7, 'Q')},
        {"scores and names of five records, the first name huge",
         std::string("\x10\x27\0\0", 4) + std::string(5 * kBlock, 'N') + "\r\n" + std::string("\x05\0\0\0OZ\r\n", 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        constexpr std::size_t kLines = 6;
        TFileReader reader;
        ASSERT_TRUE(reader.Open(Put("highscores.dat", c.bytes)));
        const std::vector<std::string> expected = LinesByteByByte(c.bytes, kLines, kKept);
        for (std::size_t i = 0; i < kLines; ++i) {
            const std::string line = reader.ReadLine();
            EXPECT_EQ(line.size(), expected[i].size()) << "line " << i;
            EXPECT_TRUE(line == expected[i]) << "line " << i;
        }
    }
}

// What follows a line is read from where the line ended, even when that is mid-block.
TEST_F(FilesTest, AScoreAfterAVeryLongNameReadsFromWhereTheNameEnded) {
    TFileReader reader;
    const std::string bytes = std::string("\x10\x27\0\0", 4) + std::string(200 * 1024 + 3, 'N') + "\r\n" +
                              std::string("\xE8\x03\0\0BOB\r\n\x07\0", 11);
    ASSERT_TRUE(reader.Open(Put("highscores.dat", bytes)));
    EXPECT_EQ(reader.ReadInt(), 10000);
    EXPECT_EQ(reader.ReadLine(), std::string(64 * 1024, 'N'));
    EXPECT_EQ(reader.ReadInt(), 1000);
    EXPECT_EQ(reader.ReadLine(), "BOB");
    EXPECT_EQ(reader.ReadInt(), 7);
    EXPECT_EQ(reader.ReadLine(), "");
}

TEST_F(FilesTest, MissingFileDoesNotOpenAndReadsAsNothing) {
    TFileReader reader;
    EXPECT_FALSE(reader.Open(PathOf("missing.opt")));
    EXPECT_EQ(reader.ReadInt(), 0);
    EXPECT_EQ(reader.ReadLine(), "");
}

// ---------------------------------------------------------------------------------------
// Writing

TEST_F(FilesTest, WritesLittleEndianIntegersAndCrLfLinesWithReadableMode) {
    TFileWriter writer;
    ASSERT_TRUE(writer.Open(PathOf("game.opt")));
    writer.WriteInt(162);
    writer.WriteInt(-2);
    writer.WriteLine("ACE");
    writer.WriteBytes("\x00\x01", 2);
    ASSERT_TRUE(writer.Close());
    EXPECT_EQ(Contents("game.opt"), std::string("\xA2\0\0\0\xFE\xFF\xFF\xFF" "ACE\r\n\0\x01", 15));
    EXPECT_EQ(Entries(), std::vector<std::string>{"game.opt"});

    struct stat status {};
    ASSERT_EQ(stat(PathOf("game.opt").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u);
}

TEST_F(FilesTest, ClosedWriteReplacesTheOldFile) {
    Put("highscores.dat", "old table");
    TFileWriter writer;
    ASSERT_TRUE(writer.Open(PathOf("highscores.dat")));
    writer.WriteLine("new");
    // Until Close the old contents are what a reader sees.
    EXPECT_EQ(Contents("highscores.dat"), "old table");
    ASSERT_TRUE(writer.Close());
    EXPECT_EQ(Contents("highscores.dat"), "new\r\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{"highscores.dat"});
}

TEST_F(FilesTest, AbandonedWriteLeavesTheOldFileAndNoTemporary) {
    Put("highscores.dat", "old table");
    {
        TFileWriter writer;
        ASSERT_TRUE(writer.Open(PathOf("highscores.dat")));
        writer.WriteLine("half a new table");
    }
    EXPECT_EQ(Contents("highscores.dat"), "old table");
    EXPECT_EQ(Entries(), std::vector<std::string>{"highscores.dat"});
}

TEST_F(FilesTest, WriteIntoMissingFolderFailsQuietly) {
    TFileWriter writer;
    EXPECT_FALSE(writer.Open(PathOf("no-such-folder/game.opt")));
    writer.WriteInt(1);
    EXPECT_FALSE(writer.Close());
    EXPECT_TRUE(Entries().empty());
}

TEST_F(FilesTest, FailedRenameOverAFolderLeavesItAndNoTemporary) {
    // Root can write anywhere, but nobody can rename a file over a folder.
    fs::create_directory(PathOf("game.opt"));
    Put("game.opt/inside", "kept");
    TFileWriter writer;
    ASSERT_TRUE(writer.Open(PathOf("game.opt")));
    writer.WriteInt(1);
    EXPECT_FALSE(writer.Close());
    EXPECT_TRUE(fs::is_directory(PathOf("game.opt")));
    EXPECT_EQ(Contents("game.opt/inside"), "kept");
    EXPECT_EQ(Entries(), std::vector<std::string>{"game.opt"});
}

TEST_F(FilesTest, WriteThatRunsOutOfSpaceKeepsTheOldFile) {
    // A file-size limit makes writes fail the way a full disk does (EFBIG instead of
    // ENOSPC), and unlike a read-only folder it also stops root.
    Put("highscores.dat", "old table");
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    TFileWriter writer;
    const bool opened = writer.Open(PathOf("highscores.dat"));
    writer.WriteBytes(std::string(100000, 'X').data(), 100000);
    const bool closed = writer.Close();

    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedSignal);
    EXPECT_TRUE(opened);
    EXPECT_FALSE(closed);
    EXPECT_EQ(Contents("highscores.dat"), "old table");
    EXPECT_EQ(Entries(), std::vector<std::string>{"highscores.dat"});
}

}  // namespace
