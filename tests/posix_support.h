// Test helpers that set their scene with POSIX itself: a second user, pipes, sockets and
// devices at a file's name, what stands at a name as lstat sees it, a stopped second copy of
// the game holding a lock, and a watchdog. Only the tests that run on Linux include it (the
// *_posix_test.cpp files); the Windows build leaves them out (tests/CMakeLists.txt).
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/system_support.h"
#include "tests/test_support.h"

// Runs `save` in a child process that has given up root for the ordinary user kNobody (root
// passes every permission check, so a test of modes or unwritable files proves nothing as
// root). The child's result (an errno value, 0 when written), or -1 when no child could run
// it as an ordinary user.
constexpr uid_t kNobody = 65534;
constexpr int kCannotDropRoot = 250;

inline int RunAsNobody(const std::function<int()>& save) {
    if (geteuid() != 0) return -1;
    std::fflush(stderr);
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
            setresuid(kNobody, kNobody, kNobody) != 0) {
            _exit(kCannotDropRoot);
        }
        const int result = save();
        std::fflush(stderr);
        _exit(result);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status) == kCannotDropRoot ? -1 : WEXITSTATUS(status);
}

// Things that are not regular files, which a player (or an accident) may leave where the
// game keeps a file.
enum class TSpecialFile { Pipe, Socket, Device };

inline const char* SpecialFileName(TSpecialFile kind) {
    switch (kind) {
        case TSpecialFile::Pipe: return "pipe";
        case TSpecialFile::Socket: return "socket";
        default: return "device";
    }
}

// Makes a named pipe, a listening-ready local socket or a character device node (the null
// device's numbers, made in the test's own folder, so no real device is touched) at `path`,
// with the permission bits `mode`.
inline bool MakeSpecialFile(TSpecialFile kind, const std::string& path, mode_t mode) {
    switch (kind) {
        case TSpecialFile::Pipe:
            if (mkfifo(path.c_str(), mode) != 0) return false;
            break;
        case TSpecialFile::Socket: {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            if (path.size() >= sizeof address.sun_path) return false;
            std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
            const int descriptor = socket(AF_UNIX, SOCK_STREAM, 0);
            if (descriptor < 0) return false;
            // The socket's name stays in the folder after the descriptor is closed.
            const bool bound = bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
            close(descriptor);
            if (!bound) return false;
            break;
        }
        case TSpecialFile::Device:
            if (mknod(path.c_str(), S_IFCHR | mode, makedev(1, 3)) != 0) return false;
            break;
    }
    return chmod(path.c_str(), mode) == 0;
}

// What stands at a name as lstat sees it (type, permissions, owner, inode, device numbers,
// size) and, for a link, where it points: the same text before and after means the thing was
// left exactly as it was.
inline std::string WhatStandsAt(const std::string& path) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) return "nothing";
    std::string text = "mode " + std::to_string(status.st_mode) + " owner " + std::to_string(status.st_uid) +
                       " inode " + std::to_string(status.st_ino) + " device " + std::to_string(status.st_rdev) +
                       " size " + std::to_string(status.st_size);
    if (S_ISLNK(status.st_mode)) text += " -> " + std::filesystem::read_symlink(path).string();
    return text;
}

// Another copy of the game that took the lock on `fileName` and was then stopped (Ctrl+Z,
// a debugger), so that it holds the lock for good: a child process, -1 when none could
// be started.
inline pid_t StartAStoppedGameHoldingTheLock(const std::string& fileName) {
    const pid_t holder = fork();
    if (holder == 0) {
        const int descriptor = open(fileName.c_str(), O_RDONLY);
        if (descriptor < 0 || flock(descriptor, LOCK_EX) != 0) _exit(1);
        raise(SIGSTOP);
        _exit(0);
    }
    int status = 0;
    if (holder < 0 || waitpid(holder, &status, WUNTRACED) != holder || !WIFSTOPPED(status)) return -1;
    return holder;
}

// Kills `process` unless the watchdog is gone within `milliseconds`: code that waits on that
// process then fails its test instead of hanging it.
class TWatchdog {
public:
    TWatchdog(pid_t process, int milliseconds)
        : thread_([this, process, milliseconds] {
              for (int waited = 0; waited < milliseconds && !done_; waited += 10) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
              if (!done_) kill(process, SIGKILL);
          }) {}
    ~TWatchdog() {
        done_ = true;
        thread_.join();
    }
    TWatchdog(const TWatchdog&) = delete;
    TWatchdog& operator=(const TWatchdog&) = delete;

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};
