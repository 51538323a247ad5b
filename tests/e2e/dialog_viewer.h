#pragma once

#include "e2e/viewer.h"
#include "support/network.h"

namespace ombrix::test {

inline const std::string kRecordingQuestion = "Recording in progress";

/// A viewer who also works the dialogs and the tray. Windows are named by their whole titles.
class DialogTest : public ViewerTest {
protected:
    /// The toolkit must have had nothing to complain of.
    void TearDown() override;

    /// Plays the red test card from a file, or from the network with a cyan one as channel 2.
    void watchFile(const Arguments& arguments = {});
    void watchLive(const Arguments& arguments = {});

    testing::AssertionResult opens(const std::string& title) const;
    testing::AssertionResult closes(const std::string& title) const;
    bool isOpen(const std::string& title) const { return !dialog(title).empty(); }
    std::string dialog(const std::string& title) const;

    /// Stacked above the video window, whatever else has the focus.
    testing::AssertionResult isAbovePlayer(const std::string& title) const;

    /// Above the video window and with the focus: what the viewer sees and types into.
    testing::AssertionResult isInFront(const std::string& title) const;

    /// To whatever has the focus, as a viewer types who cannot choose where.
    void pressAnywhere(const std::string& keys) const { desktop.run("xdotool key " + keys); }

    /// Where a shown window is. A single look can miss it while any other window is going.
    std::optional<Rect> areaOf(const std::string& title) const;

    // These wait for the window, and give it the focus.
    void pressIn(const std::string& title, const std::string& keys) const;
    void typeIn(const std::string& title, const std::string& text) const;
    void clickIn(const std::string& title, int x, int y, int clicks = 1) const;

    /// Names a file to a selector and accepts it.
    void choosePath(const std::string& title, const std::string& path) const;

    void startTray();

    /// Where the menu is, after a right click on the icon.
    Rect openTrayMenu() const;

    /// Opens the menu and presses keys until it closes.
    void chooseInTray(const std::string& keys) const;

    /// Ends the player by a signal and returns the configuration file.
    std::string quitAndReadSettings();

private:
    /// The tray icon or the menu, which have no titles of their own.
    std::optional<Rect> trayWindow(bool menu) const;

    /// Gives the window the focus, if it is there.
    bool activate(const std::string& title) const;
    void focus(const std::string& title) const;

    std::optional<Sender> sender;
    std::optional<Process> tray;
};

}  // namespace ombrix::test
