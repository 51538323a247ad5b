/*
 * Shows the channel table as a sortable list and passes the viewer's choice to the main loop. The
 * constructor builds the controls and then fills them once from the table. Each row carries its
 * channel number as item data, and sorting, choosing and selecting go by that number, because a
 * row's position changes with the sort order.
 */
#include "gui/channel_list_dialog.h"

#include <strings.h>
#include <wx/sizer.h>

namespace ombrix {

Channel_List::Channel_List(Player& player)
    : Dialog("Channel List", wxRESIZE_BORDER), player(player) {
    CreateControls();
    fill();
}

void Channel_List::CreateControls() {
    list = new wxListView(this, 1001, wxDefaultPosition, wxDefaultSize,
                          wxLC_REPORT | wxLC_SINGLE_SEL | wxSUNKEN_BORDER, wxDefaultValidator,
                          "ID_WXLISTCTRL");
    list->AppendColumn("No.", wxLIST_FORMAT_CENTRE);
    list->AppendColumn("Channel", wxLIST_FORMAT_LEFT);
    list->Bind(wxEVT_LIST_ITEM_ACTIVATED, &Channel_List::OnItemActivated, this);
    list->Bind(wxEVT_LIST_COL_CLICK, &Channel_List::OnColumnClick, this);
    hideOnKey('L');

    SetSizer(new wxBoxSizer(wxVERTICAL));
    GetSizer()->Add(list, wxSizerFlags(1).Expand());
    SetClientSize(280, 384);
    Layout();
    Centre();
}

void Channel_List::fill() {
    for (int number = 1; number <= player.channelTable.count(); ++number) {
        const long row = list->InsertItem(number - 1, std::to_string(number));
        list->SetItem(row, kNameColumn, toWx(nameOf(number)));
        list->SetItemData(row, number);
    }
    fitColumn(*list, kNumberColumn, 35);
    fitColumn(*list, kNameColumn);
}

const std::string& Channel_List::nameOf(wxIntPtr number) const {
    // Channel numbers start at 1 and entries at 0, so channel 5 is entry 4.
    return player.channelTable.entries[number - 1].shownName();
}

int Channel_List::CompareItems(wxIntPtr first, wxIntPtr second, wxIntPtr dialog) {
    const auto& self = *reinterpret_cast<const Channel_List*>(dialog);
    // Names compare without regard to case. Descending order negates the result.
    const int order = self.sortColumn == kNumberColumn
                          ? static_cast<int>(first - second)
                          : strcasecmp(self.nameOf(first).c_str(), self.nameOf(second).c_str());
    return self.ascending ? order : -order;
}

void Channel_List::OnColumnClick(wxListEvent& event) {
    if (event.GetColumn() < 0) return;  // beside the last heading
    // A second click on the same heading reverses the order, and another heading starts ascending.
    // The list begins ascending by number, so a first click on "No." makes it descending.
    ascending = event.GetColumn() != sortColumn || !ascending;
    sortColumn = event.GetColumn();
    list->SortItems(CompareItems, reinterpret_cast<wxIntPtr>(this));
}

void Channel_List::OnItemActivated(wxListEvent& event) {
    player.requestedChannel = static_cast<int>(list->GetItemData(event.GetIndex()));
    // Posted because the window is the main thread's to handle. The capture refers to the player
    // itself and not to this dialog.
    player.tasks.post([&player = player] { platform::bringToForeground(player.videoWindow); });
}

void Channel_List::SelectChannel(int number) {
    // Searches the item data from the first row on, so the result holds in any sort order.
    const long row = list->FindItem(-1, static_cast<wxUIntPtr>(number));
    if (row == wxNOT_FOUND) return;
    list->Select(row);
    list->Focus(row);  // which scrolls it into view
}

}  // namespace ombrix
