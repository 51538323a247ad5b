#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace ombrix::platform {

/// Owns one of the system's descriptors.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd(fd) {}
    Descriptor(Descriptor&& other) noexcept;
    Descriptor& operator=(Descriptor&& other) noexcept;
    ~Descriptor() { close(); }

    explicit operator bool() const { return fd >= 0; }
    int get() const { return fd; }

    /// False when the system reports that written data did not reach the file.
    bool close();

private:
    int fd;
};

/// The longest name of a file in a directory, in bytes.
inline constexpr std::size_t kMaxFileNameBytes = 255;

/// Creates a file for writing. When it fails errno says why: EEXIST if the name is taken.
Descriptor createNewFile(const std::string& path);

/// Hands all the bytes to the system, so that they outlive the process.
bool writeAll(const Descriptor& file, std::span<const std::uint8_t> bytes);

/// Creates or replaces a regular file so that, whatever happens, it holds either all of the old
/// text or all of the new. A symbolic link is followed and stays. The file keeps its permissions,
/// and is left alone if they forbid writing.
std::error_code replaceFile(const std::string& path, std::string_view text);

}  // namespace ombrix::platform
