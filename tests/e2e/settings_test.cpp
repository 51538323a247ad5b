/*
 * Works the settings dialog with keys and clicks, then checks the running player and the file it
 * leaves behind. The helpers depend on where the focus is: turnTo puts it on a page's first
 * control, and fill moves on from there. A button's helper waits until the dialog has closed, so
 * that the next key goes to the player.
 */
#include "e2e/dialog_viewer.h"

namespace ombrix::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

const std::string kSettings = "Settings";

class Settings : public DialogTest {
protected:
    // The values index kTabCentres in turnTo, so both have to keep the order of the tabs.
    enum Page { kGeneral, kNetwork, kOutput, kPostprocessing };

    /// Leaves the focus on the page's first control.
    void turnTo(Page page) const {
        constexpr int kTabCentres[] = {47, 132, 214, 316};
        clickIn(kSettings, kTabCentres[page], 18, 2);  // the second keeps the focus on the tab
        pressIn(kSettings, "Tab");
    }

    /// Replaces the texts of the next controls in the tab order, where a choice has two stops.
    void fill(const std::vector<std::string>& texts) const {
        for (const std::string& text : texts) {
            // Tab comes before the text, so the focus has to be one stop ahead of the first field
            // to fill. Selecting everything makes the typing replace the old value.
            pressIn(kSettings, "Tab ctrl+a");
            typeIn(kSettings, text);
        }
    }

    void clickOk() const { clickButton(-45); }
    void clickCancel() const { clickButton(45); }

private:
    // Measured from the dialog's centre and bottom edge, so the buttons are found at any dialog
    // size.
    void clickButton(int fromCentre) const {
        const std::optional<Rect> area = areaOf(kSettings);
        ASSERT_TRUE(area);
        clickIn(kSettings, area->width / 2 + fromCentre, area->height - 24);
        ASSERT_TRUE(closes(kSettings));
    }
};

TEST_F(Settings, OkStoresEveryPage) {
    watchFile();
    press("c");
    pressIn(kSettings, "alt+r");
    fill({"7", "90", "other list.m3u"});
    pressIn(kSettings, "Tab");
    // A thousand times 4294968 passes 2^32 by 704, so a product that wrapped would be stored as
    // 704; the file must hold the largest int instead. The -1 must stay -1 and not be multiplied.
    fill({"4294968", "-1"});
    turnTo(kNetwork);
    pressIn(kSettings, "ctrl+a minus 2 5");
    fill({"127.0.0.1"});
    turnTo(kOutput);
    // Three boxes are ticked and the fourth stop, which turns on output to a file, is passed over.
    // Three steps down from overlay lead to opengl_nopbo, and End takes the last deinterlacer.
    pressIn(kSettings, "space Tab space Tab space Tab Tab Down Down Down Tab Tab Tab End");
    fill({"tapes"});
    turnTo(kPostprocessing);
    pressIn(kSettings, "space");
    fill({"lb"});
    clickOk();
    EXPECT_TRUE(captionHas("Dezidav"));
    EXPECT_EQ(quitAndReadSettings(),
              "# Ombrix configuration file\n"
              "\n[general]\nrememberchannel=1\nchannel=1\ntimer=0\ndelay=-25\n"
              "channellist='other list.m3u'\nchannelsurfingdelay=2147483647\n"
              "hidemouseinfullscreendelay=-1\n"
              "\n[network]\ninterface=127.0.0.1\n"
              "\n[output]\nfullscreen=1\nsilent=1\nwinfast=1\nrecordingdir='tapes'\n"
              "mode=opengl_nopbo\ndeinterlace=blend\nppenabled=1\nppmode='lb'\n\n");
}

TEST_F(Settings, CancelStoresNothingAndAnUntouchedFieldKeepsItsValue) {
    writeFile(directory / "ombrix.ini",
              "[general]\nchannel=2\ndelay=650\nhidemouseinfullscreendelay=0\n"
              "[output]\nmode=gdi\ndeinterlace=mean\nrecordingdir=caf\xE9\n");
    // A run that ends at once comes first, so that before holds the file as the player leaves it.
    launch({"--help"});
    ASSERT_EQ(player->waitForExit(), 0);
    const std::string before = readText(directory / "ombrix.ini");

    watchFile();
    press("c");
    pressIn(kSettings, "alt+r");
    fill({"1", "5", "other.txt"});
    clickCancel();
    // The second visit ends with OK but touches nothing. Values like 650 or the byte E9, which
    // isn't valid UTF-8 here, must come through the dialog unchanged.
    press("c");
    ASSERT_TRUE(opens(kSettings));
    clickOk();
    EXPECT_EQ(quitAndReadSettings(), before);
}

TEST_F(Settings, OutputToFileStartsMovesAndStopsTheRecording) {
    watchLive();
    const auto grows = [&](const std::string& name) {
        return eventually([&] { return readBytes(directory / name).size() > 20000; });
    };
    const auto edit = [&](const std::string& keys) {
        press("c");
        turnTo(kOutput);
        pressIn(kSettings, keys);
    };
    // The fourth stop turns the output to a file on, the fifth is its name, and the sixth opens
    // the chooser.
    edit("Tab Tab Tab space Tab Tab space");
    choosePath("Choose output file", directory / "first.ts");
    clickOk();
    EXPECT_TRUE(captionHas(" [Recording]"));
    EXPECT_TRUE(grows("first.ts"));

    edit("Tab");  // nothing changed, so the file is not begun again
    clickOk();
    // Stops at the fourth control, because fill presses Tab itself to reach the name.
    edit("Tab Tab Tab");
    fill({"second.ts"});
    clickOk();
    EXPECT_TRUE(grows("second.ts"));

    edit("Tab Tab Tab space");
    clickOk();
    EXPECT_TRUE(captionLacks("Recording"));
    // The source starts for plain play, for first.ts, for second.ts and for plain play again, and
    // each later start ends the one before.
    EXPECT_TRUE(logged("udpSource: (ThreadID", 7));  // four starts and three ends
    EXPECT_THAT(recordings(), ElementsAre("first.ts", "second.ts"));
}

TEST_F(Settings, SilentDuringPlayDoesNotFreezeThePicture) {
    watchFile();
    press("c");
    turnTo(kOutput);
    // Ticks the second box, silent, then goes six stops on to the deinterlacer. The caption's
    // Blend shows that OK was applied before the picture is tested.
    pressIn(kSettings, "Tab space Tab Tab Tab Tab Tab Tab End");
    clickOk();
    ASSERT_TRUE(captionHas("Blend"));
    press("a");
    EXPECT_TRUE(windowSizeIs(1024, 576));
    EXPECT_TRUE(pictureMoves());
    EXPECT_THAT(quitAndReadSettings(), HasSubstr("silent=1"));
}

}  // namespace
}  // namespace ombrix::test
