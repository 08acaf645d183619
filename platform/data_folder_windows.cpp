// The player's data folder on Windows through SDL_GetPrefPath: %APPDATA%\Vorrakai, made
// when missing; and the folder of vorrakai.exe, where a portable game keeps its files.
#include <SDL.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/data_folder.h"
#include "platform/internal/windows_text.h"

namespace {

struct TSdlFree {
    void operator()(char* text) const { SDL_free(text); }
};

bool Enter(const std::wstring& folder, std::string& reason) {
    if (SetCurrentDirectoryW(folder.c_str())) {
        reason.clear();
        return true;
    }
    reason = "cannot enter '" + Utf8Text(folder) + "' (system error " + std::to_string(GetLastError()) + ")";
    return false;
}

// Whether a new file can be made in `folder` (ending in a backslash): a probe file that
// removes itself when closed.
bool TakesNewFiles(const std::wstring& folder) {
    const std::wstring probe = folder + L".vorrakai-probe-" + std::to_wstring(GetCurrentProcessId());
    const HANDLE handle = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    CloseHandle(handle);
    return true;
}

}  // namespace

bool EnterPlayerDataFolder(std::string& reason) {
    // No organisation: SDL then names the folder after the game alone.
    const std::unique_ptr<char, TSdlFree> path(SDL_GetPrefPath("", "Vorrakai"));
    if (!path) {
        reason = SDL_GetError();
        return false;
    }
    return Enter(WidePath(path.get()), reason);
}

void EnterStartingFolder() {
    // A game unpacked from its zip keeps its files beside it, wherever it was started from;
    // when that folder takes none (unpacked under Program Files), the player's data folder.
    std::vector<wchar_t> program(32768);
    const DWORD length = GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
    if (length == 0 || length >= program.size()) return;
    std::wstring folder(program.data(), length);
    folder.erase(folder.find_last_of(L"\\/") + 1);
    std::string reason;
    if (TakesNewFiles(folder) && Enter(folder, reason)) return;
    if (!EnterPlayerDataFolder(reason)) {
        std::fprintf(stderr, "vorrakai: cannot use the game's folder or the data folder (%s)\n", reason.c_str());
    }
}
