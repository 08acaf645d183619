// The player's own data folder, for an installed game started from the desktop menu: the
// folder SDL computes by the XDG rules, so every launch finds the same options and scores.
#pragma once

#include <string>

// Makes the player's data folder the working folder: $XDG_DATA_HOME/vorrakai, or
// $HOME/.local/share/vorrakai when XDG_DATA_HOME is unset, empty or relative (which
// unsets it), created with mode 0700 (with any
// missing parents) when it does not exist. On failure the working folder is unchanged,
// `reason` says why and the result is false.
// On Windows the folder is %APPDATA%\Vorrakai, made when missing.
bool EnterPlayerDataFolder(std::string& reason);

// Where the game's files go when it is not asked to use the data folder: on Linux the
// working folder it was started in, as it stands; on Windows the folder of vorrakai.exe when
// that folder takes new files (a game unpacked from its zip keeps everything beside it),
// otherwise the data folder, %APPDATA%\Vorrakai.
void EnterStartingFolder();
