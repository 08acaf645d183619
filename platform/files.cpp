// Binary files: the forgiving reader for the options and high-score files, and the writer
// that replaces a file only once the new contents are safely on disk.
#include "platform/files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

// A damaged file may hold one enormous "line". We keep at most this many characters of it
// (far more than any name the game writes) and skip the rest, so memory stays bounded.
constexpr std::size_t kMaxLineLength = 64 * 1024;

// Files the game writes are readable by everyone, as a plain fopen would make them under
// the usual umask; mkstemp alone would leave them private to the owner.
constexpr mode_t kFileMode = 0644;

// Makes the rename itself survive a power cut. Some file systems cannot sync a folder;
// the new contents are already on disk by then, so a failure here is not worth reporting.
void SyncFolder(const std::string& folder) {
    const int descriptor = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (descriptor < 0) return;
    fsync(descriptor);
    close(descriptor);
}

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
    const std::uint32_t value = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                                std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24;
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

TFileWriter::~TFileWriter() {
    if (file_) {
        std::fclose(file_);
        unlink(tempPath_.c_str());
    }
}

bool TFileWriter::Open(const std::string& path) {
    // A writer opened again abandons what it had started.
    if (file_) {
        std::fclose(file_);
        unlink(tempPath_.c_str());
        file_ = nullptr;
    }
    failed_ = false;
    path_ = path;
    tempPath_.clear();

    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) return false;

    // The temporary file lies beside the target so that the final rename stays within one
    // file system and is atomic; the leading dot keeps it out of ordinary listings.
    std::string pattern = folder + "." + name + ".XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int descriptor = mkstemp(buffer.data());
    if (descriptor < 0) return false;
    tempPath_ = buffer.data();

    if (fchmod(descriptor, kFileMode) != 0) {
        close(descriptor);
        unlink(tempPath_.c_str());
        return false;
    }
    file_ = fdopen(descriptor, "wb");
    if (!file_) {
        close(descriptor);
        unlink(tempPath_.c_str());
        return false;
    }
    return true;
}

void TFileWriter::WriteBytes(const void* data, std::size_t size) {
    if (!file_ || failed_ || size == 0) return;
    if (std::fwrite(data, 1, size, file_) != size) failed_ = true;
}

void TFileWriter::WriteInt(std::int32_t value) {
    const std::uint32_t bits = static_cast<std::uint32_t>(value);
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
        static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
    WriteBytes(bytes, sizeof bytes);
}

void TFileWriter::WriteLine(std::string_view line) {
    WriteBytes(line.data(), line.size());
    WriteBytes("\r\n", 2);
}

bool TFileWriter::Close() {
    if (!file_) return false;
    std::FILE* const file = file_;
    file_ = nullptr;

    bool good = !failed_;
    // The contents must be on disk before the rename publishes them; otherwise a crash
    // right after could leave an empty file where the old table was.
    if (std::fflush(file) != 0) good = false;
    if (good && fsync(fileno(file)) != 0 && errno != EINVAL) good = false;
    if (std::fclose(file) != 0) good = false;
    if (good && std::rename(tempPath_.c_str(), path_.c_str()) != 0) good = false;
    if (!good) {
        unlink(tempPath_.c_str());
        return false;
    }
    const std::size_t slash = path_.rfind('/');
    SyncFolder(slash == std::string::npos ? "" : path_.substr(0, slash + 1));
    return true;
}
