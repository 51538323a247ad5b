/*
 * Serves a Direct3D 9 client through Xlib and OpenGL. Direct3DCreate9 opens a display connection
 * and gives it to an Adapters object, which reports the default screen's mode and creates devices
 * on that same connection. A new device goes through Reset with the caller's parameters before the
 * caller receives it.
 */
#include "platform/d3d9/device.h"

namespace ombrix::d3d9 {
namespace {

/// Its one adapter is the display's default screen.
class Adapters : public com::Object<IDirect3D9> {
public:
    explicit Adapters(Display* opened) : display(opened, XCloseDisplay) {}

    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
        if (adapter != D3DADAPTER_DEFAULT) return D3DERR_INVALIDCALL;
        const Screen* screen = DefaultScreenOfDisplay(display.get());
        *mode = {static_cast<UINT>(WidthOfScreen(screen)),
                 static_cast<UINT>(HeightOfScreen(screen)), D3DFMT_X8R8G8B8};
        return D3D_OK;
    }

    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE, D3DCAPS9* caps) override {
        if (adapter != D3DADAPTER_DEFAULT) return D3DERR_INVALIDCALL;
        *caps = {D3DDEVCAPS_HWTRANSFORMANDLIGHT};
        return D3D_OK;
    }

    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE, HWND focusWindow, DWORD,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) override {
        if (adapter != D3DADAPTER_DEFAULT) return D3DERR_INVALIDCALL;
        auto surface = GlSurface::create(display, focusWindow);
        if (!surface) return D3DERR_NOTAVAILABLE;
        auto made = makeDevice(std::move(surface), focusWindow);
        const HRESULT result = made->Reset(parameters);
        // Only success writes `*device` and passes the reference on; after a failed Reset `made`
        // still holds it and releases the device on return.
        if (com::SUCCEEDED(result)) *device = made.detach();
        return result;
    }

private:
    const Connection display;
};

}  // namespace

IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
    // Another SDK version opens no connection, and both that and an unreachable display end in
    // null.
    Display* display = sdkVersion == D3D_SDK_VERSION ? XOpenDisplay(nullptr) : nullptr;
    return display ? com::make<Adapters>(display).detach() : nullptr;
}

}  // namespace ombrix::d3d9
