#pragma once

#include "platform/com/com.h"

/// The part of Direct3D 9 that the player calls and that our "d3d9.dll" provides. The interfaces
/// list only those methods, so the two are always built together.
namespace ombrix::d3d9 {

using com::BOOL;
using com::DWORD;
using com::HRESULT;
using UINT = unsigned;
using HWND = unsigned long;  // an X window; 0: none
using D3DCOLOR = DWORD;      // alpha, red, green, blue from the top byte down

inline constexpr UINT D3D_SDK_VERSION = 31;
inline constexpr UINT D3DADAPTER_DEFAULT = 0;

inline constexpr HRESULT D3D_OK = com::S_OK;
inline constexpr auto D3DERR_NOTAVAILABLE = static_cast<HRESULT>(0x8876086A);
inline constexpr auto D3DERR_INVALIDCALL = static_cast<HRESULT>(0x8876086C);

inline constexpr DWORD D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x10000;
inline constexpr DWORD D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
inline constexpr DWORD D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;
inline constexpr DWORD D3DUSAGE_WRITEONLY = 0x8;
inline constexpr DWORD D3DUSAGE_DYNAMIC = 0x200;
inline constexpr DWORD D3DFVF_XYZ = 0x2;
inline constexpr DWORD D3DFVF_DIFFUSE = 0x40;
inline constexpr DWORD D3DFVF_TEX1 = 0x100;
inline constexpr DWORD D3DCLEAR_TARGET = 0x1;
inline constexpr UINT D3DPRESENT_INTERVAL_DEFAULT = 0;

enum D3DDEVTYPE { D3DDEVTYPE_HAL = 1 };
enum D3DFORMAT { D3DFMT_UNKNOWN = 0, D3DFMT_X8R8G8B8 = 22, D3DFMT_L8 = 50 };
enum D3DSWAPEFFECT { D3DSWAPEFFECT_DISCARD = 1 };
enum D3DPOOL { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1 };
enum D3DPRIMITIVETYPE { D3DPT_TRIANGLESTRIP = 5 };
enum D3DTRANSFORMSTATETYPE { D3DTS_VIEW = 2, D3DTS_PROJECTION = 3, D3DTS_WORLD = 256 };

enum D3DRENDERSTATETYPE { D3DRS_ZENABLE = 7, D3DRS_CULLMODE = 22, D3DRS_LIGHTING = 137 };
inline constexpr DWORD D3DZB_FALSE = 0;
inline constexpr DWORD D3DCULL_NONE = 1;

enum D3DTEXTURESTAGESTATETYPE {
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1,
    D3DTSS_COLORARG2,
    D3DTSS_ALPHAOP,
    D3DTSS_ALPHAARG1,
    D3DTSS_ALPHAARG2,
};
inline constexpr DWORD D3DTOP_MODULATE = 4;
inline constexpr DWORD D3DTA_DIFFUSE = 0;
inline constexpr DWORD D3DTA_TEXTURE = 2;

enum D3DSAMPLERSTATETYPE {
    D3DSAMP_ADDRESSU = 1,
    D3DSAMP_ADDRESSV = 2,
    D3DSAMP_MAGFILTER = 5,
    D3DSAMP_MINFILTER = 6,
    D3DSAMP_MIPFILTER = 7,
};
inline constexpr DWORD D3DTADDRESS_WRAP = 1;
inline constexpr DWORD D3DTADDRESS_CLAMP = 3;
inline constexpr DWORD D3DTEXF_NONE = 0;
inline constexpr DWORD D3DTEXF_POINT = 1;
inline constexpr DWORD D3DTEXF_LINEAR = 2;

struct D3DCAPS9 {
    DWORD DevCaps;
};

struct D3DDISPLAYMODE {
    UINT Width;
    UINT Height;
    D3DFORMAT Format;
};

struct D3DPRESENT_PARAMETERS {
    UINT BackBufferWidth;
    UINT BackBufferHeight;
    D3DFORMAT BackBufferFormat;
    UINT BackBufferCount;
    D3DSWAPEFFECT SwapEffect;
    HWND hDeviceWindow;  // none: the device's focus window
    BOOL Windowed;
    BOOL EnableAutoDepthStencil;
    UINT FullScreen_RefreshRateInHz;
    UINT PresentationInterval;
};

/// Multiplies a row vector, so a translation stands in the last row.
struct D3DMATRIX {
    float m[4][4];
};

struct D3DLOCKED_RECT {
    int Pitch;
    void* pBits;
};

struct RECT;  // these two can only be left out
struct RGNDATA;

/// What was written before can be read back through a lock.
struct IDirect3DTexture9 : com::IUnknown {
    virtual HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* part, DWORD flags) = 0;
    virtual HRESULT UnlockRect(UINT level) = 0;
};

struct IDirect3DVertexBuffer9 : com::IUnknown {
    /// A size of 0 means all the rest.
    virtual HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) = 0;
    virtual HRESULT Unlock() = 0;
};

struct IDirect3DPixelShader9 : com::IUnknown {};

/// A device and all that it made belong to the thread that made it, which can have only one.
struct IDirect3DDevice9 : com::IUnknown {
    /// Makes the back buffer anew and forgets every state. Once the device's window has been
    /// destroyed, this must name another before anything is drawn.
    virtual HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) = 0;

    /// Stretches the back buffer over the window.
    virtual HRESULT Present(const RECT* source, const RECT* destination, HWND otherWindow,
                            const RGNDATA* dirty) = 0;

    virtual HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage,
                                  D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture,
                                  void** sharedHandle) = 0;
    virtual HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer9** buffer, void** sharedHandle) = 0;
    virtual HRESULT CreatePixelShader(const DWORD* tokens, IDirect3DPixelShader9** shader) = 0;

    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE which, const D3DMATRIX* matrix) = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE which, DWORD value) = 0;
    virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE which,
                                         DWORD value) = 0;
    virtual HRESULT SetSamplerState(DWORD stage, D3DSAMPLERSTATETYPE which, DWORD value) = 0;
    virtual HRESULT SetTexture(DWORD stage, IDirect3DTexture9* texture) = 0;
    virtual HRESULT SetFVF(DWORD fvf) = 0;
    virtual HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                                    UINT stride) = 0;
    virtual HRESULT SetPixelShader(IDirect3DPixelShader9* shader) = 0;

    virtual HRESULT Clear(DWORD partCount, const RECT* parts, DWORD flags, D3DCOLOR colour, float z,
                          DWORD stencil) = 0;
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT firstVertex, UINT count) = 0;
    virtual HRESULT EndScene() = 0;
};

struct IDirect3D9 : com::IUnknown {
    virtual HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) = 0;
    virtual HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) = 0;
    virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviour,
                                 D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) = 0;
};

/// The module's one export. Null without a display, or for another version.
extern "C" [[gnu::visibility("default")]] IDirect3D9* Direct3DCreate9(UINT sdkVersion);

}  // namespace ombrix::d3d9
