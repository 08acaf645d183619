// The program's command line as the game reads it: UTF-8 strings on every system; and the
// terminal it was started from.
#pragma once

#include <string>
#include <vector>

// argv[0] to argv[argc - 1] as UTF-8. On Windows they are read from the system's UTF-16
// command line instead, since `argv` there holds them in the machine's code page, where a
// folder name in another script would be lost.
std::vector<std::string> ProgramArguments(int argc, char** argv);
// `path` made absolute against the working folder, so that it still names the same file
// after the game has moved into its data folder (unchanged when that fails).
std::string AbsolutePath(const std::string& path);

// The program joins the terminal it was started from, where the system does not join it by
// itself: on Windows a program with a window of its own gets no console, so what the game
// prints (--help, --version, a replay's verdict, a file it could not save) would show
// nowhere, and Ctrl+C or closing that console would not reach it. Output already sent to a
// file or pipe stays there. Nothing to do elsewhere.
void JoinStartingTerminal();
