// What the system's own file code (files.cpp, files_windows.cpp) shares with
// files_common.cpp: the test hooks, the shape of paths and the names of temporary files.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files.h"

// 0 when the change may go ahead, otherwise the errno value it fails with (see
// SetFileChangeHookForTesting).
int AskFileChange(TFileChange change, const std::string& path);
// The errno value a test asked `step` of an in-place write to fail with, 0 for none.
int InjectedFailure(TInPlaceStep step);

// The folder part of a path ("" or ending in '/') and the name after it.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);

// A new name for a temporary file beside `name`, different in every process and attempt:
// "." + name + ".tmp-" and six letters or digits, hidden from ordinary listings, and not a
// name a player would give a file of their own, since a leftover one is removed without
// asking.
std::string TemporaryName(const std::string& name);
// The name a temporary file was made for ("game.opt" for ".game.opt.tmp-AbC123"), or the
// empty string when `entry` is not named like one.
std::string TargetOfTemporary(const std::string& entry);

// The running process's number from the system, which keeps two games' temporary names
// apart (each system's file code gives it).
std::uint64_t CurrentProcessNumber();
