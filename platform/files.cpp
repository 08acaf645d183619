// Binary files: the forgiving reader for the options and high-score files, and the writer
// that replaces a file only once the new contents are safely on disk.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <zlib.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <algorithm>
#include <functional>
#include <vector>

#ifdef __EMSCRIPTEN__
#include "platform/internal/web_page.h"
#endif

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

bool TFileReader::ReadRest(std::vector<std::uint8_t>& bytes, std::size_t most) {
    bytes.clear();
    if (!file_) return false;
    // Room for the whole file at once: grown block by block, a large file would briefly
    // take twice its size or more.
    struct stat status {};
    if (fstat(fileno(file_), &status) == 0 && status.st_size > 0) {
        const auto size = static_cast<std::size_t>(status.st_size);
        if (size > most) return false;
        bytes.reserve(size);
    }
    char block[64 * 1024];
    for (;;) {
        const std::size_t got = std::fread(block, 1, sizeof block, file_);
        if (got == 0) break;
        if (bytes.size() + got > most) {
            bytes.clear();
            return false;
        }
        bytes.insert(bytes.end(), block, block + got);
    }
    if (std::ferror(file_)) {
        bytes.clear();
        return false;
    }
    return true;
}

bool TFileReader::ReadSome(std::vector<std::uint8_t>& bytes, std::size_t most) {
    bytes.assign(most, 0);
    if (!file_) {
        bytes.clear();
        return false;
    }
    const std::size_t got = std::fread(bytes.data(), 1, most, file_);
    if (std::ferror(file_)) {
        bytes.clear();
        return false;
    }
    bytes.resize(got);
    return true;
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
    const char* reason = nullptr;
    switch (error) {
        case kErrorNotARegularFile: reason = "not a regular file"; break;
        case kErrorLockedElsewhere: reason = "another process holds it locked"; break;
        case kErrorSaveUnderWay: reason = "the save has not ended yet"; break;
        default: reason = std::strerror(error != 0 ? error : EIO); break;
    }
    return "Vorrakai: cannot write " + path + ": " + reason;
}

namespace {

// The step of an in-place write that a test makes fail, and how.
TInPlaceStep failingStep = TInPlaceStep::Write;
int failingStepError = 0;

int InjectedFailure(TInPlaceStep step) { return step == failingStep ? failingStepError : 0; }

std::function<int(TFileChange, const std::string&)> fileChangeHook;
bool killedForTesting = false;

// 0 when the change may go ahead, otherwise the errno value it fails with (see
// SetFileChangeHookForTesting).
int AskFileChange(TFileChange change, const std::string& path) {
    if (killedForTesting) return EIO;
    if (!fileChangeHook) return 0;
    const int answer = fileChangeHook(change, path);
    if (answer == kKilledHereForTesting) {
        killedForTesting = true;
        return EIO;
    }
    return answer;
}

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

// The name a temporary file was made for ("game.opt" for ".game.opt.tmp-AbC123"), or the
// empty string when `entry` is not named like one.
std::string TargetOfTemporary(const std::string& entry) {
    const std::size_t markAt = entry.size() - std::min(entry.size(), kTemporaryMark.size() + kTemporaryLetters);
    if (entry.size() < 2 + kTemporaryMark.size() + kTemporaryLetters || entry.front() != '.' ||
        entry.compare(markAt, kTemporaryMark.size(), kTemporaryMark) != 0) {
        return {};
    }
    for (std::size_t i = markAt + kTemporaryMark.size(); i < entry.size(); ++i) {
        if (!std::isalnum(static_cast<unsigned char>(entry[i]))) return {};
    }
    return entry.substr(1, markAt - 1);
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

void FailInPlaceStepForTesting(TInPlaceStep step, int error) {
    failingStep = step;
    failingStepError = error;
}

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

std::string FolderOfFile(const std::string& path) { return FolderOf(path); }

void SetFileChangeHookForTesting(std::function<int(TFileChange change, const std::string& path)> hook) {
    fileChangeHook = std::move(hook);
    killedForTesting = false;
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

TWriteResult ChangeFileAlone(const std::string& path, TFileLock::TWait wait,
                             const std::function<TWriteResult(TFileFound)>& change) {
#ifdef __EMSCRIPTEN__
    // The page's storage keeps other tabs out for the length of a transaction; a lock on the
    // page's own copy would keep out nobody.
    (void)wait;
    return ChangeInBrowserStorage(path, change);
#else
    // Rounds of lock-or-create for a file that keeps appearing and going.
    constexpr int kMaxChangeRounds = 10;
    for (int round = 0; round < kMaxChangeRounds; ++round) {
        TFileLock lock;
        if (lock.Lock(path, wait)) return change(TFileFound::Held);
        // Another copy holds the file (or is stopped while it does): rather than freeze the
        // game, the caller tries again later.
        if (errno == EWOULDBLOCK) return {false, kErrorLockedElsewhere};
        if (errno != ENOENT) break;
        // No file yet: the change writes a new file only, so that a file another copy
        // creates meanwhile is not overwritten but read in the next round.
        const TWriteResult created = change(TFileFound::Missing);
        if (created.written || created.error != EEXIST) return created;
    }
    // The file cannot be read or locked, or a dangling link stands at its name (nothing to
    // lock, yet not a name a new file can take).
    return change(TFileFound::Unheld);
#endif
}

TWriteResult SaveOutcome(const std::string& path) {
#ifdef __EMSCRIPTEN__
    return BrowserSaveOutcome(path);
#else
    (void)path;
    return {true, 0};
#endif
}

TWriteResult GiveNewFileToPlayer(const std::string& path, std::span<const std::uint8_t> bytes) {
#ifdef __EMSCRIPTEN__
    return OfferDownload(path, bytes);
#else
    TFileWriter file;
    // A failed open shows in Close's answer; the write before it does nothing then.
    file.Open(path, TWriteMode::CreateOnly);
    file.WriteBytes(bytes.data(), bytes.size());
    return file.Close();
#endif
}

std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes a 32-bit length: a longer span goes in pieces.
    constexpr std::size_t kPiece = 1u << 30;
    for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
        const std::size_t length = std::min(kPiece, bytes.size() - at);
        crc = crc32(crc, bytes.data() + at, static_cast<uInt>(length));
    }
    return static_cast<std::uint32_t>(crc);
}
