// The program's command line on Linux and in the browser: argv is already UTF-8.
#include "platform/program_arguments.h"

#include <filesystem>

std::vector<std::string> ProgramArguments(int argc, char** argv) { return {argv, argv + argc}; }

void JoinStartingTerminal() {}

std::string AbsolutePath(const std::string& path) {
    if (path.empty() || path.front() == '/') return path;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}
