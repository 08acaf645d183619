// The table's names, filtered to the game's name rules.
#include "server/names.h"

std::string FilterName(std::string_view name) {
    std::string kept;
    for (const char byte : name) {
        if (kept.size() == kMostNameCharacters) break;
        if (byte >= 'a' && byte <= 'z')
            kept += static_cast<char>(byte - 'a' + 'A');
        else if ((byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') || byte == ' ')
            kept += byte;
    }
    return kept;
}
