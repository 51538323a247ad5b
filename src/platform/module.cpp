#include "platform/module.h"

#include <dlfcn.h>

namespace ombrix::platform {

Module::Module(const std::filesystem::path& file)
    : handle(dlopen(("." / file).c_str(), RTLD_NOW | RTLD_LOCAL)) {}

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
