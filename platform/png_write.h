// Writing a picture as a PNG file: 8-bit RGB, no alpha, not interlaced.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

struct TPixmap;

// Writes `pixmap` to `path` at zlib compression `level` (0..9), replacing any old file
// atomically, or only as a new file with TWriteMode::CreateOnly. Says whether it was
// written and why not; nothing is printed.
TWriteResult SavePixmapPng(const TPixmap& pixmap, const std::string& path, int level,
                           TWriteMode mode = TWriteMode::Replace);

// The same PNG into `bytes`, for a file that is not written here. False, with `bytes`
// empty, when the pixmap cannot be encoded.
bool EncodePixmapPng(const TPixmap& pixmap, int level, std::vector<std::uint8_t>& bytes);
