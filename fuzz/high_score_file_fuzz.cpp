// Fuzzes the reading of "highscores.dat": any bytes give five scores and five names by the
// file rules, the title menu draws them, a finished game's score goes in or not, and what
// Save writes reads back as the same table.
#include <string>

#include "fuzz/fuzz_support.h"
#include "records/high_scores.h"
#include "state/assets.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetUpGameCanvas();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = WriteScratchFile("highscores.dat", data, size);
    THighScoreTable table = THighScoreTable::Load(path);

    if (size >= 4) {
        const std::uint32_t first = std::uint32_t(data[0]) | std::uint32_t(data[1]) << 8 |
                                    std::uint32_t(data[2]) << 16 | std::uint32_t(data[3]) << 24;
        FUZZ_CHECK(table.scores[0] == static_cast<std::int32_t>(first));
    }
    // A name ends at LF or NUL and loses every CR, so none can be left inside one.
    for (const std::string& name : table.names) {
        FUZZ_CHECK(name.find_first_of(std::string("\r\n\0", 3)) == std::string::npos);
    }

    // As the title menu draws the table.
    SetFont(&assets.smallFont);
    SetTransform(0, 1, 1);
    SetBlend(TBlend::Alpha);
    SetAlpha(1);
    SetColor(225, 255, 255);
    table.Draw(250, 450);

    // What a save writes, a load reads back unchanged.
    const std::string copyPath = path + ".saved";
    table.Save(copyPath);
    const THighScoreTable again = THighScoreTable::Load(copyPath);
    FUZZ_CHECK(again.scores == table.scores && again.names == table.names);

    // The end of a game with a score taken from the input: it qualifies by beating any
    // entry, and then it is in the table.
    const std::int32_t score =
        size >= 4
            ? static_cast<std::int32_t>(std::uint32_t(data[size - 1]) << 24 | std::uint32_t(data[size - 2]) << 16 |
                                        std::uint32_t(data[size - 3]) << 8 | data[size - 4])
            : 0;
    if (table.IsHighScore(score) == 1) {
        table.Insert(score, "FUZZ");
        bool found = false;
        for (int place = 0; place < kHighScorePlaces; ++place) {
            found = found || (table.scores[place] == score && table.names[place] == "FUZZ");
        }
        FUZZ_CHECK(found);
    }
    return 0;
}
