#pragma once

#include "app/player.h"
#include "gui/dialog.h"

namespace ombrix {

/// The channels by number and name, to sort and to choose from.
class Channel_List : public Dialog {
public:
    /// The channel table must have been read.
    explicit Channel_List(Player& player);

    /// A number that is not listed changes nothing.
    void SelectChannel(int number);

private:
    enum Column { kNumberColumn, kNameColumn };

    void CreateControls();
    void fill();
    const std::string& nameOf(wxIntPtr number) const;
    static int wxCALLBACK CompareItems(wxIntPtr first, wxIntPtr second, wxIntPtr dialog);

    void OnColumnClick(wxListEvent& event);
    void OnItemActivated(wxListEvent& event);

    Player& player;
    bool ascending = true;
    int sortColumn = kNumberColumn;
    wxListView* list = nullptr;  // an item's data is its channel's number
};

}  // namespace ombrix
