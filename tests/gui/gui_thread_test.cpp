#include "gui/gui_thread.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/files.h"

namespace ombrix::test {
namespace {

// A selector that finds no bus to store its preferences on warns about each of them.
TEST(GuiThread, GivesTheSelectorsAPlaceForTheirPreferencesWhenThereIsNoBus) {
    struct Case {
        const char* address;  // none: unset
        bool runtimeDirectoryHasBus;
        bool usesMemory;
    };
    constexpr Case kCases[] = {
        {nullptr, true, false},
        {nullptr, false, true},
        {"unix:path=/run/user/1000/bus", false, false},
        {"", true, true},  // set to nothing, it is all that is looked at
    };
    const TempDir runtime;
    for (const auto& [address, runtimeDirectoryHasBus, usesMemory] : kCases) {
        std::filesystem::remove(runtime / "bus");
        if (runtimeDirectoryHasBus) writeFile(runtime / "bus", "");
        setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        address ? setenv("DBUS_SESSION_BUS_ADDRESS", address, 1)
                : unsetenv("DBUS_SESSION_BUS_ADDRESS");
        unsetenv("GSETTINGS_BACKEND");
        const GuiThread thread;
        const char* backend = std::getenv("GSETTINGS_BACKEND");
        EXPECT_EQ(backend && backend == std::string("memory"), usesMemory)
            << (address ? address : "unset") << ", bus file " << runtimeDirectoryHasBus;
    }
}

}  // namespace
}  // namespace ombrix::test
