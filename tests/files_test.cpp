// The file rules the options and high-score tables rely on: integers and lines read from
// short or odd files, and writes that replace a file whole or not at all. (What only Linux
// can set up around a save is in files_posix_test.cpp.)
#include "platform/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <random>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "tests/files_fixture.h"
#include "tests/system_support.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------
// Reading integers

struct TIntCase {
    const char* what;
    // Built from literals without a NUL in them, so the length taken from the literal is the whole
    // content of the file.
    std::string bytes;
    std::vector<std::int32_t> reads;  // successive ReadInt results
};

// Shown by name in test listings rather than as raw bytes.
void PrintTo(const TIntCase& c, std::ostream* out) { *out << c.what; }

// FilesTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class ReadIntTest : public FilesTest, public ::testing::WithParamInterface<TIntCase> {};

// Each case puts its bytes in a file and calls ReadInt once per expected value. A final 0 in a
// case is a read past the end: five bytes give 0x04030201, then the lone 0x05 as 5, then 0.
TEST_P(ReadIntTest, ShortFilesKeepTheBytesPresentAsLowOrderBytes) {
    const TIntCase& c = GetParam();
    TFileReader reader;
    ASSERT_TRUE(reader.Open(Put("game.opt", c.bytes)));
    for (std::size_t i = 0; i < c.reads.size(); ++i) EXPECT_EQ(reader.ReadInt(), c.reads[i]) << "read " << i;
}

// The bytes are little-endian, so FE FF FF 7F reads as 0x7FFFFFFE. Bytes that are not there count
// as zero and no sign is extended into them: FF FF FF gives 0x00FFFFFF, not -1.
INSTANTIATE_TEST_SUITE_P(Files, ReadIntTest,
                         ::testing::Values(TIntCase{"empty", "", {0, 0}}, TIntCase{"one byte", "\xA2", {0xA2, 0}},
                                           TIntCase{"two bytes", "\x01\x02", {0x0201, 0}},
                                           TIntCase{"three bytes", "\x01\x02\x03", {0x030201, 0}},
                                           TIntCase{"four bytes", "\x01\x02\x03\x04", {0x04030201, 0}},
                                           TIntCase{"five bytes", "\x01\x02\x03\x04\x05", {0x04030201, 0x05, 0}},
                                           TIntCase{"negative", "\xFF\xFF\xFF\xFF\xFE\xFF\xFF\x7F", {-1, 0x7FFFFFFE}},
                                           TIntCase{"high byte cut off", "\xFF\xFF\xFF", {0x00FFFFFF}}),
                         [](const auto& info) {
                             std::string name = info.param.what;
                             // GoogleTest takes only letters, digits and underscores in a
                             // parameter name, so the spaces of `what` must go. The results must
                             // also stay unique within the suite.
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

// Found by argument-dependent lookup, so it has to stay in the same namespace as TLineCase.
void PrintTo(const TLineCase& c, std::ostream* out) { *out << c.what; }

class ReadLineTest : public FilesTest, public ::testing::WithParamInterface<TLineCase> {};

// An empty string stands for an empty line and for the end of the file alike; the result of
// ReadLine alone does not tell them apart. The final "" in most cases is a read after the last
// byte.
TEST_P(ReadLineTest, EndsAtLineFeedNulOrEndAndDropsEveryCarriageReturn) {
    const TLineCase& c = GetParam();
    TFileReader reader;
    ASSERT_TRUE(reader.Open(Put("highscores.dat", c.bytes)));
    for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(reader.ReadLine(), c.lines[i]) << "line " << i;
}

// The NUL case passes its length, 7, because a std::string made from the bare literal would stop
// after ACE. A CR is dropped wherever it stands and ends nothing, so ACE, CR, BOB is the one line
// ACEBOB.
INSTANTIATE_TEST_SUITE_P(Files, ReadLineTest,
                         ::testing::Values(TLineCase{"line feed", "ACE\nBOB\n", {"ACE", "BOB", ""}},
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
    // 10 27 00 00 is 0x2710, or 10000, and E8 03 00 00 is 0x03E8, or 1000. The length 16 is 4 + 5
    // + 4 + 3: it stops right after BOB, so the second name is ended by the end of the file and
    // not by a CR LF.
    ASSERT_TRUE(reader.Open(Put("highscores.dat", std::string("\x10\x27\0\0ACE\r\n\xE8\x03\0\0BOB\r\n", 16))));
    EXPECT_EQ(reader.ReadInt(), 10000);
    EXPECT_EQ(reader.ReadLine(), "ACE");
    EXPECT_EQ(reader.ReadInt(), 1000);
    EXPECT_EQ(reader.ReadLine(), "BOB");
    // Past the last record a score reads as 0 and a name as empty, with no error raised.
    EXPECT_EQ(reader.ReadInt(), 0);
    EXPECT_EQ(reader.ReadLine(), "");
}

TEST_F(FilesTest, HugeDamagedLineIsBoundedAndTheNextLineStillReads) {
    TFileReader reader;
    // 4 << 20 is 4194304 bytes of X before the first LF.
    ASSERT_TRUE(reader.Open(Put("highscores.dat", std::string(4 << 20, 'X') + "\nNEXT\n")));
    const std::string huge = reader.ReadLine();
    EXPECT_FALSE(huge.empty());
    // The line comes back cut short, yet the reader must still pass over the rest of it, or the
    // next ReadLine would return more X instead of NEXT.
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
        // Once the bytes are used up this loop no longer runs, so the remaining lines come out
        // empty and the result always has `count` entries.
        while (at < bytes.size()) {
            // The index moves on before the byte is tested, so the terminator is consumed and the
            // next line starts after it.
            const char byte = bytes[at++];
            if (byte == '\n' || byte == '\0') break;
            // A character beyond `kept` is dropped but still consumed, and the terminator test
            // comes first, so an overlong line ends where it really ends. With `kept` 3, ABCDE LF
            // F gives ABC and then F.
            if (byte != '\r' && line.size() < kept) line.push_back(byte);
        }
        lines.push_back(line);
    }
    return lines;
}

TEST_F(FilesTest, LongLinesReadAsTheyAlwaysDidAroundTheBoundAndTheBlocks) {
    constexpr std::size_t kKept = 64 * 1024;  // the most of one line the reader keeps
    constexpr std::size_t kBlock = 64 * 1024;
    // As many CRs as the bound allows characters. In the case that uses it, 65536 CRs come first
    // and add nothing, 65536 of the 65541 As are kept, and the Z after the second run of CRs is
    // past the bound; the next line is B.
    const std::string crs(kKept, '\r');
    // Block positions are counted from the start of the file: after 65535 As the LF is at offset
    // 65535, the last of the first block, and after 65536 As it opens the second. Literals with a
    // NUL inside carry an explicit length.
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
        {"many short lines",
         [] {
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
        // More lines than several of the inputs hold, so reads past the end are compared too. The
        // input without any end gives 65536 Qs and then five empty lines.
        constexpr std::size_t kLines = 6;
        TFileReader reader;
        ASSERT_TRUE(reader.Open(Put("highscores.dat", c.bytes)));
        const std::vector<std::string> expected = LinesByteByByte(c.bytes, kLines, kKept);
        for (std::size_t i = 0; i < kLines; ++i) {
            const std::string line = reader.ReadLine();
            EXPECT_EQ(line.size(), expected[i].size()) << "line " << i;
            // Comparing inside EXPECT_TRUE keeps a failure from printing two strings of up to 64
            // KiB; the size check above gives the useful number.
            EXPECT_TRUE(line == expected[i]) << "line " << i;
        }
    }
}

// What follows a line is read from where the line ended, even when that is mid-block.
TEST_F(FilesTest, AScoreAfterAVeryLongNameReadsFromWhereTheNameEnded) {
    TFileReader reader;
    // The name is 204803 bytes long and starts at offset 4, so its CR LF ends at 204808 and the
    // next score starts at 204809, which is no multiple of 64 KiB.
    const std::string bytes = std::string("\x10\x27\0\0", 4) + std::string(200 * 1024 + 3, 'N') + "\r\n" +
                              std::string("\xE8\x03\0\0BOB\r\n\x07\0", 11);
    ASSERT_TRUE(reader.Open(Put("highscores.dat", bytes)));
    EXPECT_EQ(reader.ReadInt(), 10000);
    // Only the first 65536 characters are returned, but the score below is right only if all
    // 204803 were passed over.
    EXPECT_EQ(reader.ReadLine(), std::string(64 * 1024, 'N'));
    EXPECT_EQ(reader.ReadInt(), 1000);
    EXPECT_EQ(reader.ReadLine(), "BOB");
    // Just the two bytes 07 00 are left, and the missing high bytes count as zero.
    EXPECT_EQ(reader.ReadInt(), 7);
    EXPECT_EQ(reader.ReadLine(), "");
}

TEST_F(FilesTest, MissingFileDoesNotOpenAndReadsAsNothing) {
    TFileReader reader;
    EXPECT_FALSE(reader.Open(PathOf("missing.opt")));
    // After a failed Open the reader behaves as on an empty file, so a caller may go on reading
    // and get zeros and empty lines.
    EXPECT_EQ(reader.ReadInt(), 0);
    EXPECT_EQ(reader.ReadLine(), "");
}

// ---------------------------------------------------------------------------------------
// Writing

// (The mode a new file gets is in files_posix_test.cpp.)
TEST_F(FilesTest, WritesLittleEndianIntegersAndCrLfLines) {
    TFileWriter writer;
    ASSERT_TRUE(writer.Open(PathOf("game.opt")));
    writer.WriteInt(162);
    writer.WriteInt(-2);
    writer.WriteLine("ACE");
    writer.WriteBytes("\x00\x01", 2);
    ASSERT_TRUE(writer.Close());
    // The literal is split before ACE because A, C and E are hex digits and would be taken into
    // the \xFF escape. The 15 bytes are two integers of 4, ACE with its CR LF, and the two raw
    // bytes, of which the first is a NUL.
    EXPECT_EQ(Contents("game.opt"), std::string("\xA2\0\0\0\xFE\xFF\xFF\xFF"
                                                "ACE\r\n\0\x01",
                                                15));
    EXPECT_EQ(Entries(), std::vector<std::string>{"game.opt"});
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
        // The writer is destroyed at the end of this block without a Close, which is what abandons
        // the save.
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
    // Writing after a failed Open must do no harm. Close then reports the error Open met, which is
    // why WriteAll can leave the result of Open unchecked.
    writer.WriteInt(1);
    const TWriteResult closed = writer.Close();
    EXPECT_FALSE(closed);
    EXPECT_EQ(closed.error, ENOENT);
    EXPECT_TRUE(Entries().empty());
}

TEST_F(FilesTest, WriteThatRunsOutOfSpaceKeepsTheOldFile) {
    // A file-size limit makes writes fail the way a full disk does (EFBIG instead of
    // ENOSPC), and unlike a read-only folder it also stops root.
    Put("highscores.dat", "old table");
    // Set inside the lambda and checked after the call.
    bool opened = false;
    TWriteResult closed{};
    WithFileSizeLimit(64, [&] {
        TFileWriter writer;
        opened = writer.Open(PathOf("highscores.dat"));
        // The temporary string lives until the end of the full expression, so the pointer from
        // data() is valid throughout the call.
        writer.WriteBytes(std::string(100000, 'X').data(), 100000);
        closed = writer.Close();
    });
    // Opening succeeds and the failed write shows only in the result of Close, so a caller that
    // checks Open alone would miss it.
    EXPECT_TRUE(opened);
    EXPECT_FALSE(closed);
    EXPECT_EQ(closed.error, EFBIG) << "the caller is told why";
    EXPECT_EQ(Contents("highscores.dat"), "old table");
    EXPECT_EQ(Entries(), std::vector<std::string>{"highscores.dat"});
}

// ---------------------------------------------------------------------------------------
// Names that must not be replaced

// (And a link there: files_posix_test.cpp.)
TEST_F(FilesTest, ANewFileOnlyWriteLeavesAnythingAtItsNameAlone) {
    Put("file.png", "a file");
    fs::create_directory(PathOf("folder.png"));
    const std::vector<std::string> before = Entries();
    for (const char* name : {"file.png", "folder.png"}) {
        SCOPED_TRACE(name);
        int error = 0;
        WriteAll(PathOf(name), "new", TWriteMode::CreateOnly, &error);
        EXPECT_EQ(error, EEXIST);
    }
    // The same list as before also means that the refused saves left no temporary file behind.
    EXPECT_EQ(Entries(), before);
    EXPECT_EQ(Contents("file.png"), "a file");

    // The same mode does write when the name is free, so the refusals above come from what stood
    // there.
    EXPECT_EQ(WriteAll(PathOf("free.png"), "new", TWriteMode::CreateOnly), "written");
    EXPECT_EQ(Contents("free.png"), "new");
}

// ---------------------------------------------------------------------------------------
// Leftovers

TEST_F(FilesTest, ALeftoverTemporaryIsRemovedByTheNextSaveButOneInUseIsNot) {
    // What a save killed half way leaves: a temporary file nobody holds.
    Put(".game.opt.tmp-AbC123", "half");
    Put(".game.opt.backup", "the player's own");  // not a name the writer makes
    Put(".other.opt.tmp-AbC123", "another target's");
    TFileWriter first;
    ASSERT_TRUE(first.Open(PathOf("game.opt")));
    first.WriteBytes("first", 5);
    const std::vector<std::string> whileWriting = Entries();
    EXPECT_EQ(std::count(whileWriting.begin(), whileWriting.end(), ".game.opt.tmp-AbC123"), 0) << "the leftover went";
    // The three are the backup, the other target's temporary and the first writer's own; game.opt
    // itself does not exist until a Close.
    EXPECT_EQ(whileWriting.size(), 3u) << "and the first writer's temporary came";

    // A second writer of the same file must not take the first one's temporary for a leftover.
    TFileWriter second;
    // Opened while the first writer is still at work, so any clearing of leftovers here meets a
    // temporary that is in use.
    ASSERT_TRUE(second.Open(PathOf("game.opt")));
    second.WriteBytes("second", 6);
    // This could not succeed if the second Open had removed the first writer's temporary.
    EXPECT_TRUE(first.Close());
    EXPECT_TRUE(second.Close());
    // Each Close replaces the whole file, so the last one to close wins.
    EXPECT_EQ(Contents("game.opt"), "second");
    EXPECT_EQ(Entries(), (std::vector<std::string>{".game.opt.backup", ".other.opt.tmp-AbC123", "game.opt"}));
}

}  // namespace
