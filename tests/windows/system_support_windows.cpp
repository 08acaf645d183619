// The Windows insides of tests/system_support.h.
#include "tests/system_support.h"

#include <fcntl.h>
#include <io.h>
#include <malloc.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/files.h"

void SetEnvironmentForTest(const char* name, const char* value) {
    // An empty value removes the variable; _putenv_s changes the system's copy too, which is
    // the one SDL reads.
    _putenv_s(name, value ? value : "");
}

// The C runtime's heap, block by block: what is in use.
std::size_t HeapBytesInUse() {
    std::size_t bytes = 0;
    _HEAPINFO entry{};
    while (_heapwalk(&entry) == _HEAPOK) {
        if (entry._useflag == _USEDENTRY) bytes += entry._size;
    }
    return bytes;
}

void WithFileSizeLimit(std::uint64_t, const std::function<void()>& action) {
    SetFileChangeHookForTesting(
        [](TFileChange change, const std::string&) { return change == TFileChange::Write ? EFBIG : 0; });
    action();
    SetFileChangeHookForTesting(nullptr);
}

std::string StderrThroughAPipe(const std::function<void()>& action) {
    int ends[2];
    if (_pipe(ends, 1 << 16, _O_BINARY) != 0) return "(no pipe)";
    std::fflush(stderr);
    const int saved = _dup(2);
    _dup2(ends[1], 2);
    action();
    std::fflush(stderr);
    _dup2(saved, 2);
    _close(saved);
    _close(ends[1]);
    std::string printed;
    char buffer[512];
    for (int got; (got = _read(ends[0], buffer, sizeof buffer)) > 0;)
        printed.append(buffer, static_cast<std::size_t>(got));
    _close(ends[0]);
    return printed;
}
