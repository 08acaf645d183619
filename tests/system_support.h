// Test helpers whose insides differ by system, behind one declaration each: the environment
// a test sets for the game and SDL to read, the heap a soak watches, and a save made to fail
// as on a full disk. The Linux ones are in tests/system_support.cpp, the Windows ones in
// tests/windows/system_support_windows.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

// Sets the environment variable `name` to `value`, or removes it for nullptr, where both the
// C library (std::getenv) and SDL (SDL_getenv, the hints) see it. (Windows keeps no empty
// variables: there an empty value removes it too.)
void SetEnvironmentForTest(const char* name, const char* value);

// Bytes malloc has handed out and not had back.
std::size_t HeapBytesInUse();

// Runs `action` with files limited to `maxBytes`, so that a save that writes more fails with
// EFBIG the way a full disk fails it. On Linux that is the process's file-size limit, which
// stops root too; Windows has no such limit, so there the file layer's test hook fails every
// write a save makes with EFBIG (every save these tests make writes more than the limit).
void WithFileSizeLimit(std::uint64_t maxBytes, const std::function<void()>& action);

// Everything `action` prints on stderr, caught through a pipe, which no file-size limit cuts
// short (CapturedStderr's file would be). For a few lines: the pipe is read afterwards.
std::string StderrThroughAPipe(const std::function<void()>& action);

// Sets or clears an environment variable for the object's lifetime, then puts it back.
class TScopedEnvironment {
public:
    TScopedEnvironment(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        SetEnvironmentForTest(name, value ? value->c_str() : nullptr);
    }
    ~TScopedEnvironment() { SetEnvironmentForTest(name_.c_str(), old_ ? old_->c_str() : nullptr); }
    TScopedEnvironment(const TScopedEnvironment&) = delete;
    TScopedEnvironment& operator=(const TScopedEnvironment&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};
