#include "gui/stream_info_dialog.h"

#include <wx/statbox.h>

namespace ombrix {
namespace {

constexpr StreamInfo::Line kAudioLines[] = {
    {&StreamTexts::audioPidText, "AudioStreamPID", 1005},
    {&StreamTexts::audioNameText, "AudioStreamName", 1004},
    {&StreamTexts::audioBitrateText, "AudioStreamBitrate", 1003},
    {&StreamTexts::frequencyText, "AudioStreamBitrate", 1013},
};

constexpr StreamInfo::Line kVideoLines[] = {
    {&StreamTexts::videoPidText, "VideoStreamPID", 1007},
    {&StreamTexts::videoNameText, "VideoStreamName", 1011},
    {&StreamTexts::resolutionText, "VideoStreamResolution", 1010},
    {&StreamTexts::aspectText, "VideoStreamResolution", 1009},
    {&StreamTexts::videoBitrateText, "VideoStreamBitrate", 1008},
    {&StreamTexts::actualBitrateText, "VideoStreamBitrate", 1014},
};

constexpr StreamInfo::Line kProgramsLine = {&StreamTexts::programsText, "Programs", 1015};

struct Column {
    const char* heading;
    wxListColumnFormat alignment;
    int minimumPixels;
};

constexpr Column kColumns[] = {
    {"PID", wxLIST_FORMAT_CENTRE, 0},
    {"Type", wxLIST_FORMAT_CENTRE, 40},
    {"Stream name", wxLIST_FORMAT_LEFT, 80},
    {"Active", wxLIST_FORMAT_LEFT, 96},
};

// In characters. The list sets the dialog's width, which leaves room for the longest line.
constexpr int kListWidth = 48;
constexpr int kListHeight = 8;

}  // namespace

StreamInfo::StreamInfo(StreamReport& report) : Dialog("Stream Info"), report(report) {
    CreateControls();
}

void StreamInfo::CreateControls() {
    wxStaticBoxSizer* allStreamsBox = createBox("All streams:", 1002);
    list = new wxListView(allStreamsBox->GetStaticBox(), 1001, wxDefaultPosition,
                          {kListWidth * GetCharWidth(), kListHeight * GetCharHeight()}, wxLC_REPORT,
                          wxDefaultValidator, "listCtrl");
    for (const Column& column : kColumns) list->AppendColumn(column.heading, column.alignment);
    showRows({});
    list->Bind(wxEVT_LIST_ITEM_ACTIVATED, &StreamInfo::OnItemActivated, this);
    allStreamsBox->Add(list, wxSizerFlags().Expand().Border(wxALL, kGapPixels));
    wxStaticBoxSizer* audioBox = createBox("Audio stream:", 1006, kAudioLines);
    wxStaticBoxSizer* videoBox = createBox("Video stream:", 1007, kVideoLines);
    hideOnKey('I');

    auto* page = new wxBoxSizer(wxVERTICAL);
    for (wxSizer* box : {videoBox, audioBox, allStreamsBox}) {
        page->Add(box, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT | wxTOP, kGapPixels));
    }
    page->Add(createLine(this, kProgramsLine), wxSizerFlags().Expand().Border(wxALL, kGapPixels));
    SetSizerAndFit(page);
    Centre();
    list->SetFocus();
}

wxStaticBoxSizer* StreamInfo::createBox(const char* label, int id, std::span<const Line> lines) {
    auto* frame = new wxStaticBox(this, id, label, wxDefaultPosition, wxDefaultSize, 0, "groupBox");
    auto* box = new wxStaticBoxSizer(frame, wxVERTICAL);
    for (const Line& line : lines) {
        box->Add(createLine(frame, line),
                 wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT, kGapPixels));
    }
    if (!lines.empty()) box->AddSpacer(kGapPixels / 2);
    return box;
}

wxStaticText* StreamInfo::createLine(wxWindow* parent, const Line& line) {
    auto* label = new wxStaticText(parent, line.id, StreamTexts().*line.text, wxDefaultPosition,
                                   wxDefaultSize, 0, line.name);
    labels.emplace_back(label, line.text);
    return label;
}

void StreamInfo::showReport() {
    const StreamTexts texts = report.read();
    for (const auto& [label, text] : labels) label->SetLabelText(texts.*text);
    if (texts.rows != shownRows) showRows(texts.rows);
}

// The rows are rewritten in place, so that the selection outlasts a change of the audio stream.
void StreamInfo::showRows(const std::vector<StreamTexts::Row>& rows) {
    if (rows.size() != shownRows.size()) list->DeleteAllItems();
    for (long index = 0; const auto& [pid, type, name, active] : rows) {
        if (index == list->GetItemCount()) list->InsertItem(index, "");
        list->SetItemData(index, pid);
        list->SetItem(index, 0, wxString::Format("0x%x", pid));
        list->SetItem(index, 1, wxString::Format("0x%x", type));
        list->SetItem(index, 2, name);
        list->SetItem(index, 3, active ? "Yes" : "No");
        ++index;
    }
    for (int index = 0; const Column& column : kColumns) {
        fitColumn(*list, index++, column.minimumPixels);
    }
    shownRows = rows;
}

void StreamInfo::OnItemActivated(wxListEvent& event) {
    report.chooseAudio(static_cast<int>(list->GetItemData(event.GetIndex())));
}

}  // namespace ombrix
