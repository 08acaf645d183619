// F2 in play: the frame being drawn, written as "screenshot-YYYYMMDDhhmmss.png" in the
// working directory ("screenshot-YYYYMMDDhhmmss-2.png" and so on for more in one second).
#pragma once

#include <string>

// Grabs the whole canvas and writes it as a PNG named after the local date and time, as a
// new file: nothing standing at that name is replaced. A file that cannot be written is
// reported on stderr; play goes on.
void SaveScreenshot();

// The file name for a date text "%d %b %Y" ("14 Dec 2006") and a time text "%H:%M:%S"
// ("09:05:03"). A month abbreviation that is not English leaves the month digits out.
std::string ScreenshotName(const std::string& dateText, const std::string& timeText);
