// Binary files: 32-bit little-endian integers and text lines. Nothing here throws or
// prints. A file being written goes to a temporary file in the same folder and replaces
// the old one by rename on Close, so a failed or interrupted write leaves the old file whole;
// the new file keeps the old one's permissions, and a failure says why. Only a regular file
// is ever replaced or read, and no save waits on another process for more than a moment.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
    // The rest of the file into `bytes`. False, with `bytes` empty, when it holds more than
    // `most` bytes or cannot be read.
    bool ReadRest(std::vector<std::uint8_t>& bytes, std::size_t most);
    // At most `most` bytes from here into `bytes` (fewer at the end of the file). False,
    // with `bytes` empty, when the file cannot be read.
    bool ReadSome(std::vector<std::uint8_t>& bytes, std::size_t most);
    void Close();

private:
    std::FILE* file_ = nullptr;
};

// How a save ended: whether the bytes reached their file and, when they did not, why (an
// errno value for strerror).
// Why a save failed when no errno value says it; DescribeWriteFailure words these too.
// Something other than a regular file (a pipe, a socket, a device) stands at the name.
constexpr int kErrorNotARegularFile = -2;
// Another process holds the file's lock and did not let go within the short wait allowed.
constexpr int kErrorLockedElsewhere = -3;
// The save has begun and ends by itself a moment later (in the browser, whose storage
// answers later): SaveOutcome says how it ended.
constexpr int kErrorSaveUnderWay = -4;

struct TWriteResult {
    bool written = false;
    int error = 0;
    explicit operator bool() const { return written; }
};

enum class TWriteMode {
    // Replace the file at the name, or create it. A symbolic link is written through: the
    // file it names is replaced (or created, when the link dangles), never the link itself.
    Replace,
    // As Replace, but never in place: when the folder takes no new file the write fails and
    // the old file stays as it was. For a file that must be the old one or the new one,
    // whole, whatever happens (an in-place write killed half way leaves a mix of both).
    ReplaceWhole,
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
    // file in place instead, at Close, once the new length has been reserved. A file the
    // process may not write is refused, and so is anything but a regular file at the name
    // (kErrorNotARegularFile), which is left as it is. False when the write cannot start;
    // Close then reports why.
    bool Open(const std::string& path, TWriteMode mode = TWriteMode::Replace);
    void WriteInt(std::int32_t value);
    // The line's bytes, then CR LF.
    void WriteLine(std::string_view line);
    void WriteBytes(const void* data, std::size_t size);
    // Flushes, syncs and puts the new contents at their name. Not written, and the old file
    // as it was, when anything failed on the way, from Open on (an in-place write that fails
    // half way puts the old contents back, when the file may be read).
    TWriteResult Close();
    // The first failure so far (an errno value), 0 while all is well.
    int Error() const { return error_; }

private:
    void Abandon();

    std::FILE* file_ = nullptr;
    int lockDescriptor_ = -1;     // holds the temporary file's lock until it has its name
    int inPlaceDescriptor_ = -1;  // the file itself, when it is written in place
    std::string inPlaceBytes_;    // what an in-place write puts there at Close
    TWriteMode mode_ = TWriteMode::Replace;
    bool inPlace_ = false;
    std::string path_, tempPath_;
    int error_ = 0;
};

// For tests: makes a step of the in-place writes that follow fail with `error` (0: none
// fails), as a disk that goes bad half way through a save would. A write fails after half
// its bytes are down.
enum class TInPlaceStep { Write, Truncate, Sync };
void FailInPlaceStepForTesting(TInPlaceStep step, int error);

// For tests: a hook asked before each change the file layer makes on disk (a temporary file
// made, contents written, a rename, a removal), with the path it concerns. It answers 0 to
// let the change happen, an errno value to make it fail as the system would, or
// kKilledHereForTesting: the program "dies" at this change, and from then on no change at
// all reaches the disk (not even the removal of a temporary file), as after a kill -9,
// until the hook is set anew. An empty hook lets everything through.
enum class TFileChange { Create, Write, Rename, Remove };
constexpr int kKilledHereForTesting = -100;
void SetFileChangeHookForTesting(std::function<int(TFileChange change, const std::string& path)> hook);

// Holds an advisory lock on a file for as long as it lives, so that two copies of the game
// take turns at a read-change-write of the same file.
class TFileLock {
public:
    TFileLock() = default;
    ~TFileLock() { Unlock(); }
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    // How long Lock may try while another process holds the lock: once only (for a save in
    // the middle of play, which tries again in later frames), or for about a tenth of a
    // second at most (when the program ends).
    enum class TWait { Once, Briefly };

    // Takes the lock on the regular file now at `path` (through links). False, with errno
    // set, when there is no file there to lock (ENOENT), something else than a regular file
    // stands there (EINVAL), the file cannot be opened, or the lock was not had in time
    // (EWOULDBLOCK).
    bool Lock(const std::string& path, TWait wait = TWait::Briefly);
    void Unlock();

    // Whether a lock still keeps other copies out once the locked file has been replaced by
    // a new one under its name. On Linux it does not: the lock is on the old file itself, and
    // another copy may lock the new one at once. On Windows the lock is on the name, and in
    // the browser a change runs whole inside one storage transaction.
    static bool OutlivesReplacement();

private:
    int descriptor_ = -1;
};

// How the file stood when a change of it (ChangeFileAlone) came to it.
enum class TFileFound {
    // There, and no other copy of the game writes it until the change returns: read it, then
    // write it with TWriteMode::Replace.
    Held,
    // Nothing there: write it with TWriteMode::CreateOnly. When another copy of the game
    // creates it meanwhile (EEXIST), the change comes again.
    Missing,
    // It can be neither read nor held: write over it as a plain save would.
    Unheld,
};

// A read-change-write of the file at `path` that no other copy of the game comes between, so
// that two games adding their high scores at once keep both. `change` reads the file through
// TFileReader, writes it through TFileWriter as `found` says, and answers how its write went;
// that is the answer here too.
// On the desktop the change runs at once under the file's lock (TFileLock, tried as `wait`
// says); when another process holds it beyond that, the change does not run and the answer
// is kErrorLockedElsewhere.
// In the browser the change runs inside one transaction of the page's storage, once the
// storage hands the file over; another tab's change of it comes whole before or after. The
// answer is kErrorSaveUnderWay, and SaveOutcome(path) says how it ended. A change asked for
// while one of the same file is under way is done by that one when it has not run yet (the
// newer `change` runs), or right after it.
TWriteResult ChangeFileAlone(const std::string& path, TFileLock::TWait wait,
                             const std::function<TWriteResult(TFileFound)>& change);

// How the last save of `path` ended. In the browser a written file is kept in the page's
// storage a moment later: kErrorSaveUnderWay until the storage has answered, then whether it
// kept the file. On the desktop a save has ended when it returns: {true}.
TWriteResult SaveOutcome(const std::string& path);

// Gives the player a new file of theirs, `bytes` under `path`, never over anything at that
// name (EEXIST then). On the desktop it is a new file in that folder, as TWriteMode::CreateOnly
// writes it; in the browser a download, which needs none of the page's storage, and a name
// this page has downloaded before counts as taken.
TWriteResult GiveNewFileToPlayer(const std::string& path, std::span<const std::uint8_t> bytes);

// Removes from `folder` ("" for the working folder, or a path ending in '/') the temporary
// files that saves killed part way left for any name `isTarget` accepts, unless a save still
// holds them. A writer removes those of its own name by itself; this is for names that
// change from save to save.
void RemoveLeftoverTemporaries(const std::string& folder, const std::function<bool(const std::string&)>& isTarget);

// The names of the entries in `folder` ("" for the working folder, or ending in '/'), in no
// particular order; none when it cannot be listed.
std::vector<std::string> ListFolder(const std::string& folder);

// Makes `folder` (a path ending in '/' or not) when it is missing, private to the player
// (mode 700). True when a folder stands there afterwards.
bool MakeFolder(const std::string& folder);

// Removes the file at `path` when it is a regular file; a link, a folder or anything else
// is left alone (kErrorNotARegularFile). 0 when it was removed, otherwise an errno value
// (ENOENT: nothing there).
int RemoveRegularFile(const std::string& path);

// The folder part of `path`: "" for a bare name (the working folder), otherwise the path
// up to and including its last '/'.
std::string FolderOfFile(const std::string& path);

// Makes a written file (or a folder's entries) durable. Does nothing in builds that define
// VORRAKAI_NO_FSYNC, where waiting for the disk would only slow the fuzzer down.
bool SyncToDisk(int descriptor);

// The CRC-32 of `bytes` (zlib's, as in PNG and gzip), for files that check themselves.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes);

// One line for stderr about a save that failed: the path and the reason.
std::string DescribeWriteFailure(const std::string& path, int error);
