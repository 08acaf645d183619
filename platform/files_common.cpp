// Binary files, what every system shares: the forgiving reader's decoding of values and
// lines, the names of temporary files, the test hooks, the read-change-write of a file under
// its lock, and the wording of a failed save. The system's own part (opening, replacing,
// locking) is files.cpp, or files_windows.cpp on Windows.
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/internal/files_shared.h"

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

// The step of an in-place write that a test makes fail, and how.
namespace {
TInPlaceStep failingStep = TInPlaceStep::Write;
int failingStepError = 0;
std::function<int(TFileChange, const std::string&)> fileChangeHook;
bool killedForTesting = false;
}  // namespace

int InjectedFailure(TInPlaceStep step) { return step == failingStep ? failingStepError : 0; }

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

void FailInPlaceStepForTesting(TInPlaceStep step, int error) {
    failingStep = step;
    failingStepError = error;
}

namespace {
// What ends a folder's name in a path: Windows takes a backslash as well.
#ifdef _WIN32
constexpr const char* kFolderSeparators = "/\\";
#else
constexpr const char* kFolderSeparators = "/";
#endif
}  // namespace

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of(kFolderSeparators);
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of(kFolderSeparators);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace {
const std::string kTemporaryMark = ".tmp-";
constexpr int kTemporaryLetters = 6;
}  // namespace

std::string TemporaryName(const std::string& name) {
    static std::uint64_t counter = 0;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now);
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(now - seconds);
    // splitmix64 over the process, the time and a counter: different in every process and
    // every attempt, without anything that could throw.
    std::uint64_t mixed = (CurrentProcessNumber() << 32) ^ static_cast<std::uint64_t>(nanoseconds.count()) ^
                          (static_cast<std::uint64_t>(seconds.count()) << 20) ^ (++counter * 0x9E3779B97F4A7C15ull);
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

std::string FolderOfFile(const std::string& path) { return FolderOf(path); }

void SetFileChangeHookForTesting(std::function<int(TFileChange change, const std::string& path)> hook) {
    fileChangeHook = std::move(hook);
    killedForTesting = false;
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
