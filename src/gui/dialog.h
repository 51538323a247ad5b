#pragma once

#include <wx/dialog.h>
#include <wx/listctrl.h>

#include <string_view>

namespace ombrix {

/// The space around and between controls.
inline constexpr int kGapPixels = 8;

/// Takes bytes in any encoding.
wxString toWx(std::string_view text);

/// What the three dialogs share: the frame, the icon, and that closing only hides them.
class Dialog : public wxDialog {
protected:
    explicit Dialog(const wxString& title, long extraStyle = 0);

    /// Escape and the key of that capital letter hide the dialog, whichever control has the focus.
    void hideOnKey(char letter);

private:
    void OnClose(wxCloseEvent&) { Hide(); }
    void OnKeyDown(wxKeyEvent& event);

    int hidingKey = 0;
};

/// Makes a column wide enough for its heading and its texts.
void fitColumn(wxListView& list, int column, int minimumPixels = 0);

}  // namespace ombrix
