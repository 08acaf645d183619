// Binary files: 32-bit little-endian integers and text lines. Nothing here throws or
// prints. A file being written goes to a temporary file in the same folder and replaces
// the old one by rename on Close, so a failed or interrupted write leaves the old file whole;
// the new file keeps the old one's permissions, and a failure says why.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

class TFileReader {
public:
    TFileReader() = default;
    ~TFileReader();
    TFileReader(const TFileReader&) = delete;
    TFileReader& operator=(const TFileReader&) = delete;

    // False when there is no regular file to read there: missing, no access, or a folder,
    // a pipe or a device by that name.
    bool Open(const std::string& path);
    bool IsOpen() const { return file_ != nullptr; }

    // Four bytes, little-endian. At the end of the file the missing bytes read as 0: a
    // value cut short keeps the bytes present as its low-order bytes.
    std::int32_t ReadInt();
    // Bytes up to LF, NUL or the end; the terminator is consumed and not kept; every CR is
    // dropped wherever it stands. At the end of the file: the empty string.
    std::string ReadLine();
    void Close();

private:
    std::FILE* file_ = nullptr;
};

// How a save ended: whether the bytes reached their file and, when they did not, why (an
// errno value for strerror).
struct TWriteResult {
    bool written = false;
    int error = 0;
    explicit operator bool() const { return written; }
};

enum class TWriteMode {
    // Replace the file at the name, or create it. A symbolic link is written through: the
    // file it names is replaced (or created, when the link dangles), never the link itself.
    Replace,
    // Only ever create: anything standing at the name (file, link, folder) is left alone and
    // the write fails with EEXIST.
    CreateOnly,
};

class TFileWriter {
public:
    TFileWriter() = default;
    ~TFileWriter();  // without a successful Close the temporary file is removed
    TFileWriter(const TFileWriter&) = delete;
    TFileWriter& operator=(const TFileWriter&) = delete;

    // Starts writing `path`, through a temporary file beside the file that is written. When
    // that folder takes no new file but the file itself may be written, a Replace writes the
    // file in place instead. A file the process may not write is refused. False when the
    // write cannot start; Close then reports why.
    bool Open(const std::string& path, TWriteMode mode = TWriteMode::Replace);
    void WriteInt(std::int32_t value);
    // The line's bytes, then CR LF.
    void WriteLine(std::string_view line);
    void WriteBytes(const void* data, std::size_t size);
    // Flushes, syncs and puts the new contents at their name. Not written (and the old file
    // untouched, except after an in-place write that failed half way) when anything failed
    // on the way, from Open on.
    TWriteResult Close();
    // The first failure so far (an errno value), 0 while all is well.
    int Error() const { return error_; }

private:
    void Abandon();

    std::FILE* file_ = nullptr;
    int lockDescriptor_ = -1;  // holds the temporary file's lock until it has its name
    TWriteMode mode_ = TWriteMode::Replace;
    bool inPlace_ = false;
    std::string path_, tempPath_;
    int error_ = 0;
};

// Holds an advisory lock on a file for as long as it lives, so that two copies of the game
// take turns at a read-change-write of the same file.
class TFileLock {
public:
    TFileLock() = default;
    ~TFileLock() { Unlock(); }
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    // Waits for the lock on the file now at `path` (through links). False, with errno set,
    // when there is no file there to lock or it cannot be opened.
    bool Lock(const std::string& path);
    void Unlock();

private:
    int descriptor_ = -1;
};

// Makes a written file (or a folder's entries) durable. Does nothing in builds that define
// VORRAKAI_NO_FSYNC, where waiting for the disk would only slow the fuzzer down.
bool SyncToDisk(int descriptor);

// One line for stderr about a save that failed: the path and the reason.
std::string DescribeWriteFailure(const std::string& path, int error);
