// The Linux insides of tests/system_support.h.
#include "tests/system_support.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

// Reads or changes process-wide state through C library and POSIX calls; the helpers that take an
// action swap a setting, run it, then put the old one back.
void SetEnvironmentForTest(const char* name, const char* value) {
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

// Small blocks and mapped ones together.
std::size_t HeapBytesInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// (Folder permissions would not stop root; the limit does.)
void WithFileSizeLimit(std::uint64_t maxBytes, const std::function<void()>& action) {
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limited = old;
    // Only the soft limit drops; the hard one stays, so restoring the old value needs no
    // privilege.
    limited.rlim_cur = static_cast<rlim_t>(maxBytes);
    // SIGXFSZ ends the process by default; ignored, the oversized write fails with EFBIG instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &limited);
    action();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
}

std::string StderrThroughAPipe(const std::function<void()>& action) {
    int ends[2];
    if (pipe(ends) != 0) return "(no pipe)";
    std::fflush(stderr);
    const int saved = dup(2);
    dup2(ends[1], 2);
    action();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    // The last write end must close before the loop, or read would block instead of returning 0
    // once the pipe is drained.
    close(ends[1]);
    std::string printed;
    char buffer[512];
    for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;)
        printed.append(buffer, static_cast<std::size_t>(got));
    close(ends[0]);
    return printed;
}
