// The program's command line on Windows, from the system's UTF-16 one.
#include <windows.h>
// (After windows.h.)
#include <shellapi.h>

#include <cstdio>
#include <vector>

#include "platform/internal/windows_text.h"
#include "platform/program_arguments.h"

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** const wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return {argv, argv + argc};
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(Utf8Text(wide[i]));
    LocalFree(wide);
    return arguments;
}

std::string AbsolutePath(const std::string& path) {
    if (path.empty()) return path;
    const std::wstring wide = WidePath(path);
    std::vector<wchar_t> full(32768);
    const DWORD length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0 || length >= full.size()) return path;
    return Utf8Text(std::wstring(full.data(), length));
}

namespace {

// A standard handle the program was given that leads somewhere: a file, a pipe, a console.
bool Leads(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void JoinStartingTerminal() {
    const bool output = Leads(STD_OUTPUT_HANDLE), errors = Leads(STD_ERROR_HANDLE);
    // Started from Explorer there is no console to join, and the game runs as it always did.
    // Joined, the console's Ctrl+C and its closing reach the game's handler
    // (quit_signals_windows.cpp), also when the output goes to a file.
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (!output) std::freopen("CONOUT$", "w", stdout);
    if (!errors) std::freopen("CONOUT$", "w", stderr);
}
