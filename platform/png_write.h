// Writing a picture as a PNG file: 8-bit RGB, no alpha, not interlaced.
#pragma once

#include <string>

struct TPixmap;

// Writes `pixmap` to `path` at zlib compression `level` (0..9), replacing any old file
// atomically. False when anything fails; nothing is printed.
bool SavePixmapPng(const TPixmap& pixmap, const std::string& path, int level);
