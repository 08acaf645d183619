// Writing a picture as a PNG file: 8-bit RGB, no alpha, not interlaced.
#pragma once

#include <string>

#include "platform/files.h"

struct TPixmap;

// Writes `pixmap` to `path` at zlib compression `level` (0..9), replacing any old file
// atomically, or only as a new file with TWriteMode::CreateOnly. Says whether it was
// written and why not; nothing is printed.
TWriteResult SavePixmapPng(const TPixmap& pixmap, const std::string& path, int level,
                           TWriteMode mode = TWriteMode::Replace);
