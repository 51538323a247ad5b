#pragma once

#include <wx/toplevel.h>

#include "platform/window.h"

namespace ombrix {

/// Makes a window of the toolkit's a box or a tool window of the video window, so that it shows
/// above the player and takes the keys in every window state; 0 lets it go. Makes the native
/// window first where the toolkit has not yet.
void setOwner(wxTopLevelWindow& window, platform::NativeWindow videoWindow);

/// The same for every shown dialog and box.
void setOwnerOfAll(platform::NativeWindow videoWindow);

}  // namespace ombrix
