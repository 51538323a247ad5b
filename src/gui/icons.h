#pragma once

#include <wx/icon.h>

namespace ombrix {

/// 16 x 16, for the dialogs and the tray.
wxIcon applicationIcon();

/// 64 x 64.
wxIcon aboutIcon();

}  // namespace ombrix
