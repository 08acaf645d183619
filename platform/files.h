// Binary files: 32-bit little-endian integers and text lines. Nothing here throws or
// prints. A file being written goes to a temporary file in the same folder and replaces
// the old one by rename on Close, so a failed or interrupted write leaves the old file whole.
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

class TFileWriter {
public:
    TFileWriter() = default;
    ~TFileWriter();  // without a successful Close the temporary file is removed
    TFileWriter(const TFileWriter&) = delete;
    TFileWriter& operator=(const TFileWriter&) = delete;

    // Starts writing `path` (through a temporary file beside it). False when that fails.
    bool Open(const std::string& path);
    void WriteInt(std::int32_t value);
    // The line's bytes, then CR LF.
    void WriteLine(std::string_view line);
    void WriteBytes(const void* data, std::size_t size);
    // Flushes, closes and renames over the target. False (and the target untouched) when
    // anything failed on the way.
    bool Close();

private:
    std::FILE* file_ = nullptr;
    std::string path_, tempPath_;
    bool failed_ = false;
};
