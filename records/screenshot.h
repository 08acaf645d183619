// F2 in play: the frame being drawn, written as "screenshot-YYYYMMDDhhmmss.png" in the
// working directory ("screenshot-YYYYMMDDhhmmss-2.png" and so on for more in one second);
// in the browser it is downloaded under that name.
#pragma once

#include <ctime>
#include <string>

// Grabs the whole canvas and writes it as a PNG named after the local date and time, as a
// new file: nothing standing at that name is replaced. A file that cannot be written is
// reported on stderr; play goes on.
void SaveScreenshot();

// The file name for a local date and time: "screenshot-YYYYMMDDhhmmss.png".
std::string ScreenshotName(const std::tm& local);

// Removes what screenshots killed while they were written left behind (their temporary
// files, each under a name of its own second, which no later F2 looks for); start-up calls it.
void RemoveLeftoverScreenshotTemporaries();
