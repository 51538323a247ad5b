#include "platform/module.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <climits>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace ombrix::platform {
namespace {

struct FileId {
    dev_t device = 0;
    ino_t inode = 0;

    bool operator==(const FileId&) const = default;
};

std::optional<FileId> fileAt(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return std::nullopt;
    return FileId{status.st_dev, status.st_ino};
}

/// The path of the file from the working directory, or from the root, with `extra` more "./".
std::string spelling(const std::filesystem::path& file, int extra) {
    std::string name = file.is_absolute() ? "/" : "./";
    for (int added = 0; added < extra; ++added) name += "./";
    return name + file.relative_path().string();
}

/// The loader hands back a module that is still loaded under the name it is asked for, whatever
/// file the name points at by now, and a module with a unique symbol stays loaded for good. So a
/// name stays with the file that was loaded under it, and a file that has come to its place since
/// is loaded under another spelling of its path.
class LoadedNames {
public:
    void* load(const std::filesystem::path& file) {
        const std::lock_guard lock(mutex);
        const auto wanted = fileAt(spelling(file, 0));
        if (!wanted) return nullptr;
        for (int extra = 0;; ++extra) {
            const std::string name = spelling(file, extra);
            if (name.size() >= PATH_MAX) return nullptr;
            const auto loaded = files.find(name);
            if (loaded != files.end() && loaded->second != *wanted) continue;
            void* const handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (handle) files.insert_or_assign(name, *wanted);
            return handle;
        }
    }

private:
    std::mutex mutex;
    std::map<std::string, FileId> files;  // by the name that was asked for
};

LoadedNames& loadedNames() {
    static LoadedNames names;
    return names;
}

}  // namespace

Module::Module(const std::filesystem::path& file) : handle(loadedNames().load(file)) {}

void Module::Unload::operator()(void* handle) const {
    dlclose(handle);
}

void* Module::symbol(const char* name) const {
    return handle ? dlsym(handle.get(), name) : nullptr;
}

std::filesystem::path besideExecutable(const std::filesystem::path& name) {
    const std::filesystem::path link = "/proc/self/exe";
    std::error_code error;
    const auto executable = std::filesystem::read_symlink(link, error);
    // An unreadable link must not turn into a path in the working directory.
    return (error ? link : executable).parent_path() / name;
}

}  // namespace ombrix::platform
