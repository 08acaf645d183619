// The high-score table: who qualifies and where an entry goes, the file "highscores.dat"
// byte for byte, its read rules, the built-in table, and a write that fails.
#include "records/high_scores.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/canvas.h"
#include "state/assets.h"
#include "tests/system_support.h"
#include "tests/test_support.h"

namespace {

using TNames = std::array<std::string, kHighScorePlaces>;
using TScores = std::array<std::int32_t, kHighScorePlaces>;

THighScoreTable MakeTable(const TNames& names, const TScores& scores) {
    THighScoreTable table;
    table.names = names;
    table.scores = scores;
    return table;
}

// The same five entries that Load returns when there is no file, so tests can reason from a known
// lowest score of 130. The missing-file test spells the entries out itself and does not depend on
// this helper.
THighScoreTable DefaultTable() {
    return MakeTable({"Tam", "Oz", "Kato4", "Perri", "Mumbo"}, {540, 303, 251, 200, 130});
}

void ExpectTable(const THighScoreTable& table, const TNames& names, const TScores& scores) {
    EXPECT_EQ(table.names, names);
    EXPECT_EQ(table.scores, scores);
}

// Each case checks the verdict of IsHighScore first and then the whole table, so an entry in the
// wrong place or a wrong entry dropped from the end shows up as well.
TEST(HighScoreTable, WhoQualifiesAndWhereTheEntryGoes) {
    // clang-format off
    const struct {
        const char* what;
        THighScoreTable before;
        int score;
        // Compared with the return value of IsHighScore as a number, so it must be exactly 0 or 1.
        int qualifies;
        TNames names;
        TScores scores;
    } cases[] = {
        {"equal to the lowest", DefaultTable(), 130, 0,
         {"Tam", "Oz", "Kato4", "Perri", "Mumbo"}, {540, 303, 251, 200, 130}},
        {"just above the lowest", DefaultTable(), 131, 1,
         {"Tam", "Oz", "Kato4", "Perri", "NEW"}, {540, 303, 251, 200, 131}},
        {"equal to a stored score goes below it", DefaultTable(), 251, 1,
         {"Tam", "Oz", "Kato4", "NEW", "Perri"}, {540, 303, 251, 251, 200}},
        {"best of all", DefaultTable(), 1000, 1,
         {"NEW", "Tam", "Oz", "Kato4", "Perri"}, {1000, 540, 303, 251, 200}},
        // A hand-edited file out of order: every entry counts, and the entry goes to the
        // first place whose score is lower.
        {"unsorted table", MakeTable({"a", "b", "c", "d", "e"}, {500, 100, 400, 300, 200}), 150, 1,
         {"a", "NEW", "b", "c", "d"}, {500, 150, 100, 400, 300}},
    };
    // clang-format on
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        // A copy, because Insert changes the table and the cases are const.
        THighScoreTable table = entry.before;
        EXPECT_EQ(table.IsHighScore(entry.score), entry.qualifies);
        // The game inserts only a score that qualifies.
        if (entry.qualifies == 1) table.Insert(entry.score, "NEW");
        // For a score that does not qualify, this checks that asking left the table as it was.
        ExpectTable(table, entry.names, entry.scores);
    }
}

TEST(HighScoreFile, RecordsAreScoreNameAndCrLfInPlaceOrder) {
    TTemporaryFolder folder;
    // The values are picked for their bytes: an empty name, a negative score, and 0x01020304,
    // whose four bytes all differ, so any swap in their order shows.
    MakeTable({"Tam", "", "X", "Perri", "B C"}, {540, 0, -1, 200, 0x01020304}).Save("highscores.dat");
    TBytes expected;
    AppendInt(expected, 540);
    expected.insert(expected.end(), {'T', 'a', 'm', 0x0D, 0x0A});
    // An empty name still gets its line end, which makes this record six bytes long: four for the
    // score and two for CR LF.
    AppendInt(expected, 0);
    expected.insert(expected.end(), {0x0D, 0x0A});
    AppendInt(expected, -1);
    expected.insert(expected.end(), {'X', 0x0D, 0x0A});
    AppendInt(expected, 200);
    expected.insert(expected.end(), {'P', 'e', 'r', 'r', 'i', 0x0D, 0x0A});
    AppendInt(expected, 0x01020304);
    expected.insert(expected.end(), {'B', ' ', 'C', 0x0D, 0x0A});
    EXPECT_EQ(ReadFileBytes("highscores.dat"), expected);
    // Pins the byte order with literal bytes: 540 is 0x21C, stored lowest byte first as 1C 02 00
    // 00. Without this line, a wrong order shared by AppendInt and Save would go unnoticed.
    EXPECT_EQ((TBytes{expected.begin(), expected.begin() + 4}), (TBytes{0x1C, 0x02, 0x00, 0x00}));
}

TEST(HighScoreFile, EveryByteExceptCrAndLfSurvivesSaveAndLoad) {
    TTemporaryFolder folder;
    TNames names;
    int place = 0;
    // Starts at 1 because a zero byte ends a name on reading. The 253 codes left after CR and LF
    // are dealt out in turn, so the first three names get 51 bytes and the last two 50.
    for (int code = 1; code <= 255; ++code) {
        if (code == 0x0D || code == 0x0A) continue;
        names[place].push_back(static_cast<char>(code));
        place = (place + 1) % kHighScorePlaces;
    }
    // Both ends of the 32-bit range, and 70000, which does not fit in two bytes. The lowest value
    // is written as a subtraction because 2147483648 does not fit in an int.
    const TScores scores = {2147483647, 70000, 0, -5, -2147483647 - 1};
    MakeTable(names, scores).Save("highscores.dat");
    ExpectTable(THighScoreTable::Load("highscores.dat"), names, scores);
}

TEST(HighScoreFile, ReadRulesForLinesAndShortFiles) {
    TBytes crInsideName;  // a name ending in CR LF, with a CR inside it too
    AppendInt(crInsideName, 77);
    crInsideName.insert(crInsideName.end(), {'A', 0x0D, 'B', 0x0D, 0x0A});
    AppendInt(crInsideName, 66);
    crInsideName.insert(crInsideName.end(), {'C', 0x0A});  // LF alone also ends a line

    // Reading goes on right after the NUL: the next four bytes give the second score, 6, whose
    // name is empty because the file ends there.
    TBytes nulEndsName;
    AppendInt(nulEndsName, 5);
    nulEndsName.insert(nulEndsName.end(), {'N', 0x00});
    AppendInt(nulEndsName, 6);

    // The second score has only its two low bytes, 2F 01. The missing high bytes count as zero, so
    // it reads as 0x12F, which is 303.
    TBytes cutInSecondScore;
    AppendInt(cutInSecondScore, 540);
    cutInSecondScore.insert(cutInSecondScore.end(), {'T', 'a', 'm', 0x0D, 0x0A, 0x2F, 0x01});

    const struct {
        const char* what;
        TBytes bytes;
        TNames names;
        TScores scores;
    } cases[] = {
        {"CR dropped anywhere", crInsideName, {"AB", "C", "", "", ""}, {77, 66, 0, 0, 0}},
        {"NUL ends a line", nulEndsName, {"N", "", "", "", ""}, {5, 6, 0, 0, 0}},
        {"empty file", {}, {"", "", "", "", ""}, {0, 0, 0, 0, 0}},
        {"two bytes", {0x10, 0x01}, {"", "", "", "", ""}, {0x110, 0, 0, 0, 0}},
        {"score cut short", cutInSecondScore, {"Tam", "", "", "", ""}, {540, 0x12F, 0, 0, 0}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        TTemporaryFolder folder;
        WriteFileBytes("highscores.dat", entry.bytes);
        ExpectTable(THighScoreTable::Load("highscores.dat"), entry.names, entry.scores);
    }
}

// A damaged table of a hundred megabytes with no line break anywhere: the first name keeps
// its bounded start and everything after it is the end of the file. (How fast this goes is
// measured in bench/, not here.)
TEST(HighScoreFile, AHugeFileWithoutALineBreakReadsAsOneBoundedName) {
    TTemporaryFolder folder;
    {
        // The inner block closes the stream, so that everything is on disk before Load opens the
        // file.
        std::ofstream out("highscores.dat", std::ios::binary);
        // The length is passed explicitly because the score, 540, contains zero bytes that would
        // end a plain string.
        out.write("\x1C\x02\0\0", 4);
        const std::string megabyte(1 << 20, 'X');
        for (int i = 0; i < 100; ++i) out << megabyte;
    }
    // The name keeps its first 65536 characters. The second score must be 0: had reading resumed
    // right after the cut, four X bytes would have turned up as a score.
    ExpectTable(THighScoreTable::Load("highscores.dat"), {std::string(64 * 1024, 'X'), "", "", "", ""},
                {540, 0, 0, 0, 0});
}

TEST(HighScoreFile, AMissingFileGivesTheBuiltInTableAndCreatesNothing) {
    TTemporaryFolder folder;
    ExpectTable(THighScoreTable::Load("highscores.dat"), {"Tam", "Oz", "Kato4", "Perri", "Mumbo"},
                {540, 303, 251, 200, 130});
    // Load must not write the built-in table out by itself.
    EXPECT_TRUE(folder.FileNames().empty());
}

TEST(HighScoreFile, AFailedSaveLeavesTheOldFileAndTheNewEntryInMemory) {
    TTemporaryFolder folder;
    DefaultTable().Save("highscores.dat");
    const TBytes old = ReadFileBytes("highscores.dat");
    THighScoreTable table = DefaultTable();
    table.Insert(1000, "NEW");
    // The first record alone takes 4 + 3 + 2 = 9 bytes, so a limit of 10 bytes stops the save
    // during the second one.
    WithFileSizeLimit(10, [&] { table.Save("highscores.dat"); });
    // The old bytes survive only if a save does not overwrite the file in place before the new
    // content is complete, and the next check allows no leftover file beside it.
    EXPECT_EQ(ReadFileBytes("highscores.dat"), old);
    EXPECT_EQ(folder.FileNames(), std::vector<std::string>{"highscores.dat"});
    EXPECT_EQ(table.names[0], "NEW");
}

TEST(HighScoreTable, DrawsNamesAndPlainScoresInTwoColumns) {
    LoadGameAssets();
    CreateCanvas(800, 600);
    ResetDrawState();
    SetFont(&assets.smallFont);
    DefaultTable().Draw(250, 450);
    // Two blank pictures would compare as equal, so the table must have drawn something first.
    ASSERT_TRUE(AnyLit(0, 0, 800, 600));
    const TPixmap drawn = GrabPixmap(0, 0, 800, 600);

    ClearCanvas();
    const char* const names[] = {"Tam", "Oz", "Kato4", "Perri", "Mumbo"};
    const char* const scores[] = {"540", "303", "251", "200", "130"};
    // Builds the expected picture by hand: rows 20 pixels apart, from y 450 to 530, with the
    // scores 250 pixels to the right of the names.
    for (int place = 0; place < kHighScorePlaces; ++place) {
        DrawText(names[place], 250, static_cast<float>(450 + 20 * place));
        DrawText(scores[place], 500, static_cast<float>(450 + 20 * place));
    }
    EXPECT_TRUE(GrabPixmap(0, 0, 800, 600).pixels == drawn.pixels);
    // The canvas and the drawing state are shared, so they are left clean for the tests that
    // follow.
    ClearCanvas();
    ResetDrawState();
}

// Two copies of the game in one folder, each with the table it read at start-up: the second
// save must not wipe the first one's entry, and the table shown is the merged one.
TEST(HighScoreFile, TwoGamesInOneFolderKeepEachOthersEntries) {
    for (const bool fileAtStart : {true, false}) {
        SCOPED_TRACE(fileAtStart ? "file at start-up" : "no file at start-up");
        TTemporaryFolder folder;
        if (fileAtStart) DefaultTable().Save("highscores.dat");
        THighScoreTable first = THighScoreTable::Load("highscores.dat");
        THighScoreTable second = THighScoreTable::Load("highscores.dat");

        EXPECT_TRUE(first.InsertAndSave(900, "ONE", "highscores.dat"));
        // The second table has not seen ONE. Its save has to start from the file, {900, 540, 303,
        // 251, 200}, where 300 lands below 303 and pushes out the 200.
        EXPECT_TRUE(second.InsertAndSave(300, "TWO", "highscores.dat"));

        const TNames names = {"ONE", "Tam", "Oz", "TWO", "Kato4"};
        const TScores scores = {900, 540, 303, 300, 251};
        ExpectTable(THighScoreTable::Load("highscores.dat"), names, scores);
        ExpectTable(second, names, scores);
        // Only the top entry is checked here, since the first table was last updated by its own
        // save, before TWO existed.
        EXPECT_EQ(first.names[0], "ONE");
        EXPECT_EQ(folder.FileNames(), std::vector<std::string>{"highscores.dat"});
    }
}

TEST(HighScoreFile, AnEntryPushedOutByAnotherGameMeanwhileIsNotWritten) {
    TTemporaryFolder folder;
    DefaultTable().Save("highscores.dat");
    THighScoreTable stale = THighScoreTable::Load("highscores.dat");
    const THighScoreTable better = MakeTable({"A", "B", "C", "D", "E"}, {5000, 4000, 3000, 2000, 1000});
    better.Save("highscores.dat");
    const TBytes written = ReadFileBytes("highscores.dat");

    // 600 beats the stale table's lowest, 130, but not the file's, 1000. The call still reports
    // success, and the caller's table becomes the one from the file, without LATE.
    EXPECT_TRUE(stale.InsertAndSave(600, "LATE", "highscores.dat"));
    ExpectTable(stale, better.names, better.scores);
    EXPECT_EQ(ReadFileBytes("highscores.dat"), written);
}

}  // namespace
