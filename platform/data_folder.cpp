// The player's data folder through SDL_GetPrefPath, which follows XDG_DATA_HOME and makes
// the folder private to the player; this file only moves the working folder there.
#include "platform/data_folder.h"

#include <SDL.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct TSdlFree {
    void operator()(char* text) const { SDL_free(text); }
};

}  // namespace

bool EnterPlayerDataFolder(std::string& reason) {
    // The XDG rules ignore an XDG_DATA_HOME that is empty or relative, but SDL takes it as
    // it stands (an empty one would even put the folder at the root of the disk), so such
    // a value is dropped first and SDL falls back to HOME as the rules say. The game
    // starts no other program, so nothing else sees the change.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && dataHome[0] != '/') unsetenv("XDG_DATA_HOME");
    if (!std::getenv("XDG_DATA_HOME")) {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') {
            reason = "neither XDG_DATA_HOME nor HOME names a folder";
            return false;
        }
    }
    // No organisation: SDL then names the folder after the game alone, "vorrakai".
    const std::unique_ptr<char, TSdlFree> path(SDL_GetPrefPath("", "vorrakai"));
    if (!path) {
        reason = SDL_GetError();
        return false;
    }
    // The folder can exist and still be unusable (a file of that name, no search right).
    if (chdir(path.get()) != 0) {
        reason = std::string("cannot enter '") + path.get() + "': " + std::strerror(errno);
        return false;
    }
    reason.clear();
    return true;
}

void EnterStartingFolder() {
    // The files go where the player started the game: nothing to change.
}
