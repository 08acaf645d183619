// Text at the edge of Windows: the game's strings are UTF-8, the system's are UTF-16.
#pragma once

#include <string>

// `text` (UTF-8) as UTF-16 for the system's wide functions; bytes that are no UTF-8 become
// U+FFFD, so a damaged name can never turn into another file's name by being cut short.
std::wstring WidePath(const std::string& text);
// The system's UTF-16 `text` as UTF-8.
std::string Utf8Text(const std::wstring& text);
