/*
 * Wraps file descriptors and replaces files without exposing a half-written one. replaceFile
 * checks the old file, writes a draft beside it through createNewFile and writeAll, and renames
 * the draft into place as the last step. Errors travel in errno, so it has to be read before
 * another system call can overwrite it.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>
#include <utility>

namespace ombrix::platform {
namespace {

namespace fs = std::filesystem;

std::error_code lastError() {
    return {errno, std::generic_category()};
}

/// Where a chain of symbolic links ends, whether or not a file is there yet.
fs::path followLinks(fs::path path) {
    // The bound ends a cycle of links.
    constexpr int kMaxLinks = 40;
    for (int links = 0; links < kMaxLinks; ++links) {
        std::error_code noLink;
        const fs::path target = fs::read_symlink(path, noLink);
        if (noLink) break;
        // A relative target counts from the link's own directory, so /a/b pointing to c gives
        // /a/c; an absolute one replaces the whole path.
        path = path.parent_path() / target;
    }
    return path;
}

/// Not every user may give a file away, and not every file system has owners and permissions.
void tryToCopyAccessRights(const struct stat& from, const Descriptor& to) {
    [[maybe_unused]] const int ignored = ::fchown(to.get(), from.st_uid, from.st_gid);
    ::fchmod(to.get(), from.st_mode & ACCESSPERMS);
}

}  // namespace

Descriptor::Descriptor(Descriptor&& other) noexcept : fd(std::exchange(other.fd, -1)) {}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    // The descriptor held before moves into `other` and is closed when that is destroyed.
    std::swap(fd, other.fd);
    return *this;
}

bool Descriptor::close() {
    // The number is forgotten before the result is known, so a second close cannot hit a
    // descriptor that has since reused it. Closing an empty one succeeds.
    return fd < 0 || ::close(std::exchange(fd, -1)) == 0;
}

Descriptor createNewFile(const std::string& path) {
    return Descriptor(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
}

bool writeAll(const Descriptor& file, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(file.get(), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        // The system may take only part: if 4 of 10 bytes are written, the next round offers the
        // other 6.
        bytes = bytes.subspan(written);
    }
    return true;
}

std::error_code replaceFile(const std::string& path, std::string_view text) {
    struct stat old;
    const bool exists = ::stat(path.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) return lastError();
    if (exists && !S_ISREG(old.st_mode)) return std::make_error_code(std::errc::not_supported);
    // A rename needs permission on the directory, not on the file, so without this check a
    // write-protected file would be replaced.
    if (exists && ::access(path.c_str(), W_OK) != 0) return lastError();

    const fs::path target = followLinks(path);
    // The draft shares the target's directory because a rename cannot cross file systems.
    const fs::path draft =
        target.parent_path() / (".ombrix-" + std::to_string(std::random_device()()));
    Descriptor file = createNewFile(draft);
    if (!file) return lastError();
    if (exists) tryToCopyAccessRights(old, file);

    const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    // The data is forced to disk before the rename, so the name does not come to point at text
    // that a crash could still lose.
    if (writeAll(file, bytes) && ::fsync(file.get()) == 0 && file.close() &&
        ::rename(draft.c_str(), target.c_str()) == 0)
        return {};
    // Saved before unlink can change errno.
    const std::error_code error = lastError();
    ::unlink(draft.c_str());
    return error;
}

}  // namespace ombrix::platform
