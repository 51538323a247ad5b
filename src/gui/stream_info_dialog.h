#pragma once

#include <wx/sizer.h>
#include <wx/stattext.h>

#include <span>

#include "gui/dialog.h"
#include "gui/stream_report.h"

namespace ombrix {

/// The streams of the program that plays, with a choice among those that carry sound.
class StreamInfo : public Dialog {
public:
    explicit StreamInfo(StreamReport& report);

    /// Brings the controls up to date.
    void showReport();

    /// A line of text, and where its contents come from.
    struct Line {
        std::string StreamTexts::*text;
        const char* name;
        int id;
    };

private:
    void CreateControls();
    wxStaticBoxSizer* createBox(const char* label, int id, std::span<const Line> lines = {});
    wxStaticText* createLine(wxWindow* parent, const Line& line);
    void showRows(const std::vector<StreamTexts::Row>& rows);

    void OnItemActivated(wxListEvent& event);

    StreamReport& report;
    wxListView* list = nullptr;  // an item's data is its stream's PID
    std::vector<StreamTexts::Row> shownRows;
    std::vector<std::pair<wxStaticText*, std::string StreamTexts::*>> labels;
};

}  // namespace ombrix
