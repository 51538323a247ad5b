#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/gl_surface.h"

namespace ombrix::d3d9 {

/// A device that draws with `surface`. It has no back buffer until it is reset.
com::Ptr<IDirect3DDevice9> makeDevice(std::shared_ptr<GlSurface> surface, HWND focusWindow);

}  // namespace ombrix::d3d9
