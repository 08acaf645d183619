// Binary files: the forgiving reader for the options and high-score files, and the writer
// that replaces a file only once the new contents are safely on disk.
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

#include <vector>

namespace {

// A damaged file may hold one enormous "line". We keep at most this many characters of it
// (far more than any name the game writes) and skip the rest, so memory stays bounded.
constexpr std::size_t kMaxLineLength = 64 * 1024;

}  // namespace

// ---------------------------------------------------------------------------------------
// Reading

TFileReader::~TFileReader() { Close(); }

bool TFileReader::Open(const std::string& path) {
    Close();
    // Only a regular file counts as one that opens. A folder by that name opens on Linux and
    // reads as nothing (an options file of zeros binds no key at all), and a named pipe
    // would block the game until something writes to it; both are files that cannot be
    // opened, so the defaults apply. Opening without blocking lets the check see a pipe.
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

std::int32_t TFileReader::ReadInt() {
    if (!file_) return 0;
    unsigned char bytes[4] = {0, 0, 0, 0};
    // A short read leaves the missing high-order bytes at zero, which is exactly the rule
    // for a value the end of the file cuts short.
    std::fread(bytes, 1, sizeof bytes, file_);
    const std::uint32_t value = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
                                std::uint32_t(bytes[3]) << 24;
    return static_cast<std::int32_t>(value);
}

std::string TFileReader::ReadLine() {
    std::string line;
    if (!file_) return line;
    // Read in blocks, not a byte at a time: a damaged file may be one line of a gigabyte,
    // and taking that byte by byte kept the window black for most of a minute at start-up.
    char block[64 * 1024];
    for (;;) {
        const std::size_t got = std::fread(block, 1, sizeof block, file_);
        if (got == 0) break;  // the end of the file; a read error counts as the end too
        const std::string_view bytes(block, got);
        // The line ends at the first LF or NUL, whichever comes first.
        const std::size_t lineFeed = bytes.find('\n');
        const std::size_t nul = bytes.substr(0, lineFeed).find('\0');
        const std::size_t stop = nul != std::string_view::npos ? nul : lineFeed;
        // Past the bound the bytes are only looked at for the line's end.
        const std::string_view part = bytes.substr(0, stop);
        for (std::size_t at = 0; at < part.size() && line.size() < kMaxLineLength; ++at) {
            // Files written on other systems end lines with CR LF; a CR anywhere is dropped.
            if (part[at] != '\r') line.push_back(part[at]);
        }
        if (stop != std::string_view::npos) {
            // What follows the terminator belongs to the next value: hand it back.
            const long unread = static_cast<long>(got - stop - 1);
            if (unread > 0) std::fseek(file_, -unread, SEEK_CUR);
            break;
        }
    }
    return line;
}

void TFileReader::Close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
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

std::string DescribeWriteFailure(const std::string& path, int error) {
    return "Vorrakai: cannot write " + path + ": " + std::strerror(error != 0 ? error : EIO);
}

namespace {

// Links are followed at most this deep, as the kernel does before it gives up with ELOOP.
constexpr int kMaxLinkDepth = 40;
// Attempts at a temporary name that nobody else holds.
constexpr int kMaxTemporaryAttempts = 100;

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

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

// Temporary files are named "." + name + ".tmp-" and six letters or digits: hidden from
// ordinary listings, and not a name a player would give a file of their own, since a
// leftover one is removed without asking.
const std::string kTemporaryMark = ".tmp-";
constexpr int kTemporaryLetters = 6;

std::string TemporaryName(const std::string& name) {
    static std::uint64_t counter = 0;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // splitmix64 over the process, the time and a counter: different in every process and
    // every attempt, without anything that could throw.
    std::uint64_t mixed = (static_cast<std::uint64_t>(getpid()) << 32) ^ static_cast<std::uint64_t>(now.tv_nsec) ^
                          (static_cast<std::uint64_t>(now.tv_sec) << 20) ^ (++counter * 0x9E3779B97F4A7C15ull);
    mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9ull;
    mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBull;
    mixed ^= mixed >> 31;
    constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string text = "." + name + kTemporaryMark;
    for (int i = 0; i < kTemporaryLetters; ++i) {
        text.push_back(kLetters[mixed % 62]);
        mixed /= 62;
    }
    return text;
}

bool IsTemporaryNameOf(const std::string& entry, const std::string& name) {
    const std::string start = "." + name + kTemporaryMark;
    if (entry.size() != start.size() + kTemporaryLetters || entry.compare(0, start.size(), start) != 0) return false;
    for (std::size_t i = start.size(); i < entry.size(); ++i) {
        if (!std::isalnum(static_cast<unsigned char>(entry[i]))) return false;
    }
    return true;
}

// A save killed part way (power cut, SIGKILL) leaves its temporary file behind. A writer
// holds a lock on its temporary file until it has been renamed, so one that can be locked
// belongs to nobody any more and goes.
void RemoveLeftovers(const std::string& folder, const std::string& name) {
    DIR* const listing = opendir(folder.empty() ? "." : folder.c_str());
    if (!listing) return;
    while (const dirent* entry = readdir(listing)) {
        if (!IsTemporaryNameOf(entry->d_name, name)) continue;
        const std::string path = folder + entry->d_name;
        // A leftover carries the permissions of the file it was to replace, which may deny
        // reading; any open will do for the lock.
        int descriptor = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0) descriptor = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0) continue;
        struct stat opened {
        }, named{};
        if (flock(descriptor, LOCK_EX | LOCK_NB) == 0 && fstat(descriptor, &opened) == 0 &&
            lstat(path.c_str(), &named) == 0 && S_ISREG(opened.st_mode) && opened.st_dev == named.st_dev &&
            opened.st_ino == named.st_ino) {
            unlink(path.c_str());
        }
        close(descriptor);
    }
    closedir(listing);
}

// Creates a temporary file in `folder`, locked. -1 with errno set when the folder takes no
// new file.
int CreateTemporary(const std::string& folder, const std::string& name, mode_t mode, std::string* tempPath) {
    for (int attempt = 0; attempt < kMaxTemporaryAttempts; ++attempt) {
        const std::string path = folder + TemporaryName(name);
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
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    if (link(from.c_str(), to.c_str()) != 0) return false;
    unlink(from.c_str());
    return true;
}

}  // namespace

TFileWriter::~TFileWriter() { Abandon(); }

void TFileWriter::Abandon() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!tempPath_.empty()) unlink(tempPath_.c_str());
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
        replacesFile = stat(path_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
        // A file we may not write is not replaced behind its back, just as an ordinary open
        // for writing would be refused (root may, as always).
        if (replacesFile && faccessat(AT_FDCWD, path_.c_str(), W_OK, AT_EACCESS) != 0) {
            error_ = errno;
            return false;
        }
    }

    const std::string folder = FolderOf(path_);
    const std::string name = NameOf(path_);
    RemoveLeftovers(folder, name);
    // A new file gets what an ordinary create gives (0666 less the umask); a replaced one
    // is made private first and given the old file's permissions below.
    const int descriptor = CreateTemporary(folder, name, replacesFile ? 0600 : 0666, &tempPath_);
    if (descriptor < 0) {
        const int temporaryError = errno;
        // The folder takes no new file (no write permission, no free inode), but the file
        // itself may take writes: then write it in place, as a plain save would, rather
        // than store nothing.
        if (replacesFile) {
            const int inPlace = open(path_.c_str(), O_WRONLY | O_CLOEXEC);
            if (inPlace >= 0) {
                file_ = fdopen(inPlace, "wb");  // fdopen never truncates; Close cuts to length
                if (file_) {
                    inPlace_ = true;
                    return true;
                }
                error_ = errno;
                close(inPlace);
                return false;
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
    if (!file_ || error_ != 0 || size == 0) return;
    if (std::fwrite(data, 1, size, file_) != size) error_ = errno != 0 ? errno : EIO;
}

void TFileWriter::WriteInt(std::int32_t value) {
    const std::uint32_t bits = static_cast<std::uint32_t>(value);
    const unsigned char bytes[4] = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                                    static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
    WriteBytes(bytes, sizeof bytes);
}

void TFileWriter::WriteLine(std::string_view line) {
    WriteBytes(line.data(), line.size());
    WriteBytes("\r\n", 2);
}

TWriteResult TFileWriter::Close() {
    if (!file_) {
        const int error = error_ != 0 ? error_ : EBADF;
        Abandon();
        return {false, error};
    }
    std::FILE* const file = file_;
    file_ = nullptr;

    // The contents must be on disk before the rename publishes them; otherwise a crash
    // right after could leave an empty file where the old table was.
    if (std::fflush(file) != 0 && error_ == 0) error_ = errno;
    if (inPlace_ && error_ == 0) {
        // Written over the old contents from the start: what is left of a longer old file goes.
        const long length = std::ftell(file);
        if (length < 0 || ftruncate(fileno(file), length) != 0) error_ = errno;
    }
    if (error_ == 0 && !SyncToDisk(fileno(file))) error_ = errno;
    if (std::fclose(file) != 0 && error_ == 0) error_ = errno;
    if (inPlace_) return {error_ == 0, error_};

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
    return {true, 0};
}

// ---------------------------------------------------------------------------------------
// Locking

bool TFileLock::Lock(const std::string& path) {
    Unlock();
    for (int attempt = 0; attempt < kMaxTemporaryAttempts; ++attempt) {
        const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0) return false;
        int locked = flock(descriptor, LOCK_EX);
        while (locked != 0 && errno == EINTR) locked = flock(descriptor, LOCK_EX);
        if (locked != 0) {
            const int error = errno;
            close(descriptor);
            errno = error;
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
