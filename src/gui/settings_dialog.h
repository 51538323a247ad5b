#pragma once

#include "gui/dialog.h"
#include "gui/settings_effects.h"

namespace ombrix {

/// The options on four pages. Only OK stores them.
class Settings : public Dialog {
public:
    /// The channel table must have been read.
    explicit Settings(Player& player);

    /// Fills every control from the options.
    void LoadValues();

private:
    void CreateControls();
    void storeValues();

    template <typename Control>
    Control& control(int id) const {
        return *static_cast<Control*>(FindWindow(id));
    }
    bool isTicked(int id) const;
    int number(int id) const;
    void setNumber(int id, int value, int minimum, int maximum);
    std::string text(int id, const std::string& original) const;
    void takeChosenPath(int id, const wxString& path);

    void OnOK();
    void OnCancel() { Hide(); }
    void OnBrowseChannelList();
    void OnBrowseOutputFile();
    void OnBrowseRecordingDir();
    void OnRecordToFile();
    void OnPPEnable();

    Player& player;
    LiveSettings shown;  // as last loaded
};

}  // namespace ombrix
