// The game's browser build served by the score server itself (--web FOLDER): the page then
// sends its games to the server it came from and shows the same world's table. Only the
// files the build lists in FOLDER/served-files.txt are served, read once at start: nothing a
// client sends ever names a file.
#pragma once

#include <string>

#include "server/http_server.h"

// Reads the page's files and adds their routes ("/" is index.html). False with the reason
// when the folder holds no browser build.
bool ServeWebPage(TGuardedServer& server, const std::string& folder, std::string& error);
