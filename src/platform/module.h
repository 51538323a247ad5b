#pragma once

#include <filesystem>
#include <memory>

namespace ombrix::platform {

/// A shared object loaded at run time; it is unloaded with this object.
class Module {
public:
    Module() = default;

    /// Loads exactly this file. No search path is consulted: a relative path, even a bare file
    /// name, is taken from the working directory. A module loaded before from the same path is
    /// used again only if the path still names the same file.
    explicit Module(const std::filesystem::path& file);

    explicit operator bool() const { return handle != nullptr; }

    /// The exported function of that name, or null.
    template <typename Function>
    Function* function(const char* name) const {
        return reinterpret_cast<Function*>(symbol(name));
    }

    /// Leaves the module loaded for the rest of the process.
    void keepLoaded() { static_cast<void>(handle.release()); }

private:
    struct Unload {
        void operator()(void* handle) const;
    };

    void* symbol(const char* name) const;

    std::unique_ptr<void, Unload> handle;
};

/// The path of a file in the directory that holds the running executable.
std::filesystem::path besideExecutable(const std::filesystem::path& name);

}  // namespace ombrix::platform
