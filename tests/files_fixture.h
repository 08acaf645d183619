// The fixture of the file layer's tests: a folder of their own (not entered), files put there
// and read back whole, and what the folder holds, temporary files too; and a whole save.
// Shared by files_test.cpp and files_posix_test.cpp.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/test_support.h"

class FilesTest : public ::testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

    std::string Put(const std::string& name, const std::string& bytes) const {
        std::ofstream(PathOf(name), std::ios::binary) << bytes;
        return PathOf(name);
    }

    std::string Contents(const std::string& name) const {
        std::ifstream in(PathOf(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Everything in the folder, so that a temporary file left behind shows up.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TTemporaryFolder temporaryFolder_{TTemporaryFolder::TEnter::No};
    const std::filesystem::path folder_ = temporaryFolder_.Path();
};

// A save of `bytes` at `path`: "written", or the reason it failed (its errno value in
// `error`).
inline std::string WriteAll(const std::string& path, const std::string& bytes, TWriteMode mode, int* error = nullptr) {
    TFileWriter writer;
    writer.Open(path, mode);
    writer.WriteBytes(bytes.data(), bytes.size());
    const TWriteResult result = writer.Close();
    if (error) *error = result.error;
    return result ? "written" : std::strerror(result.error);
}
