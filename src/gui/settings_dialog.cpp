/*
 * Builds the settings dialog from constant tables and moves values between its controls and the
 * player's options. The tables give each page its controls, and CreateControls() turns them into
 * widgets that are found again by id. LoadValues() has to run before each showing, since it fills
 * the controls and keeps in shown what the timer and recording looked like. OK writes the plain
 * options at once, then posts a task that compares the choice with shown and applies the rest;
 * Cancel only hides the dialog.
 */
#include "gui/settings_dialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/gbsizer.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <climits>
#include <span>

namespace ombrix {
namespace {

// The ids tie together the tables, the handlers and control<>(), which casts whatever FindWindow()
// returns without a check. So an id must belong to one control, of the kind the caller names. The
// bare numbers in the tables come from the same range and must stay distinct from these.
enum ControlId {
    kNotebook = 1007,
    kOk = 1008,
    kRememberChannel = 1012,
    kStartChannel = 1017,
    kTimer = 1018,
    kDelay = 1019,
    kChannelList = 1021,
    kBrowseChannelList = 1022,
    kInterface = 1024,
    kFullscreen = 1025,
    kSilent = 1026,
    kWinfast = 1027,
    kRecord = 1028,
    kFile = 1030,
    kBrowseOutputFile = 1031,
    kMode = 1033,
    kDeinterlace = 1035,
    kCancel = 1036,
    kPpModeLabel = 1038,
    kPpMode = 1039,
    kPpEnable = 1040,
    kRecordingDir = 1042,
    kBrowseRecordingDir = 1043,
    kSurfingDelay = 1045,
    kHideMouseDelay = 1047,
};

// The kind fixes the widget's class and so the type to ask control<>() for: wxCheckBox for Check,
// wxTextCtrl for Field, wxSpinCtrl for Number, wxComboBox for Choice.
enum class Kind { Label, Check, Field, Number, Choice, Button };
using enum Kind;

/// Its place in a table is its place in the tab order. A button stands beside its row's field.
struct Control {
    Kind kind;
    // The caption of a Label, Check or Button. For a Field or Number it is only the first content,
    // which LoadValues() replaces.
    const char* text;
    const char* name;
    int id;
    // Row in the page's grid, free of the order in the table. The buttons below the pages leave it
    // at 0, as they stand in no grid.
    int row = 0;
};

// Order and rows differ here: both labels come before both number fields, while rows 1 to 4 show
// label, start channel, label, timer.
constexpr Control kGeneralPage[] = {
    {Check, "&Remember channel", "RememberChannel", kRememberChannel, 0},
    {Label, "Start channel:", "WxStaticText1", 1013, 1},
    {Label, "Timer (quit after <n> min):", "WxStaticText2", 1015, 3},
    {Number, "0", "wxSpinCtrl", kStartChannel, 2},
    {Number, "0", "wxSpinCtrl", kTimer, 4},
    {Label, "Channel list:", "WxStaticText4", 1020, 5},
    {Field, "ChannelList", "ChannelList", kChannelList, 6},
    {Button, "&Browse", "BrowseChannelList", kBrowseChannelList, 6},
    {Label, "Channel surfing delay", "wxStaticText10", 1044, 7},
    {Number, "0", "wxSpinCtrl", kSurfingDelay, 8},
    {Label, "Hide mouse in fullscreen after (-1 is never):", "WxStaticText11", 1046, 9},
    {Number, "0", "wxSpinCtrl", kHideMouseDelay, 10},
};

// The delay comes first in the tab order although it stands below the address, in rows 2 and 3.
constexpr Control kNetworkPage[] = {
    {Label, "UDP delay:", "WxStaticText3", 1016, 2},
    {Number, "0", "wxSpinCtrl", kDelay, 3},
    {Label, "Listen on address:", "WxStaticText5", 1023, 0},
    {Field, "Interface", "Interface", kInterface, 1},
};

constexpr Control kOutputPage[] = {
    {Check, "Fullscreen", "Fullscreen", kFullscreen, 0},
    {Check, "Silent", "Silent", kSilent, 1},
    {Check, "Winfast hack", "Winfast", kWinfast, 2},
    {Check, "Output to file:", "Record", kRecord, 3},
    {Field, "File", "File", kFile, 4},
    {Button, "&Browse", "BrowseOutputFile", kBrowseOutputFile, 4},
    {Label, "&Output mode:", "WxStaticText6", 1032, 5},
    {Choice, "Mode", "Mode", kMode, 6},
    {Label, "Deinterlace:", "WxStaticText7", 1034, 7},
    {Choice, "Deinterlace", "Deinterlace", kDeinterlace, 8},
    {Label, "Recording directory:", "WxStaticText9", 1041, 9},
    {Field, "RecordingDir", "RecordingDir", kRecordingDir, 10},
    {Button, "B&rowse", "BrowseRecordingDir", kBrowseRecordingDir, 10},
};

constexpr Control kPostprocessingPage[] = {
    {Check, "Enable &postprocessing", "PPEnable", kPpEnable, 0},
    {Label, "Postprocessing mode:", "WxStaticText8", kPpModeLabel, 1},
    {Field, "PPMode", "PPMOde", kPpMode, 2},
};

struct Page {
    const char* tab;
    int id;
    std::span<const Control> controls;
};

constexpr Page kPages[] = {
    {"&General", 1009, kGeneralPage},
    {"&Network", 1010, kNetworkPage},
    {"&Output", 1011, kOutputPage},
    {"&Postprocessing", 1037, kPostprocessingPage},
};

constexpr Control kButtons[] = {
    {Button, "&OK", "OKButton", kOk},
    {Button, "&Cancel", "CancelButton", kCancel},
};

constexpr const char* kModeNames[] = {"overlay", "GDI", "OpenGL", "OpenGL_NOPBO", "Direct3D"};
// LoadValues() selects by position, so the order must match the numeric values of the option.
// Storing goes by name, so deinterlaceModeByName() must know each of these too.
constexpr const char* kDeinterlaceNames[] = {"weave", "discard", "mean", "blend"};

// Loading and storing both walk this table, so a plain tick box needs only an entry here and one
// on a page. kRecord is left out because a change to it has to start or stop something; it goes
// through LiveSettings.
constexpr std::pair<int, std::atomic<bool> Options::*> kFlagOptions[] = {
    {kRememberChannel, &Options::rememberchannel},
    {kFullscreen, &Options::fullscreen},
    {kSilent, &Options::silent},
    {kWinfast, &Options::winfast},
    {kPpEnable, &Options::ppenabled},
};

// The same for text. kFile is left out for the reason that kRecord is.
constexpr std::pair<int, LockedString Options::*> kTextOptions[] = {
    {kChannelList, &Options::channellist},
    {kInterface, &Options::interface},
    {kRecordingDir, &Options::recordingdir},
    {kPpMode, &Options::ppmode},
};

constexpr int kInputWidthCharacters = 28;
constexpr int kTabMarginPixels = 48;

wxWindow* createControl(wxWindow* parent, const Control& control) {
    // Bound by position, so the names must follow the order of the fields in Control.
    const auto& [kind, text, name, id, row] = control;
    const wxPoint& at = wxDefaultPosition;
    const wxSize& natural = wxDefaultSize;
    // Measured in characters, so that the fields grow with the font: at 8 pixels a character, 28 *
    // 8 = 224 pixels.
    const wxSize input(kInputWidthCharacters * parent->GetCharWidth(), wxDefaultCoord);
    const wxValidator& any = wxDefaultValidator;
    switch (kind) {
    case Label: return new wxStaticText(parent, id, text, at, natural, 0, name);
    case Check: return new wxCheckBox(parent, id, text, at, natural, 0, any, name);
    case Field: return new wxTextCtrl(parent, id, text, at, input, 0, any, name);
    case Number:
        // The range 0 to 100 is provisional; setNumber() sets the real one.
        return new wxSpinCtrl(parent, id, text, at, input, wxSP_ARROW_KEYS, 0, 100, 0, name);
    // Starts without choices. CreateControls() appends them once the pages exist.
    case Choice: return new wxComboBox(parent, id, text, at, input, {}, wxCB_READONLY, any, name);
    case Button: break;
    }
    return new wxButton(parent, id, text, at, natural, 0, any, name);
}

wxPanel* createPage(wxNotebook* notebook, const Page& page) {
    auto* panel = new wxPanel(notebook, page.id, wxDefaultPosition, wxDefaultSize,
                              wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    auto* grid = new wxGridBagSizer(kGapPixels / 2, kGapPixels);
    for (const Control& control : page.controls) {
        // A label or tick box spans both columns. A field takes column 0 and leaves column 1 to a
        // button, so the two can share a row without claiming the same cell.
        const bool takesTheRow = control.kind == Label || control.kind == Check;
        grid->Add(createControl(panel, control), {control.row, control.kind == Button ? 1 : 0},
                  {1, takesTheRow ? 2 : 1}, takesTheRow ? 0 : wxEXPAND);
    }
    // Spare width goes to the fields; the buttons in column 1 keep their size.
    grid->AddGrowableCol(0);
    panel->SetSizer(new wxBoxSizer(wxVERTICAL));
    panel->GetSizer()->Add(grid, wxSizerFlags().Expand().Border(wxALL, kGapPixels));
    return panel;
}

}  // namespace

Settings::Settings(Player& player) : Dialog("Settings"), player(player) {
    CreateControls();
}

void Settings::CreateControls() {
    auto* notebook =
        new wxNotebook(this, kNotebook, wxDefaultPosition, wxDefaultSize, 0, "notebook");
    int tabsPixels = 0;  // the notebook's own idea of its size leaves them out
    for (const Page& page : kPages) {
        notebook->AddPage(createPage(notebook, page), page.tab);
        // With four pages the margins alone add 4 * 48 = 192 pixels to the widths of the captions.
        tabsPixels += GetTextExtent(page.tab).x + kTabMarginPixels;
    }
    notebook->SetMinSize({std::max(tabsPixels, notebook->GetBestSize().x), wxDefaultCoord});
    // Only after the pages are made, since control<>() looks the boxes up by id.
    for (const char* name : kModeNames) control<wxComboBox>(kMode).Append(name);
    for (const char* name : kDeinterlaceNames) control<wxComboBox>(kDeinterlace).Append(name);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    for (const Control& button : kButtons) {
        buttons->Add(createControl(this, button), wxSizerFlags().Border(wxALL, kGapPixels));
    }

    auto* whole = new wxBoxSizer(wxVERTICAL);
    whole->Add(notebook, wxSizerFlags(1).Expand());
    whole->Add(buttons, wxSizerFlags().Centre());
    // Fits the dialog to its contents, so everything must be in the sizers by now.
    SetSizerAndFit(whole);
    Centre();

    constexpr std::pair<int, void (Settings::*)()> kHandlers[] = {
        {kOk, &Settings::OnOK},
        {kCancel, &Settings::OnCancel},
        {kBrowseChannelList, &Settings::OnBrowseChannelList},
        {kBrowseOutputFile, &Settings::OnBrowseOutputFile},
        {kBrowseRecordingDir, &Settings::OnBrowseRecordingDir},
        {kRecord, &Settings::OnRecordToFile},
        {kPpEnable, &Settings::OnPPEnable},
    };
    for (const auto& [id, handler] : kHandlers) {
        const auto call = [this, method = handler](wxCommandEvent&) { (this->*method)(); };
        // Command events travel up from the control to the dialog, so binding here is enough. Each
        // handler is bound to both events, but its control sends only one of them, so it runs once
        // a click.
        for (const auto& click : {wxEVT_BUTTON, wxEVT_CHECKBOX}) Bind(click, call, id);
    }
}

void Settings::LoadValues() {
    const Options& options = player.options;
    for (const auto& [id, flag] : kFlagOptions) control<wxCheckBox>(id).SetValue(options.*flag);
    for (const auto& [id, option] : kTextOptions) {
        // ChangeValue(), unlike SetValue(), sends no text event.
        control<wxTextCtrl>(id).ChangeValue(toWx((options.*option).str()));
    }
    setNumber(kStartChannel, options.channel, 1, player.channelTable.count());
    setNumber(kDelay, options.delay, INT_MIN, INT_MAX);
    setNumber(kSurfingDelay, toSeconds(options.channelsurfingdelay), 0, INT_MAX);
    setNumber(kHideMouseDelay, toSeconds(options.hidemouseinfullscreendelay), -1, INT_MAX);
    for (const char* name : kModeNames) {
        // An unknown name gives an empty optional, which equals no mode and so selects nothing.
        if (outputModeByName(name) == options.mode.load()) {
            control<wxComboBox>(kMode).SetStringSelection(name);
        }
    }
    control<wxComboBox>(kDeinterlace).SetSelection(options.deinterlace);

    // Kept for OnOK(), so that only what the viewer changed is applied. A timer shown as 30 and
    // left at 30 keeps its running deadline instead of starting over.
    shown = liveSettings(options, SDL_GetTicks());
    setNumber(kTimer, shown.timerMinutes, 0, INT_MAX);
    control<wxCheckBox>(kRecord).SetValue(shown.record);
    control<wxTextCtrl>(kFile).ChangeValue(toWx(shown.recordFile));
    // Setting a tick box from code sends no event, so the dependent controls are enabled or greyed
    // by hand.
    OnRecordToFile();
    OnPPEnable();
}

// Stores what needs no further action. The timer, the recording and its file are not written here;
// OnOK() passes them on.
void Settings::storeValues() {
    Options& options = player.options;
    for (const auto& [id, flag] : kFlagOptions) options.*flag = isTicked(id);
    for (const auto& [id, option] : kTextOptions) {
        (options.*option).assign(text(id, (options.*option).str()));
    }
    options.channel = number(kStartChannel);
    options.delay = number(kDelay);
    options.channelsurfingdelay = toMilliseconds(number(kSurfingDelay));
    options.hidemouseinfullscreendelay = toMilliseconds(number(kHideMouseDelay));
    const auto choice = [this](int id) { return control<wxComboBox>(id).GetValue().utf8_string(); };
    // A name that is not recognised, such as an empty choice, leaves the option as it was.
    if (const auto mode = outputModeByName(choice(kMode))) options.mode = *mode;
    if (const auto mode = deinterlaceModeByName(choice(kDeinterlace))) options.deinterlace = *mode;
}

void Settings::OnOK() {
    storeValues();
    const LiveSettings chosen{number(kTimer), isTicked(kRecord), text(kFile, shown.recordFile)};
    // The task may run after the dialog has been loaded again, so it takes copies of both states.
    // The options are stored before it is posted, so it finds the new ones.
    player.tasks.post([&player = player, shown = shown, chosen] {
        applySettings(player, shown, chosen, SDL_GetTicks());
    });
    // Hidden and not destroyed, because IPTV_App keeps the dialog and shows it again.
    Hide();
}

void Settings::OnBrowseChannelList() {
    const wxString name = control<wxTextCtrl>(kChannelList).GetValue();
    takeChosenPath(kChannelList,
                   wxFileSelector("Choose channel list file", "", name, "txt",
                                  "Text files (*.txt)|*.txt|Playlists (*.m3u)|*.m3u"));
}

// Only GTK's selector for saving offers to name a file that does not exist yet.
void Settings::OnBrowseOutputFile() {
    const wxString name = control<wxTextCtrl>(kFile).GetValue();
    takeChosenPath(kFile, wxFileSelector("Choose output file", "", name, "ts",
                                         "MPEG transport stream (*.ts)|*.ts", wxFD_SAVE));
}

void Settings::OnBrowseRecordingDir() {
    const wxString folder = control<wxTextCtrl>(kRecordingDir).GetValue();
    takeChosenPath(kRecordingDir, wxDirSelector("Choose recording directory", folder));
}

void Settings::OnRecordToFile() {
    for (const int id : {kFile, kBrowseOutputFile}) FindWindow(id)->Enable(isTicked(kRecord));
}

void Settings::OnPPEnable() {
    for (const int id : {kPpMode, kPpModeLabel}) FindWindow(id)->Enable(isTicked(kPpEnable));
}

bool Settings::isTicked(int id) const {
    return control<wxCheckBox>(id).GetValue();
}

int Settings::number(int id) const {
    return control<wxSpinCtrl>(id).GetValue();
}

// The range must come first, because the control clips a value to the range it has: a delay of 300
// set under the initial 0 to 100 would become 100.
void Settings::setNumber(int id, int value, int minimum, int maximum) {
    control<wxSpinCtrl>(id).SetRange(minimum, maximum);
    control<wxSpinCtrl>(id).SetValue(value);
}

// A path that is not UTF-8 keeps its bytes as long as the field still shows it.
std::string Settings::text(int id, const std::string& original) const {
    const wxString value = control<wxTextCtrl>(id).GetValue();
    return value == toWx(original) ? original : value.utf8_string();
}

// The selectors return an empty path when cancelled, and the field then keeps its text.
void Settings::takeChosenPath(int id, const wxString& path) {
    if (!path.empty()) control<wxTextCtrl>(id).ChangeValue(path);
}

}  // namespace ombrix
