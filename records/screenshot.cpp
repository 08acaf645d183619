// Screenshots: naming the file after the date and time, and writing the frame as PNG.
#include "records/screenshot.h"

#include "platform/browser.h"
#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/png_write.h"

#include <cerrno>
#include <cstdio>

namespace {

constexpr int kPngCompressionLevel = 5;
// Screenshots within one second; past this many the next one is given up and reported.
constexpr int kMaxCopiesPerName = 999;

constexpr const char* kMonthTexts[12] = {
    "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC",
};
constexpr const char* kMonthNumbers[12] = {
    "01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12",
};

// `count` characters from position `first` (counting from 1), fewer when the text is
// shorter; the rest of the text when no count is given.
std::string Mid(const std::string& text, std::size_t first, std::size_t count = std::string::npos) {
    if (first > text.size()) return {};
    return text.substr(first - 1, count);
}

// Only a to z are raised: the date text of another language may hold other letters, and
// those must not turn into a match by accident.
std::string UpperCaseAscii(std::string text) {
    for (char& character : text) {
        if (character >= 'a' && character <= 'z') character = static_cast<char>(character - 'a' + 'A');
    }
    return text;
}

// Whether `name` is one that SaveScreenshot gives a file: "screenshot-", the digits of a
// date and time, maybe "-" and a copy number, ".png".
bool IsScreenshotName(const std::string& name) {
    const std::string start = "screenshot-", end = ".png";
    if (name.size() <= start.size() + end.size() || !name.starts_with(start) || !name.ends_with(end)) return false;
    const std::string middle = name.substr(start.size(), name.size() - start.size() - end.size());
    const std::size_t dash = middle.find('-');
    const auto allDigits = [](const std::string& text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    };
    if (dash == std::string::npos) return allDigits(middle);
    return allDigits(middle.substr(0, dash)) && allDigits(middle.substr(dash + 1));
}

std::string MonthNumber(const std::string& monthText) {
    for (int month = 0; month < 12; ++month) {
        if (monthText == kMonthTexts[month]) return kMonthNumbers[month];
    }
    return {};
}

}  // namespace

std::string ScreenshotName(const std::string& dateText, const std::string& timeText) {
    const std::string day = Mid(dateText, 1, 2);
    const std::string month = MonthNumber(UpperCaseAscii(Mid(dateText, 4, 3)));
    const std::string year = Mid(dateText, 8);
    const std::string hours = Mid(timeText, 1, 2);
    const std::string minutes = Mid(timeText, 4, 2);
    const std::string seconds = Mid(timeText, 7);
    return "screenshot-" + year + month + day + hours + minutes + seconds + ".png";
}

void SaveScreenshot() {
    const TPixmap pixmap = GrabPixmap(0, 0, CanvasWidth(), CanvasHeight());
    const TDateAndTime now = CurrentDateAndTime();
    const std::string name = ScreenshotName(now.date, now.time);
    // A screenshot killed while it was written (kill -9 during F2) left its temporary file
    // under a name of its own second, which no later save would look for: clear them all.
    RemoveLeftoverTemporaries("", IsScreenshotName);
    // Never over anything that stands at the name: a screenshot of the same second, or a
    // file, link or folder of the player's. The next free "-2", "-3", ... is taken instead.
    std::string path = name;
    TWriteResult result{};
    for (int copy = 1; copy <= kMaxCopiesPerName; ++copy) {
        path = copy == 1 ? name : name.substr(0, name.size() - 4) + "-" + std::to_string(copy) + ".png";
        result = SavePixmapPng(pixmap, path, kPngCompressionLevel, TWriteMode::CreateOnly);
        if (result || result.error != EEXIST) break;
    }
    // In the browser the player gets it as a download (on the desktop it stays in the folder).
    if (result) HandFileToPlayer(path);
    // Play goes on either way; the player learns why there is no file.
    if (!result) std::fprintf(stderr, "%s\n", DescribeWriteFailure(path, result.error).c_str());
}
