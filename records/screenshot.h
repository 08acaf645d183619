// F2 in play: the frame being drawn, written as "screenshot-YYYYMMDDhhmmss.png" in the
// working directory.
#pragma once

#include <string>

// Grabs the whole canvas and writes it as a PNG named after the local date and time.
// A file that cannot be written is skipped without a word; play goes on.
void SaveScreenshot();

// The file name for a date text "%d %b %Y" ("14 Dec 2006") and a time text "%H:%M:%S"
// ("09:05:03"). A month abbreviation that is not English leaves the month digits out.
std::string ScreenshotName(const std::string& dateText, const std::string& timeText);
