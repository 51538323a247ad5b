#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace ombrix::test {

using Bytes = std::vector<std::uint8_t>;

/// A new directory that is removed with everything in it.
class TempDir {
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    ~TempDir();

    const std::filesystem::path& path() const { return directory; }
    std::string operator/(std::string_view name) const { return directory / name; }

private:
    std::filesystem::path directory;
};

/// A missing file reads as empty.
std::string readText(const std::string& path);
Bytes readBytes(const std::string& path);

void writeFile(const std::string& path, std::string_view text);
void writeFile(const std::string& path, std::span<const std::uint8_t> bytes);

/// Collects what this process writes to standard error, and passes it on when it ends. The log
/// takes every line from its start as new, whatever came before.
class CapturedLog {
public:
    CapturedLog();
    ~CapturedLog();

    std::string text() const { return readText(directory / "log"); }

private:
    TempDir directory;
    platform::Descriptor original;
};

/// How often `part` stands in `text`.
int countOf(std::string_view text, std::string_view part);

}  // namespace ombrix::test
