// Binary files on Linux and other POSIX systems (and in the browser's file system): opening
// only regular files, the writer that replaces a file only once the new contents are safely
// on disk, and the locks. What every system shares is in files_common.cpp.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/internal/files_shared.h"

#ifdef __EMSCRIPTEN__
#include "platform/internal/web_page.h"
#endif

// ---------------------------------------------------------------------------------------
// Reading

std::uint64_t CurrentProcessNumber() { return static_cast<std::uint64_t>(getpid()); }

bool TFileReader::Open(const std::string& path) {
    Close();
    // Only a regular file counts as one that opens. A folder by that name opens on Linux and
    // reads as nothing (an options file of zeros binds no key at all), and a named pipe
    // would block the game until something writes to it; both are files that cannot be
    // opened, so the defaults apply. A device or a socket is not even opened: opening a
    // device can do things of its own. Opening without blocking lets the second look see a
    // pipe put there in between.
    struct stat named {};
    if (stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return false;
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return false;
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(descriptor);
        return false;
    }
    // Non-blocking makes no difference to reading a regular file.
    file_ = fdopen(descriptor, "rb");
    if (!file_) {
        close(descriptor);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Writing

bool SyncToDisk(int descriptor) {
#ifdef VORRAKAI_NO_FSYNC
    (void)descriptor;
    return true;
#else
    // Pipes and some special files cannot be synced; there is nothing to wait for then.
    return fsync(descriptor) == 0 || errno == EINVAL;
#endif
}

namespace {

// Links are followed at most this deep, as the kernel does before it gives up with ELOOP.
constexpr int kMaxLinkDepth = 40;
// Attempts at a temporary name that nobody else holds.
constexpr int kMaxTemporaryAttempts = 100;

// The file that a write to `path` must replace: the end of the chain when `path` is a
// symbolic link. A dangling link leads to the missing file it names, which the write then
// creates, as an ordinary open for writing through that link would. 0 or an errno value.
int ResolveLinks(const std::string& path, std::string* resolved) {
    std::string current = path;
    for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
        struct stat status {};
        if (lstat(current.c_str(), &status) != 0) {
            if (errno != ENOENT) return errno;
            *resolved = current;
            return 0;
        }
        if (!S_ISLNK(status.st_mode)) {
            *resolved = current;
            return 0;
        }
        std::vector<char> target(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 255) + 2);
        const ssize_t length = readlink(current.c_str(), target.data(), target.size());
        if (length < 0) return errno;
        // The link may have grown since lstat; look again rather than use a cut-off target.
        if (static_cast<std::size_t>(length) >= target.size()) continue;
        const std::string text(target.data(), static_cast<std::size_t>(length));
        if (text.empty()) return ENOENT;
        current = text.front() == '/' ? text : FolderOf(current) + text;
    }
    return ELOOP;
}

// A save killed part way (power cut, SIGKILL) leaves its temporary file behind. A writer
// holds a lock on its temporary file until it has been renamed, so one that can be locked
// belongs to nobody any more and goes.
void RemoveLeftovers(const std::string& folder, const std::function<bool(const std::string&)>& isTarget) {
    DIR* const listing = opendir(folder.empty() ? "." : folder.c_str());
    if (!listing) return;
    while (const dirent* entry = readdir(listing)) {
        const std::string target = TargetOfTemporary(entry->d_name);
        if (target.empty() || !isTarget(target)) continue;
        const std::string path = folder + entry->d_name;
        // Only a regular file is opened: opening a pipe or a device named like a leftover
        // could do things of its own (or wait for a writer).
        struct stat named {};
        if (lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) continue;
        // A leftover carries the permissions of the file it was to replace, which may deny
        // reading; any open will do for the lock.
        int descriptor = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0) descriptor = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0) continue;
        struct stat opened {};
        if (flock(descriptor, LOCK_EX | LOCK_NB) == 0 && fstat(descriptor, &opened) == 0 &&
            lstat(path.c_str(), &named) == 0 && S_ISREG(opened.st_mode) && opened.st_dev == named.st_dev &&
            opened.st_ino == named.st_ino && AskFileChange(TFileChange::Remove, path) == 0) {
            unlink(path.c_str());
        }
        close(descriptor);
    }
    closedir(listing);
}

// Puts `bytes` at the start of the file, all of them or an errno value.
int WriteAllAt(int descriptor, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = pwrite(descriptor, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return wrote < 0 ? errno : EIO;
        done += static_cast<std::size_t>(wrote);
    }
    return 0;
}

// The whole file, when it may be read.
bool ReadWhole(int descriptor, std::size_t length, std::string* bytes) {
    bytes->resize(length);
    std::size_t done = 0;
    while (done < length) {
        const ssize_t got = pread(descriptor, bytes->data() + done, length - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// An old file longer than this (only a damaged one is) is not held in memory to be put back.
constexpr off_t kMaxPutBackBytes = 64 * 1024 * 1024;

// Writes `bytes` over a file from its start, for a folder that takes no new file. The new
// length is reserved before any byte changes, so a full disk refuses the save while the old
// file is still whole; should a later step fail all the same (a bad disk), the old contents
// are put back. 0 or an errno value.
int WriteInPlace(int descriptor, const std::string& bytes) {
    if (const int refused = AskFileChange(TFileChange::Write, ""); refused != 0) return refused;
    struct stat status {};
    if (fstat(descriptor, &status) != 0) return errno;
    const off_t oldLength = status.st_size;
    const off_t newLength = static_cast<off_t>(bytes.size());
    // A file we may only write cannot be read back, and so cannot be put back either.
    std::string old;
    const bool canPutBack =
        oldLength <= kMaxPutBackBytes && ReadWhole(descriptor, static_cast<std::size_t>(oldLength), &old);
    if (newLength > oldLength) {
        const int reserved = posix_fallocate(descriptor, oldLength, newLength - oldLength);
        if (reserved != 0) {
            // Where the file system cannot reserve, the C library writes zeros instead, and
            // may have grown the file part way.
            if (fstat(descriptor, &status) == 0 && status.st_size != oldLength) {
                [[maybe_unused]] const int ignored = ftruncate(descriptor, oldLength);
            }
            return reserved;
        }
    }
    int error = InjectedFailure(TInPlaceStep::Write) != 0 ? WriteAllAt(descriptor, bytes.substr(0, bytes.size() / 2))
                                                          : WriteAllAt(descriptor, bytes);
    if (error == 0) error = InjectedFailure(TInPlaceStep::Write);
    if (error == 0) error = InjectedFailure(TInPlaceStep::Truncate);
    if (error == 0 && ftruncate(descriptor, newLength) != 0) error = errno;
    if (error == 0 && !SyncToDisk(descriptor)) error = errno;
    if (error == 0) error = InjectedFailure(TInPlaceStep::Sync);
    if (error != 0 && canPutBack) {
        // The old contents fit: their length was the file's, or is within what was reserved.
        WriteAllAt(descriptor, old);
        [[maybe_unused]] const int ignored = ftruncate(descriptor, oldLength);
        SyncToDisk(descriptor);
    }
    return error;
}

// Creates a temporary file in `folder`, locked. -1 with errno set when the folder takes no
// new file.
int CreateTemporary(const std::string& folder, const std::string& name, mode_t mode, std::string* tempPath) {
    for (int attempt = 0; attempt < kMaxTemporaryAttempts; ++attempt) {
        const std::string path = folder + TemporaryName(name);
        if (const int refused = AskFileChange(TFileChange::Create, path); refused != 0) {
            errno = refused;
            return -1;
        }
        const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (descriptor < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        // Another game's clean-up may have taken the file for a leftover between its
        // creation and the lock; then it is gone and another name is tried.
        struct stat status {};
        if (flock(descriptor, LOCK_EX | LOCK_NB) == 0 && fstat(descriptor, &status) == 0 && status.st_nlink > 0) {
            *tempPath = path;
            return descriptor;
        }
        close(descriptor);
    }
    errno = EEXIST;
    return -1;
}

// Makes the rename itself survive a power cut. Some file systems cannot sync a folder;
// the new contents are already on disk by then, so a failure here is not worth reporting.
void SyncFolder(const std::string& folder) {
    const int descriptor = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    SyncToDisk(descriptor);
    close(descriptor);
}

// Puts the finished temporary file at its name without replacing anything there. Not every
// file system can rename that way; a hard link refuses an existing name just as well.
bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
#ifdef __EMSCRIPTEN__
    // The browser's file system has neither renameat2 nor hard links; but only this page
    // writes its folder, on one thread, so nothing can appear between the look and the rename.
    struct stat there {};
    if (lstat(to.c_str(), &there) == 0) {
        errno = EEXIST;
        return false;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
#else
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    if (link(from.c_str(), to.c_str()) != 0) return false;
    unlink(from.c_str());
    return true;
#endif
}

}  // namespace

void RemoveLeftoverTemporaries(const std::string& folder, const std::function<bool(const std::string&)>& isTarget) {
    RemoveLeftovers(folder, isTarget);
}

TFileWriter::~TFileWriter() { Abandon(); }

void TFileWriter::Abandon() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (inPlaceDescriptor_ >= 0) close(inPlaceDescriptor_);
    inPlaceDescriptor_ = -1;
    inPlaceBytes_.clear();
    if (!tempPath_.empty() && AskFileChange(TFileChange::Remove, tempPath_) == 0) unlink(tempPath_.c_str());
    tempPath_.clear();
    if (lockDescriptor_ >= 0) close(lockDescriptor_);
    lockDescriptor_ = -1;
}

bool TFileWriter::Open(const std::string& path, TWriteMode mode) {
    // A writer opened again abandons what it had started.
    Abandon();
    mode_ = mode;
    inPlace_ = false;
    error_ = 0;
    path_ = path;
    if (NameOf(path).empty()) {
        error_ = EISDIR;
        return false;
    }

    struct stat existing {};
    bool replacesFile = false;
    if (mode == TWriteMode::CreateOnly) {
        if (lstat(path.c_str(), &existing) == 0) {
            error_ = EEXIST;
            return false;
        }
    } else {
        // A link is written through: the file it names is replaced in its own folder, and
        // the link stays as it was.
        error_ = ResolveLinks(path, &path_);
        if (error_ != 0) return false;
        const bool somethingThere = lstat(path_.c_str(), &existing) == 0;
        replacesFile = somethingThere && S_ISREG(existing.st_mode);
        // Only a regular file is ever replaced. A pipe, a socket or a device at the name was
        // put there by someone, on purpose or not; it stays as it is and the save says why.
        // (A folder is refused by the rename, which cannot replace one.)
        if (somethingThere && !replacesFile && !S_ISDIR(existing.st_mode)) {
            error_ = kErrorNotARegularFile;
            return false;
        }
        // A file we may not write is not replaced behind its back, just as an ordinary open
        // for writing would be refused (root may, as always).
        if (replacesFile && faccessat(AT_FDCWD, path_.c_str(), W_OK, AT_EACCESS) != 0) {
            error_ = errno;
            return false;
        }
    }

    const std::string folder = FolderOf(path_);
    const std::string name = NameOf(path_);
    RemoveLeftovers(folder, [&name](const std::string& target) { return target == name; });
    // A new file gets what an ordinary create gives (0666 less the umask); a replaced one
    // is made private first and given the old file's permissions below.
    const int descriptor = CreateTemporary(folder, name, replacesFile ? 0600 : 0666, &tempPath_);
    if (descriptor < 0) {
        const int temporaryError = errno;
        // The folder takes no new file (no write permission, no free inode), but the file
        // itself may take writes: then write it in place, as a plain save would, rather
        // than store nothing.
        if (replacesFile && mode == TWriteMode::Replace) {
            // Read as well as write where we may, so that a failure half way can put the old
            // contents back. Without blocking, and looked at again once open, in case a pipe
            // took the file's place meanwhile.
            int inPlace = open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (inPlace < 0) inPlace = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (inPlace >= 0) {
                struct stat opened {};
                if (fstat(inPlace, &opened) != 0 || !S_ISREG(opened.st_mode)) {
                    close(inPlace);
                    error_ = kErrorNotARegularFile;
                    return false;
                }
                // The bytes are gathered and written at Close, once their length is known.
                inPlaceDescriptor_ = inPlace;
                inPlace_ = true;
                return true;
            }
        }
        error_ = temporaryError;
        return false;
    }
    lockDescriptor_ = descriptor;

    if (replacesFile) {
        // Owner and group where we may (root may keep both, others their own group), then
        // the permission bits, which a change of owner could have cleared. Set-id bits are
        // not carried over: a write by anyone but root clears them too.
        if (fchown(descriptor, existing.st_uid, existing.st_gid) != 0) {
            [[maybe_unused]] const int ignored = fchown(descriptor, static_cast<uid_t>(-1), existing.st_gid);
        }
        if (fchmod(descriptor, existing.st_mode & 01777) != 0) {
            error_ = errno;
            Abandon();
            return false;
        }
    }
    const int writing = dup(descriptor);
    file_ = writing >= 0 ? fdopen(writing, "wb") : nullptr;
    if (!file_) {
        error_ = errno;
        if (writing >= 0) close(writing);
        Abandon();
        return false;
    }
    return true;
}

void TFileWriter::WriteBytes(const void* data, std::size_t size) {
    if (error_ != 0 || size == 0) return;
    if (inPlace_) {
        inPlaceBytes_.append(static_cast<const char*>(data), size);
        return;
    }
    if (!file_) return;
    if (std::fwrite(data, 1, size, file_) != size) error_ = errno != 0 ? errno : EIO;
}

TWriteResult TFileWriter::Close() {
    if (inPlace_ && inPlaceDescriptor_ >= 0) {
        if (error_ == 0) error_ = WriteInPlace(inPlaceDescriptor_, inPlaceBytes_);
        Abandon();
        return {error_ == 0, error_};
    }
    if (!file_) {
        const int error = error_ != 0 ? error_ : EBADF;
        Abandon();
        return {false, error};
    }
    std::FILE* const file = file_;
    file_ = nullptr;

    // The contents must be on disk before the rename publishes them; otherwise a crash
    // right after could leave an empty file where the old table was.
    if (error_ == 0) error_ = AskFileChange(TFileChange::Write, path_);
    if (std::fflush(file) != 0 && error_ == 0) error_ = errno;
    if (error_ == 0 && !SyncToDisk(fileno(file))) error_ = errno;
    if (std::fclose(file) != 0 && error_ == 0) error_ = errno;

    // Looked at once more just before the rename: a pipe or a device put at the name while
    // the contents were written is not replaced either.
    struct stat there {};
    if (error_ == 0 && mode_ != TWriteMode::CreateOnly && lstat(path_.c_str(), &there) == 0 &&
        !S_ISREG(there.st_mode) && !S_ISDIR(there.st_mode)) {
        error_ = kErrorNotARegularFile;
    }
#ifdef __EMSCRIPTEN__
    // The browser's folder lives in the page's memory: without the page's storage behind
    // it nothing would outlast the page, so the save fails and the old file stays in force.
    if (error_ == 0) error_ = BrowserStorageError();
#endif
    if (error_ == 0) error_ = AskFileChange(TFileChange::Rename, path_);
    if (error_ == 0) {
        const bool renamed = mode_ == TWriteMode::CreateOnly ? RenameWithoutReplacing(tempPath_, path_)
                                                             : std::rename(tempPath_.c_str(), path_.c_str()) == 0;
        if (renamed) {
            tempPath_.clear();
        } else {
            error_ = errno;
        }
    }
    // Removes the temporary file when it did not get its name, and lets the lock go only
    // now, so that no clean-up takes it for a leftover before then.
    Abandon();
    if (error_ != 0) return {false, error_};
    SyncFolder(FolderOf(path_));
#ifdef __EMSCRIPTEN__
    PersistToBrowserStorage(path_);
#endif
    return {true, 0};
}

// ---------------------------------------------------------------------------------------
// Locking

namespace {

// How long a save may try for a lock that another process holds, in all, and how long it
// sleeps between tries (ms). A copy of the game stopped while it held the lock would
// otherwise freeze this one for good.
constexpr long kLockWaitMs = 100;
constexpr long kLockRetryMs = 5;

long MillisecondsSince(const timespec& start) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
}

// Tries for the lock without blocking until it is had or `waitMs` is up. 0 or errno value.
int LockWithinTheWait(int descriptor, const timespec& start, long waitMs) {
    for (;;) {
        if (flock(descriptor, LOCK_EX | LOCK_NB) == 0) return 0;
        if (errno != EWOULDBLOCK && errno != EINTR) return errno;
        if (MillisecondsSince(start) >= waitMs) return EWOULDBLOCK;
        const timespec pause{0, kLockRetryMs * 1000000};
        nanosleep(&pause, nullptr);
    }
}

}  // namespace

bool TFileLock::Lock(const std::string& path, TWait wait) {
    Unlock();
    const long waitMs = wait == TWait::Once ? 0 : kLockWaitMs;
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (int attempt = 0; attempt < kMaxTemporaryAttempts; ++attempt) {
        // Only a regular file is locked (a device is not even opened); what else stands at
        // the name is no file of the game's, and the save that follows says so.
        struct stat there {};
        if (stat(path.c_str(), &there) != 0) return false;
        if (!S_ISREG(there.st_mode)) {
            errno = EINVAL;
            return false;
        }
        const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0) return false;
        const int locked = LockWithinTheWait(descriptor, start, waitMs);
        if (locked != 0) {
            close(descriptor);
            errno = locked;
            return false;
        }
        // The holder before us may have replaced the file by rename while we waited; then
        // our lock is on the old file, and the new one is the one to lock.
        struct stat opened {
        }, named{};
        if (fstat(descriptor, &opened) == 0 && stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
            opened.st_ino == named.st_ino) {
            descriptor_ = descriptor;
            return true;
        }
        close(descriptor);
    }
    errno = EAGAIN;
    return false;
}

void TFileLock::Unlock() {
    if (descriptor_ >= 0) close(descriptor_);
    descriptor_ = -1;
}

bool TFileLock::OutlivesReplacement() {
#ifdef __EMSCRIPTEN__
    return true;
#else
    return false;
#endif
}

std::vector<std::string> ListFolder(const std::string& folder) {
    std::vector<std::string> names;
    DIR* const listing = opendir(folder.empty() ? "." : folder.c_str());
    if (!listing) return names;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(listing);
    return names;
}

bool MakeFolder(const std::string& folder) {
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path.empty()) return false;
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

int RemoveRegularFile(const std::string& path) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) return errno;
    if (!S_ISREG(status.st_mode)) return kErrorNotARegularFile;
    if (const int refused = AskFileChange(TFileChange::Remove, path); refused != 0) return refused;
    if (unlink(path.c_str()) != 0) return errno;
    SyncFolder(FolderOf(path));
    return 0;
}
