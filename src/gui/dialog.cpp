/*
 * Gives the dialogs their common frame and key handling, and sizes list columns. Text from outside
 * passes through toWx, which repairs it first, as FromUTF8 gives an empty string for invalid
 * input.
 */
#include "gui/dialog.h"

#include <algorithm>

#include "app/text.h"
#include "gui/icons.h"

namespace ombrix {
namespace {

constexpr int kDialogId = 1;
// Without wxDIALOG_NO_PARENT, wxWidgets may pick a parent window itself when given null.
constexpr long kDialogStyle =
    wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxDIALOG_NO_PARENT;

}  // namespace

wxString toWx(std::string_view text) {
    return wxString::FromUTF8(toValidUtf8(text));
}

Dialog::Dialog(const wxString& title, long extraStyle)
    : wxDialog(nullptr, kDialogId, title, wxDefaultPosition, wxDefaultSize,
               kDialogStyle | extraStyle, "dialog") {
    SetIcon(applicationIcon());
    Bind(wxEVT_CLOSE_WINDOW, &Dialog::OnClose, this);
}

void Dialog::hideOnKey(char letter) {
    hidingKey = letter;
    Bind(wxEVT_CHAR_HOOK, &Dialog::OnKeyDown, this);
}

void Dialog::OnKeyDown(wxKeyEvent& event) {
    if (event.GetKeyCode() == hidingKey || event.GetKeyCode() == WXK_ESCAPE) {
        Hide();
    } else {
        // An unskipped key event stops here, and the focused control would not get its keys.
        event.Skip();
    }
}

void fitColumn(wxListView& list, int column, int minimumPixels) {
    wxListItem heading;
    heading.SetMask(wxLIST_MASK_TEXT);
    list.GetColumn(column, heading);
    const int headingPixels = list.GetTextExtent(heading.GetText()).x + 2 * kGapPixels;
    // Fits the column to its items, and the width is then read back. Items of 120 pixels, a
    // heading of 40 + 16 and a minimum of 35 give 120.
    list.SetColumnWidth(column, wxLIST_AUTOSIZE);
    list.SetColumnWidth(column,
                        std::max({list.GetColumnWidth(column), headingPixels, minimumPixels}));
}

}  // namespace ombrix
