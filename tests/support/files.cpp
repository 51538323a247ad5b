/*
 * Gives tests temporary directories, whole-file reading and writing, and a capture of standard
 * error that works by pointing its descriptor at a file.
 */
#include "support/files.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "pipeline/core/log.h"

namespace ombrix::test {

TempDir::TempDir() {
    std::string name = std::filesystem::temp_directory_path() / "ombrix-XXXXXX";
    // mkdtemp replaces the X's in place, so the name is final only after this call.
    if (!mkdtemp(name.data())) throw std::runtime_error("cannot make " + name);
    directory = name;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
}

std::string readText(const std::string& path) {
    std::ostringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return std::move(text).str();
}

Bytes readBytes(const std::string& path) {
    const std::string text = readText(path);
    return {text.begin(), text.end()};
}

void writeFile(const std::string& path, std::string_view text) {
    std::ofstream file(path, std::ios::binary);
    // The flush is part of the check, so a write that fails late, as on a full disk, is noticed
    // too.
    if (!(file << text << std::flush)) throw std::runtime_error("cannot write " + path);
}

void writeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    writeFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

CapturedLog::CapturedLog() : original(dup(STDERR_FILENO)) {
    flushLog();
    dup2(platform::createNewFile(directory / "log").get(), STDERR_FILENO);
}

CapturedLog::~CapturedLog() {
    // Standard error must be restored first, or the text would go back into the captured file. The
    // directory is removed only after this body.
    dup2(original.get(), STDERR_FILENO);
    std::fputs(text().c_str(), stderr);
}

int countOf(std::string_view text, std::string_view part) {
    int count = 0;
    // Matches do not overlap: "aa" stands once in "aaa". The part needs at least one character, as
    // its length moves the search on.
    for (auto at = text.find(part); at != text.npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

}  // namespace ombrix::test
