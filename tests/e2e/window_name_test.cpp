#include <gmock/gmock.h>

#include "pipeline/core/locked_string.h"
#include "platform/window.h"
#include "support/desktop.h"
#include "support/waiting.h"

namespace ombrix::test {
namespace {

/// SDL's window on a desktop, with nothing drawn in it. The process keeps the C locale, as the
/// player does until the toolkit starts.
class WindowName : public testing::Test {
protected:
    WindowName() {
        setenv("DISPLAY", desktop.environment().at("DISPLAY").c_str(), 1);
        platform::prepareVideoDriver();
        SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE);
    }
    ~WindowName() override { SDL_Quit(); }

    /// What xprop shows of the window's name properties, once they are `text`.
    testing::AssertionResult namedAs(const std::string& text) const {
        const std::string expected =
            formatText("WM_NAME = \"%s\"\n_NET_WM_NAME = \"%s\"\n", text.c_str(), text.c_str());
        std::string seen;
        const bool named = eventually([&] {
            seen = desktop.run(formatText("xprop -notype -id %lu WM_NAME _NET_WM_NAME",
                                          platform::currentWindow()));
            return seen == expected;
        });
        return named ? testing::AssertionSuccess() : testing::AssertionFailure() << seen;
    }

    Desktop desktop;
};

TEST_F(WindowName, IsEveryCaptionAsItStands) {
    ASSERT_TRUE(SDL_SetVideoMode(320, 200, 0, 0)) << SDL_GetError();
    platform::setCaption("Ombrix");
    ASSERT_TRUE(namedAs("Ombrix"));
    for (const char* caption : {"Channel 2: a \u2013 b",
                                "Channel 3: \u00d1and\u00fa \u2013 "
                                "\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac, Volume 95%",
                                "Channel 4: Caf\u00e9", "\U0001F4FA"}) {
        platform::setCaption(caption);
        EXPECT_TRUE(namedAs(caption));
    }
    // A window that SDL makes anew is named again by the next caption.
    ASSERT_TRUE(SDL_SetVideoMode(640, 400, 0, SDL_RESIZABLE)) << SDL_GetError();
    platform::setCaption("a \u2013 b");
    EXPECT_TRUE(namedAs("a \u2013 b"));
}

}  // namespace
}  // namespace ombrix::test
