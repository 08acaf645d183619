// Binary files on Windows: opening only regular files, the writer that replaces a file only
// once the new contents are safely on disk, and the locks, with the same promises as on
// Linux (files.cpp). Paths are UTF-8 inside the game and UTF-16 from here to the system.
//
// A save writes a temporary file beside the file, flushes it to disk and moves it over the
// old one in one step (MoveFileExW, replacing, written through). Only a regular file is
// replaced: a folder, a device, or a link or junction at the name (which could lead out of
// the folder) is left as it is and the save says why. A writer holds a byte-range lock on
// its temporary file until the file has its name, so a temporary file that can be locked is
// a leftover of a save that was killed, and goes.
#include <windows.h>
// (After windows.h, which the others need.)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <cwchar>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/internal/files_shared.h"
#include "platform/internal/windows_text.h"

namespace {

// Attempts at a temporary name that nobody else holds.
constexpr int kMaxTemporaryAttempts = 100;
// The byte range every lock of ours takes: far past the end of any file of the game, so the
// lock never stands in the way of a read or write of the contents.
constexpr DWORD kLockOffsetHigh = 0x40000000;
constexpr DWORD kLockLength = 1;
// An old file longer than this (only a damaged one is) is not held in memory to be put back.
constexpr LONGLONG kMaxPutBackBytes = 64 * 1024 * 1024;

// The errno value closest to a system error, for DescribeWriteFailure.
int ErrnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_NETPATH: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_PRIVILEGE_NOT_HELD: return EACCES;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return EBUSY;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_WRITE_PROTECT: return EROFS;
        case ERROR_NOT_SAME_DEVICE: return EXDEV;
        case ERROR_DIRECTORY: return EISDIR;
        case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
        default: return EIO;
    }
}

int LastErrno() { return ErrnoOf(GetLastError()); }

// What stands at a path, without following a link or junction there.
enum class TEntry { Missing, RegularFile, Folder, Other, Unknown };

TEntry EntryAt(const std::string& path, DWORD* attributesOut = nullptr) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &data)) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? TEntry::Missing : TEntry::Unknown;
    }
    if (attributesOut) *attributesOut = data.dwFileAttributes;
    // A symbolic link or a junction is no file of the game's, whatever it leads to.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return TEntry::Other;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return TEntry::Folder;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) return TEntry::Other;
    return TEntry::RegularFile;
}

// Opens the regular file at `path` as it stands (a link or junction is not followed, a
// device is not opened). INVALID_HANDLE_VALUE with errno set otherwise.
HANDLE OpenRegularFile(const std::string& path, DWORD access) {
    const HANDLE handle =
        CreateFileW(WidePath(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = LastErrno();
        return handle;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &information) ||
        (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        CloseHandle(handle);
        errno = EINVAL;
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

// A C runtime descriptor that owns `handle` (closing it closes the handle), or -1.
int DescriptorOf(HANDLE handle, int flags) {
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
    if (descriptor < 0) CloseHandle(handle);
    return descriptor;
}

HANDLE HandleOf(int descriptor) { return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)); }

bool TryLock(HANDLE handle) {
    OVERLAPPED where{};
    where.OffsetHigh = kLockOffsetHigh;
    return LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, kLockLength, 0, &where) != 0;
}

// The names in `folder` ("" or ending in '/'), with their attributes.
void ForEachEntry(const std::string& folder, const std::function<void(const std::string&, DWORD)>& visit) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(WidePath(folder + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = Utf8Text(found.cFileName);
        if (name != "." && name != "..") visit(name, found.dwFileAttributes);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

void RemoveLeftovers(const std::string& folder, const std::function<bool(const std::string&)>& isTarget) {
    ForEachEntry(folder, [&](const std::string& entry, DWORD attributes) {
        const std::string target = TargetOfTemporary(entry);
        if (target.empty() || !isTarget(target)) return;
        if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) return;
        const std::string path = folder + entry;
        const HANDLE handle = OpenRegularFile(path, GENERIC_READ | DELETE);
        if (handle == INVALID_HANDLE_VALUE) return;
        // Removed through the handle that holds its lock: nobody else's file can take its
        // place in between.
        if (TryLock(handle) && AskFileChange(TFileChange::Remove, path) == 0) {
            FILE_DISPOSITION_INFO remove{};
            remove.DeleteFile = TRUE;
            SetFileInformationByHandle(handle, FileDispositionInfo, &remove, sizeof remove);
        }
        CloseHandle(handle);
    });
}

// A new temporary file in `folder`, locked, as a descriptor; -1 with errno set when the
// folder takes no new file.
int CreateTemporary(const std::string& folder, const std::string& name, std::string* tempPath) {
    for (int attempt = 0; attempt < kMaxTemporaryAttempts; ++attempt) {
        const std::string path = folder + TemporaryName(name);
        if (const int refused = AskFileChange(TFileChange::Create, path); refused != 0) {
            errno = refused;
            return -1;
        }
        // Others may read it and move it (the clean-up of leftovers looks at it), but it stays
        // ours for as long as the lock is held.
        const HANDLE handle = CreateFileW(WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
            errno = ErrnoOf(error);
            return -1;
        }
        if (!TryLock(handle)) {
            CloseHandle(handle);
            continue;
        }
        const int descriptor = DescriptorOf(handle, _O_RDWR | _O_BINARY);
        if (descriptor < 0) {
            errno = EMFILE;
            return -1;
        }
        *tempPath = path;
        return descriptor;
    }
    errno = EEXIST;
    return -1;
}

// Puts `bytes` at the start of the file. 0 or an errno value.
int WriteAllAt(HANDLE handle, const std::string& bytes) {
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(handle, start, nullptr, FILE_BEGIN)) return LastErrno();
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD wrote = 0;
        if (!WriteFile(handle, bytes.data() + done, piece, &wrote, nullptr)) return LastErrno();
        if (wrote == 0) return EIO;
        done += wrote;
    }
    return 0;
}

int SetLength(HANDLE handle, LONGLONG length) {
    LARGE_INTEGER at{};
    at.QuadPart = length;
    if (!SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) || !SetEndOfFile(handle)) return LastErrno();
    return 0;
}

// Writes `bytes` over a file from its start, for a folder that takes no new file: the new
// length reserved first, so a full disk refuses the save while the old file is whole, and
// the old contents put back should a later step fail. 0 or an errno value.
int WriteInPlace(HANDLE handle, const std::string& bytes) {
    if (const int refused = AskFileChange(TFileChange::Write, ""); refused != 0) return refused;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle, &size)) return LastErrno();
    const LONGLONG oldLength = size.QuadPart;
    const auto newLength = static_cast<LONGLONG>(bytes.size());
    std::string old;
    bool canPutBack = false;
    if (oldLength <= kMaxPutBackBytes) {
        old.resize(static_cast<std::size_t>(oldLength));
        DWORD got = 0;
        LARGE_INTEGER start{};
        canPutBack = SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) &&
                     (old.empty() || ReadFile(handle, old.data(), static_cast<DWORD>(old.size()), &got, nullptr)) &&
                     got == old.size();
    }
    if (newLength > oldLength) {
        if (const int reserved = SetLength(handle, newLength); reserved != 0) {
            SetLength(handle, oldLength);
            return reserved;
        }
    }
    int error = InjectedFailure(TInPlaceStep::Write) != 0 ? WriteAllAt(handle, bytes.substr(0, bytes.size() / 2))
                                                          : WriteAllAt(handle, bytes);
    if (error == 0) error = InjectedFailure(TInPlaceStep::Write);
    if (error == 0) error = InjectedFailure(TInPlaceStep::Truncate);
    if (error == 0) error = SetLength(handle, newLength);
    if (error == 0 && !FlushFileBuffers(handle)) error = LastErrno();
    if (error == 0) error = InjectedFailure(TInPlaceStep::Sync);
    if (error != 0 && canPutBack) {
        WriteAllAt(handle, old);
        SetLength(handle, oldLength);
        FlushFileBuffers(handle);
    }
    return error;
}

}  // namespace

std::uint64_t CurrentProcessNumber() { return GetCurrentProcessId(); }

// ---------------------------------------------------------------------------------------
// Reading

bool TFileReader::Open(const std::string& path) {
    Close();
    // Only a regular file counts as one that opens; a folder or a device by that name does
    // not, so the defaults apply. A link to a file is read through, as on Linux.
    const HANDLE handle =
        CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        CloseHandle(handle);
        return false;
    }
    const int descriptor = DescriptorOf(handle, _O_RDONLY | _O_BINARY);
    if (descriptor < 0) return false;
    file_ = _fdopen(descriptor, "rb");
    if (!file_) {
        _close(descriptor);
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
    const HANDLE handle = HandleOf(descriptor);
    if (handle == INVALID_HANDLE_VALUE) return false;
    // A console or a pipe has nothing to wait for.
    if (GetFileType(handle) != FILE_TYPE_DISK) return true;
    if (FlushFileBuffers(handle)) return true;
    errno = LastErrno();
    return false;
#endif
}

void RemoveLeftoverTemporaries(const std::string& folder, const std::function<bool(const std::string&)>& isTarget) {
    RemoveLeftovers(folder, isTarget);
}

TFileWriter::~TFileWriter() { Abandon(); }

void TFileWriter::Abandon() {
    if (inPlaceDescriptor_ >= 0) _close(inPlaceDescriptor_);
    inPlaceDescriptor_ = -1;
    inPlaceBytes_.clear();
    if (!tempPath_.empty() && lockDescriptor_ >= 0 && AskFileChange(TFileChange::Remove, tempPath_) == 0) {
        // Through our own handle, which holds the lock: only our temporary file goes.
        FILE_DISPOSITION_INFO remove{};
        remove.DeleteFile = TRUE;
        SetFileInformationByHandle(HandleOf(lockDescriptor_), FileDispositionInfo, &remove, sizeof remove);
    }
    tempPath_.clear();
    if (lockDescriptor_ >= 0) _close(lockDescriptor_);
    lockDescriptor_ = -1;
}

bool TFileWriter::Open(const std::string& path, TWriteMode mode) {
    Abandon();
    mode_ = mode;
    inPlace_ = false;
    error_ = 0;
    path_ = path;
    if (NameOf(path).empty()) {
        error_ = EISDIR;
        return false;
    }
    DWORD attributes = 0;
    const TEntry entry = EntryAt(path, &attributes);
    if (mode == TWriteMode::CreateOnly) {
        if (entry != TEntry::Missing) {
            error_ = EEXIST;
            return false;
        }
    } else {
        // Only a regular file is replaced. A link or a junction at the name is left alone
        // rather than followed out of the folder, and so is a device.
        if (entry == TEntry::Other) {
            error_ = kErrorNotARegularFile;
            return false;
        }
        if (entry == TEntry::Folder) {
            error_ = EISDIR;
            return false;
        }
        // A file we may not write is not replaced behind its back: a read-only one, or one
        // whose permissions refuse us the writing.
        if (entry == TEntry::RegularFile) {
            if (attributes & FILE_ATTRIBUTE_READONLY) {
                error_ = EACCES;
                return false;
            }
            const HANDLE probe = OpenRegularFile(path, GENERIC_WRITE);
            if (probe == INVALID_HANDLE_VALUE) {
                error_ = errno;
                return false;
            }
            CloseHandle(probe);
        }
    }
    const bool replacesFile = entry == TEntry::RegularFile;
    const std::string folder = FolderOf(path_);
    const std::string name = NameOf(path_);
    RemoveLeftovers(folder, [&name](const std::string& target) { return target == name; });
    const int descriptor = CreateTemporary(folder, name, &tempPath_);
    if (descriptor < 0) {
        const int temporaryError = errno;
        // The folder takes no new file, but the file itself may take writes: then it is
        // written in place at Close, as a plain save would, rather than nothing stored.
        if (replacesFile && mode == TWriteMode::Replace) {
            HANDLE inPlace = OpenRegularFile(path_, GENERIC_READ | GENERIC_WRITE);
            if (inPlace == INVALID_HANDLE_VALUE) inPlace = OpenRegularFile(path_, GENERIC_WRITE);
            if (inPlace != INVALID_HANDLE_VALUE) {
                inPlaceDescriptor_ = DescriptorOf(inPlace, _O_RDWR | _O_BINARY);
                inPlace_ = inPlaceDescriptor_ >= 0;
                if (inPlace_) return true;
            }
        }
        error_ = temporaryError;
        return false;
    }
    lockDescriptor_ = descriptor;
    return true;
}

void TFileWriter::WriteBytes(const void* data, std::size_t size) {
    if (error_ != 0 || size == 0) return;
    if (!inPlace_ && lockDescriptor_ < 0) return;
    // Gathered and written at Close, in one piece.
    inPlaceBytes_.append(static_cast<const char*>(data), size);
}

TWriteResult TFileWriter::Close() {
    if (inPlace_ && inPlaceDescriptor_ >= 0) {
        if (error_ == 0) error_ = WriteInPlace(HandleOf(inPlaceDescriptor_), inPlaceBytes_);
        Abandon();
        return {error_ == 0, error_};
    }
    if (lockDescriptor_ < 0) {
        const int error = error_ != 0 ? error_ : EBADF;
        Abandon();
        return {false, error};
    }
    const HANDLE handle = HandleOf(lockDescriptor_);
    // The contents must be on disk before the move publishes them; otherwise a crash right
    // after could leave an empty file where the old table was.
    if (error_ == 0) error_ = AskFileChange(TFileChange::Write, path_);
    if (error_ == 0) error_ = WriteAllAt(handle, inPlaceBytes_);
    if (error_ == 0 && !SyncToDisk(lockDescriptor_)) error_ = errno;
    // Looked at once more just before the move: a link or a device put at the name while the
    // contents were written is not replaced either.
    if (error_ == 0 && mode_ != TWriteMode::CreateOnly) {
        const TEntry there = EntryAt(path_);
        if (there == TEntry::Other) error_ = kErrorNotARegularFile;
        if (there == TEntry::Folder) error_ = EISDIR;
    }
    if (error_ == 0) error_ = AskFileChange(TFileChange::Rename, path_);
    if (error_ == 0) {
        const DWORD flags = MOVEFILE_WRITE_THROUGH | (mode_ == TWriteMode::CreateOnly ? 0 : MOVEFILE_REPLACE_EXISTING);
        if (MoveFileExW(WidePath(tempPath_).c_str(), WidePath(path_).c_str(), flags)) {
            tempPath_.clear();
        } else {
            error_ = LastErrno();
        }
    }
    // Removes the temporary file when it did not get its name, and lets the lock go only
    // now, so that no clean-up takes it for a leftover before then.
    Abandon();
    if (error_ != 0) return {false, error_};
    return {true, 0};
}

// ---------------------------------------------------------------------------------------
// Locking

namespace {

// How long a save may try for a lock that another process holds, in all, and how long it
// sleeps between tries (ms), as on Linux.
constexpr ULONGLONG kLockWaitMs = 100;
constexpr DWORD kLockRetryMs = 5;

// A file's lock is a named mutex of the session, not a lock on the file itself: the file is
// replaced while its lock is held, and the system will not move a new file over one that
// is open. A mutex whose holder dies is handed on (abandoned) as a lock on a file is, so a
// killed game never keeps the table from the others. The mutexes held here, by number
// (what TFileLock keeps), with their names: the same thread may take a mutex twice, but no
// two locks of this process may hold the same file.
struct THeldLock {
    HANDLE mutex;
    std::wstring name;
};
std::map<int, THeldLock> heldLocks;
int nextLockNumber = 0;
CRITICAL_SECTION* HeldLocksGuard() {
    // Made where it stays: a critical section may not be copied once made.
    struct TGuard {
        TGuard() { InitializeCriticalSection(&section); }
        CRITICAL_SECTION section;
    };
    static TGuard guard;
    return &guard.section;
}

// The mutex's name for the file at `path`: one for every way of writing that path (case,
// separators, relative or not), and short enough for any path.
std::wstring LockNameOf(const std::string& path) {
    const std::wstring wide = WidePath(path);
    std::wstring full(MAX_PATH, L'\0');
    DWORD length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length >= full.size()) {
        full.resize(length);
        length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    full.resize(length < full.size() ? length : 0);
    if (full.empty()) full = wide;
    CharLowerBuffW(full.data(), static_cast<DWORD>(full.size()));
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (const wchar_t letter : full) {
        const wchar_t kept = letter == L'/' ? L'\\' : letter;
        hash = (hash ^ static_cast<std::uint16_t>(kept)) * 1099511628211ull;
    }
    wchar_t name[64];
    swprintf(name, 64, L"Local\\vorrakai-file-lock-%016llx", static_cast<unsigned long long>(hash));
    return name;
}

// Takes the named mutex now, or not: the lock's number when it is ours (also when its last
// holder died holding it), otherwise -1.
int TryTake(HANDLE mutex, const std::wstring& name) {
    EnterCriticalSection(HeldLocksGuard());
    bool heldHere = false;
    for (const auto& [number, held] : heldLocks) heldHere = heldHere || held.name == name;
    int taken = -1;
    if (!heldHere) {
        const DWORD waited = WaitForSingleObject(mutex, 0);
        if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
            taken = nextLockNumber++;
            heldLocks[taken] = {mutex, name};
        }
    }
    LeaveCriticalSection(HeldLocksGuard());
    return taken;
}

}  // namespace

bool TFileLock::Lock(const std::string& path, TWait wait) {
    Unlock();
    const ULONGLONG waitMs = wait == TWait::Once ? 0 : kLockWaitMs;
    const ULONGLONG start = GetTickCount64();
    const TEntry entry = EntryAt(path);
    if (entry == TEntry::Missing) {
        errno = ENOENT;
        return false;
    }
    if (entry != TEntry::RegularFile) {
        errno = EINVAL;
        return false;
    }
    // A file that cannot be opened cannot be held either.
    const HANDLE file = OpenRegularFile(path, GENERIC_READ);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    const std::wstring name = LockNameOf(path);
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    if (!mutex) {
        errno = LastErrno();
        return false;
    }
    int number = TryTake(mutex, name);
    while (number < 0 && GetTickCount64() - start < waitMs) {
        Sleep(kLockRetryMs);
        number = TryTake(mutex, name);
    }
    if (number < 0) {
        CloseHandle(mutex);
        errno = EWOULDBLOCK;
        return false;
    }
    descriptor_ = number;
    return true;
}

void TFileLock::Unlock() {
    if (descriptor_ < 0) return;
    EnterCriticalSection(HeldLocksGuard());
    const auto held = heldLocks.find(descriptor_);
    if (held != heldLocks.end()) {
        ReleaseMutex(held->second.mutex);
        CloseHandle(held->second.mutex);
        heldLocks.erase(held);
    }
    LeaveCriticalSection(HeldLocksGuard());
    descriptor_ = -1;
}

// The lock is a mutex named after the file's path, not a hold on the file: it stays in force
// whatever file takes that name.
bool TFileLock::OutlivesReplacement() { return true; }

std::vector<std::string> ListFolder(const std::string& folder) {
    std::vector<std::string> names;
    ForEachEntry(folder, [&names](const std::string& name, DWORD) { names.push_back(name); });
    return names;
}

bool MakeFolder(const std::string& folder) {
    std::string path = folder;
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    if (path.empty()) return false;
    if (!CreateDirectoryW(WidePath(path).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    // A junction or link there is not the folder asked for.
    return EntryAt(path) == TEntry::Folder;
}

int RemoveRegularFile(const std::string& path) {
    const TEntry entry = EntryAt(path);
    if (entry == TEntry::Missing) return ENOENT;
    if (entry != TEntry::RegularFile) return kErrorNotARegularFile;
    if (const int refused = AskFileChange(TFileChange::Remove, path); refused != 0) return refused;
    if (!DeleteFileW(WidePath(path).c_str())) return LastErrno();
    return 0;
}
