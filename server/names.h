// Names shown in the table follow the game's own name entry: capital letters, digits and
// spaces, at most 21 characters. Whatever a replay or a verifier hands over is cut down
// to that before it is stored or shown, so no byte of a client's choosing reaches a page.
#pragma once

#include <string>
#include <string_view>

constexpr std::size_t kMostNameCharacters = 21;

// Small letters become capitals; anything else that is not a capital, digit or space is
// left out; the result is at most kMostNameCharacters long.
std::string FilterName(std::string_view name);
