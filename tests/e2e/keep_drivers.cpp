#include <dlfcn.h>
#include <link.h>

#include <string_view>

/// For builds that look for leaks: an OpenGL driver stays loaded. What its static variables point
/// to would otherwise count as lost, in a module without a name that no suppression can match.
extern "C" int dlclose(void* handle) noexcept {
    const link_map* module = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &module) == 0 &&
        std::string_view(module->l_name).ends_with("_dri.so")) {
        return 0;
    }
    return reinterpret_cast<int (*)(void*)>(dlsym(RTLD_NEXT, "dlclose"))(handle);
}
