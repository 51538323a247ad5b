/*
 * Builds the program's two icons from pictures held in the source as XPM, so no image file has to
 * be found at run time. Each picture is an array of strings: a header with width, height, number
 * of colours and characters per pixel, then a line for each colour, then a string for each row of
 * pixels. The two functions hand their array to the wxIcon constructor that parses this format.
 * They share no state, and the caller gets the icon by value.
 */
#include "gui/icons.h"

namespace ombrix {
namespace {

// A television set at dusk, in XPM.
// clang-format off
constexpr const char* kSmallPicture[] = {
    "16 16 8 1",
    ". c None",
    "a c #8A93A6",
    "k c #23283A",
    "w c #FFFFFF",
    "1 c #5B3FA8",
    "2 c #A8459B",
    "3 c #E8636F",
    "4 c #F9A65A",
    "....a......a....",
    ".....a....a.....",
    "......a..a......",
    ".kkkkkkkkkkkkkk.",
    "kkkkkkkkkkkkkkkk",
    "kk111111111111kk",
    "kk1111ww111111kk",
    "kk2222wwww2222kk",
    "kk2222wwwww222kk",
    "kk3333wwww3333kk",
    "kk3333ww333333kk",
    "kk444444444444kk",
    "kkkkkkkkkkkkkkkk",
    ".kkkkkkkkkkkkkk.",
    "...aa......aa...",
    "................",
};

// A drawing of its own, not the small one enlarged, but with the same eight colours under the same
// characters. Its header promises 64 columns and 64 rows in 8 colours at one character a pixel,
// which makes 1 + 8 + 64 = 73 strings. The parser goes by that header and not by the length of the
// array, so adding or removing a row means changing the header too. A row must keep exactly 64
// characters, and each character in it needs a colour line above; the dot is the transparent one.
constexpr const char* kLargePicture[] = {
    "64 64 8 1",
    ". c None",
    "a c #8A93A6",
    "k c #23283A",
    "w c #FFFFFF",
    "1 c #5B3FA8",
    "2 c #A8459B",
    "3 c #E8636F",
    "4 c #F9A65A",
    "....................aa....................aa....................",
    "...................aaaa..................aaaa...................",
    "..................aaaaaa................aaaaaa..................",
    "..................aaaaaa................aaaaaa..................",
    "...................aaaaa................aaaaa...................",
    "....................aaaaa..............aaaaa....................",
    ".......................aaa............aaa.......................",
    "........................aaa..........aaa........................",
    ".........................aaa........aaa.........................",
    "..........................aaa......aaa..........................",
    "...........................aaa....aaa...........................",
    "............................aaa..aaa............................",
    ".............................aaaaaa.............................",
    "..............................aaaa..............................",
    ".....kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk.....",
    "....kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk....",
    "...kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk...",
    "..kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk..",
    ".kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk.",
    ".kkkkkkk111111111111111111111111111111111111111111111111kkkkkkk.",
    ".kkkkkk11111111111111111111111111111111111111111111111111kkkkkk.",
    ".kkkkk1111111111111111111111111111111111111111111111111111kkkkk.",
    ".kkkkk1111111111111111111111111111111111111111111111111111kkkkk.",
    ".kkkkk1111111111111111111111111111111111111111111111111111kkkkk.",
    ".kkkkk1111111111111111111111111111111111111111111111111111kkkkk.",
    ".kkkkk1111111111111111111w11111111111111111111111111111111kkkkk.",
    ".kkkkk1111111111111111111www111111111111111111111111111111kkkkk.",
    ".kkkkk2222222222222222222wwww22222222222222222222222222222kkkkk.",
    ".kkkkk2222222222222222222wwwwww222222222222222222222222222kkkkk.",
    ".kkkkk2222222222222222222wwwwwwww2222222222222222222222222kkkkk.",
    ".kkkkk2222222222222222222wwwwwwwwww22222222222222222222222kkkkk.",
    ".kkkkk2222222222222222222wwwwwwwwwww2222222222222222222222kkkkk.",
    ".kkkkk2222222222222222222wwwwwwwwwwwww22222222222222222222kkkkk.",
    ".kkkkk2222222222222222222wwwwwwwwwwwwwww222222222222222222kkkkk.",
    ".kkkkk2222222222222222222wwwwwwwwwwwwwwww22222222222222222kkkkk.",
    ".kkkkk2222222222222222222wwwwwwwwwwwwwwwwww222222222222222kkkkk.",
    ".kkkkk3333333333333333333wwwwwwwwwwwwwwwwww333333333333333kkkkk.",
    ".kkkkk3333333333333333333wwwwwwwwwwwwwwww33333333333333333kkkkk.",
    ".kkkkk3333333333333333333wwwwwwwwwwwwwww333333333333333333kkkkk.",
    ".kkkkk3333333333333333333wwwwwwwwwwwww33333333333333333333kkkkk.",
    ".kkkkk3333333333333333333wwwwwwwwwww3333333333333333333333kkkkk.",
    ".kkkkk3333333333333333333wwwwwwwwww33333333333333333333333kkkkk.",
    ".kkkkk3333333333333333333wwwwwwww3333333333333333333333333kkkkk.",
    ".kkkkk3333333333333333333wwwwww333333333333333333333333333kkkkk.",
    ".kkkkk4444444444444444444wwww44444444444444444444444444444kkkkk.",
    ".kkkkk4444444444444444444www444444444444444444444444444444kkkkk.",
    ".kkkkk4444444444444444444w44444444444444444444444444444444kkkkk.",
    ".kkkkk4444444444444444444444444444444444444444444444444444kkkkk.",
    ".kkkkk4444444444444444444444444444444444444444444444444444kkkkk.",
    ".kkkkk4444444444444444444444444444444444444444444444444444kkkkk.",
    ".kkkkk4444444444444444444444444444444444444444444444444444kkkkk.",
    ".kkkkkk44444444444444444444444444444444444444444444444444kkkkkk.",
    ".kkkkkkk444444444444444444444444444444444444444444444444kkkkkkk.",
    ".kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk.",
    "..kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk..",
    "...kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk...",
    "....kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk....",
    ".....kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk.....",
    "...........aaaaaaaaaa......................aaaaaaaaaa...........",
    "...........aaaaaaaaaa......................aaaaaaaaaa...........",
    "...........aaaaaaaaaa......................aaaaaaaaaa...........",
    "............aaaaaaaa........................aaaaaaaa............",
    "................................................................",
    "................................................................",
};
// clang-format on

}  // namespace

// No length is passed along, because the picture's first string gives it: "16 16 8 1" means 1 + 8
// + 16 = 25 strings to read. The array is constant and lasts as long as the program, so this can
// be called again at will, and each call parses the picture anew.
wxIcon applicationIcon() {
    return wxIcon(kSmallPicture);
}

// Works like applicationIcon(), on the larger array. IPTV_App::showAbout() asks for it each time
// it makes the box, so the picture is parsed then and not when the program starts.
wxIcon aboutIcon() {
    return wxIcon(kLargePicture);
}

}  // namespace ombrix
