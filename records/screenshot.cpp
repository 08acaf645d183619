// Screenshots: naming the file after the date and time, and writing the frame as PNG.
#include "records/screenshot.h"

#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/png_write.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kPngCompressionLevel = 5;
// Screenshots within one second; past this many the next one is given up and reported.
constexpr int kMaxCopiesPerName = 999;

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

}  // namespace

void RemoveLeftoverScreenshotTemporaries() { RemoveLeftoverTemporaries("", IsScreenshotName); }

std::string ScreenshotName(const std::tm& local) {
    // The fields written as numbers, as strftime's %Y%m%d%H%M%S would: Windows' strftime
    // takes a leap second (60) for a bad time and writes nothing at all.
    char name[96];
    std::snprintf(name, sizeof name, "screenshot-%d%02d%02d%02d%02d%02d.png", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return name;
}

void SaveScreenshot() {
    const TPixmap pixmap = GrabPixmap(0, 0, CanvasWidth(), CanvasHeight());
    const std::string name = ScreenshotName(LocalTimeNow());
    // A screenshot killed while it was written (kill -9 during F2) left its temporary file
    // under a name of its own second, which no later save would look for: clear them all.
    RemoveLeftoverTemporaries("", IsScreenshotName);
    std::vector<std::uint8_t> png;
    if (!EncodePixmapPng(pixmap, kPngCompressionLevel, png)) {
        std::fprintf(stderr, "%s\n", DescribeWriteFailure(name, EIO).c_str());
        return;
    }
    // Never over anything that stands at the name: a screenshot of the same second, or a
    // file, link or folder of the player's (in the browser: a download of this page). The
    // next free "-2", "-3", ... is taken instead.
    std::string path = name;
    TWriteResult result{};
    for (int copy = 1; copy <= kMaxCopiesPerName; ++copy) {
        path = copy == 1 ? name : name.substr(0, name.size() - 4) + "-" + std::to_string(copy) + ".png";
        result = GiveNewFileToPlayer(path, png);
        if (result || result.error != EEXIST) break;
    }
    // Play goes on either way; the player learns why there is no file.
    if (!result) std::fprintf(stderr, "%s\n", DescribeWriteFailure(path, result.error).c_str());
}
