/*
 * Draws frames with a Direct3D 9 device that outlives each closing of the surface. openSurface()
 * loads the library and makes the device when there is none yet, resets the device to the
 * picture's size, and then builds its state and resources anew. For each frame, lock() exposes the
 * textures as planes, unlock() pads their edges and returns them to the device, and display()
 * draws and presents. The pixel shader is created last, so lock() and display() take its presence
 * as the sign that the surface is open.
 */
#include "video/output/direct3d.h"

#include <cstring>
#include <utility>

#include "pipeline/core/aligned_buffer.h"
#include "pipeline/core/log.h"
#include "platform/window.h"

namespace ombrix {
namespace {

using namespace d3d9;
using com::FAILED;

constexpr D3DCOLOR kOpaqueBlack = 0xFF000000;
constexpr D3DCOLOR kOpaqueWhite = 0xFFFFFFFF;

constexpr DWORD kVertexFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
// The fields must follow the order that kVertexFormat implies, since Direct3D works out their
// offsets from it: 12 bytes of position, 4 of colour, 8 of texture coordinates.
struct Vertex {
    float x, y, z;
    D3DCOLOR diffuse;
    float u, v;
};

constexpr std::pair<D3DTEXTURESTAGESTATETYPE, DWORD> kStageStates[] = {
    {D3DTSS_COLOROP, D3DTOP_MODULATE}, {D3DTSS_COLORARG1, D3DTA_TEXTURE},
    {D3DTSS_COLORARG2, D3DTA_DIFFUSE}, {D3DTSS_ALPHAOP, D3DTOP_MODULATE},
    {D3DTSS_ALPHAARG1, D3DTA_TEXTURE}, {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE}};

// Clamping does for a picture that fills its texture what repeatEdges() does for one with padding.
constexpr std::pair<D3DSAMPLERSTATETYPE, DWORD> kSamplerStates[] = {
    {D3DSAMP_MINFILTER, D3DTEXF_LINEAR},
    {D3DSAMP_MAGFILTER, D3DTEXF_LINEAR},
    {D3DSAMP_MIPFILTER, D3DTEXF_NONE},
    {D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP},
    {D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP}};

void scaleAndMove(IDirect3DDevice9& device, D3DTRANSFORMSTATETYPE transform, float scaleX,
                  float scaleY, float x, float y) {
    // Direct3D multiplies row vectors from the left, so the translation stands in the last row.
    const D3DMATRIX matrix{{{scaleX, 0, 0, 0}, {0, scaleY, 0, 0}, {0, 0, 1, 0}, {x, y, 0, 1}}};
    device.SetTransform(transform, &matrix);
}

void clear(IDirect3DDevice9& device) {
    device.Clear(0, nullptr, D3DCLEAR_TARGET, kOpaqueBlack, 1, 0);
}

std::uint8_t* bytesOf(const D3DLOCKED_RECT& plane) {
    return static_cast<std::uint8_t*>(plane.pBits);
}

/// The filter reaches one texel into a texture's padding, so the picture's last column and line
/// are repeated there.
void repeatEdges(const D3DLOCKED_RECT& plane, int width, int lines, bool right, bool below) {
    std::uint8_t* line = bytesOf(plane);
    for (int i = 0; i < lines; ++i, line += plane.Pitch) {
        if (right) line[width] = line[width - 1];
    }
    if (below) std::memcpy(line, line - plane.Pitch, width + right);
}

}  // namespace

Direct3D::Direct3D(const OutputOptions& options, const DWORD* shaderTokens)
    : Output(options), shaderTokens(shaderTokens) {
    logLine("Direct3D: Created Direct3D object");
}

Direct3D::~Direct3D() {
    close();
    logLine("Direct3D: Destroyed Direct3D object");
}

bool Direct3D::openSurface() {
    if (!d3d) load();
    if (!device) {
        logLine("Direct3D: D3D device not available");
        return false;
    }
    texWidth = roundUp(width, kTextureAlignment);
    texHeight = roundUp(lines(), kTextureAlignment);
    describeBackBuffer(width, lines());
    presentParams.hDeviceWindow = platform::drawingWindow();  // full screen has one of its own
    // A reset discards the device's transforms, render states and bindings, which is why all of
    // them are set again below, even when the size is unchanged.
    device->Reset(&presentParams);

    for (const auto transform : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION}) {
        scaleAndMove(*device, transform, 1, 1, 0, 0);
    }
    if (!createQuad()) return false;
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Lighting is on by default and needs normals, which these vertices lack.
    device->SetRenderState(D3DRS_LIGHTING, false);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    if (!createTextures()) return false;
    if (FAILED(device->CreatePixelShader(shaderTokens, pixelShader.put()))) {
        logLine("Direct3D: Failed to load pixel shader");
        return false;
    }
    device->SetPixelShader(pixelShader.get());
    clear(*device);
    return true;
}

void Direct3D::load() {
    library = platform::Module(platform::besideExecutable("d3d9.dll"));
    if (!library) return logLine("Direct3D: Could not load d3d9.dll");
    if (auto* create = library.function<decltype(Direct3DCreate9)>("Direct3DCreate9")) {
        // Direct3DCreate9 returns a reference that its caller must release, so the pointer takes
        // it over.
        d3d = com::Ptr<IDirect3D9>::adopt(create(D3D_SDK_VERSION));
    }
    if (!d3d || !createDevice()) logLine("Direct3D: Unable to create D3D device!");
}

bool Direct3D::createDevice() {
    D3DCAPS9 caps{};
    d3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps);
    const DWORD processing = caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT
                                 ? D3DCREATE_HARDWARE_VERTEXPROCESSING
                                 : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    // A provisional size; openSurface() resets the device to the picture's own.
    describeBackBuffer(640, 480);
    return !FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, platform::drawingWindow(),
                                     processing, &presentParams, device.put()));
}

void Direct3D::describeBackBuffer(int backWidth, int backHeight) {
    D3DDISPLAYMODE mode{};
    d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode);
    // Members not named here become zero, the window handle included, so openSurface() sets that
    // one afterwards. While it is null, Direct3D uses the focus window passed to CreateDevice.
    presentParams = {.BackBufferWidth = static_cast<UINT>(backWidth),
                     .BackBufferHeight = static_cast<UINT>(backHeight),
                     .BackBufferFormat = mode.Format,
                     .BackBufferCount = 2,
                     .SwapEffect = D3DSWAPEFFECT_DISCARD,
                     .Windowed = true,
                     .PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT};
}

bool Direct3D::createQuad() {
    // The coordinates stop where the picture ends, not the texture: 720 columns in a texture of
    // 768 give 0.9375. This needs texWidth and texHeight to be set already.
    const float right = static_cast<float>(width) / texWidth;
    const float bottom = static_cast<float>(lines()) / texHeight;
    const Vertex quad[] = {{0, 1, 0, kOpaqueWhite, 0, 0},
                           {1, 1, 0, kOpaqueWhite, right, 0},
                           {0, 0, 0, kOpaqueWhite, 0, bottom},
                           {1, 0, 0, kOpaqueWhite, right, bottom}};
    device->SetFVF(kVertexFormat);
    void* data = nullptr;
    if (FAILED(device->CreateVertexBuffer(sizeof quad, D3DUSAGE_WRITEONLY, kVertexFormat,
                                          D3DPOOL_MANAGED, vertexBuffer.put(), nullptr)) ||
        FAILED(vertexBuffer->Lock(0, 0, &data, 0))) {
        return false;
    }
    std::memcpy(data, quad, sizeof quad);
    vertexBuffer->Unlock();
    device->SetStreamSource(0, vertexBuffer.get(), 0, sizeof(Vertex));
    return true;
}

bool Direct3D::createTextures() {
    for (DWORD stage = 0; stage < textures.size(); ++stage) {
        // Stages count in YUV order, which planeAtYuv() translates to plane order. Picture and
        // texture shrink by the same shift, so one pair of coordinates serves all three textures.
        const int shift = chromaShift(planeAtYuv(stage));
        if (FAILED(device->CreateTexture(texWidth >> shift, texHeight >> shift, 1, D3DUSAGE_DYNAMIC,
                                         D3DFMT_L8, D3DPOOL_DEFAULT, textures[stage].put(),
                                         nullptr))) {
            return false;
        }
        for (const auto& [state, value] : kStageStates) {
            device->SetTextureStageState(stage, state, value);
        }
        for (const auto& [state, value] : kSamplerStates) {
            device->SetSamplerState(stage, state, value);
        }
        device->SetTexture(stage, textures[stage].get());
    }
    return true;
}

std::optional<Output::Target> Direct3D::lock() {
    if (!pixelShader) return std::nullopt;
    for (std::size_t i = 0; i < textures.size(); ++i) {
        // All or nothing: when one lock fails, those taken before it are released, and the caller
        // gets no target.
        if (FAILED(textures[i]->LockRect(0, &locks[i], nullptr, 0))) {
            while (i > 0) textures[--i]->UnlockRect(0);
            return std::nullopt;
        }
    }
    std::array<std::uint8_t*, kPlanes> bytes{};
    Pitches pitches{};
    for (std::size_t i = 0; i < locks.size(); ++i) {
        bytes[i] = bytesOf(locks[i]);
        pitches[i] = locks[i].Pitch;
    }
    return Target{fromYuvOrder<TargetPlanes>(bytes), fromYuvOrder<Pitches>(pitches)};
}

void Direct3D::unlock() {
    for (std::size_t i = 0; i < textures.size(); ++i) {
        const int shift = chromaShift(planeAtYuv(static_cast<int>(i)));
        // This has to come before UnlockRect, after which the locked pointers are no longer valid.
        repeatEdges(locks[i], width >> shift, lines() >> shift, width < texWidth,
                    lines() < texHeight);
        textures[i]->UnlockRect(0);
    }
}

bool Direct3D::display(const SDL_Rect& rect) {
    if (!pixelShader) return false;
    // The device keeps its transforms between frames, so they are computed again only when the
    // rectangle changes.
    if (std::exchange(lastRect, rect) != rect) place(rect);
    // With the discard swap effect the back buffer is undefined after Present, so the borders
    // around the picture must be painted for every frame.
    clear(*device);
    device->BeginScene();
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    device->EndScene();
    device->Present(nullptr, nullptr, 0, nullptr);
    return true;
}

/// The rectangle is centred, which gives the window's size; its pixels, counted from the bottom
/// left, are mapped onto the whole back buffer.
void Direct3D::place(const SDL_Rect& rect) {
    // With x = 80 and w = 480 the window is 640 wide and the scale 2/640, so pixel 0 lands on -1
    // and pixel 640 on 1. The world transform below first stretches the unit quad to the
    // rectangle, and the view transform moves it into place.
    scaleAndMove(*device, D3DTS_PROJECTION, 2.0F / (rect.w + 2 * rect.x),
                 2.0F / (rect.h + 2 * rect.y), -1, -1);
    scaleAndMove(*device, D3DTS_VIEW, 1, 1, rect.x + 0.5F, rect.y - 0.5F);
    scaleAndMove(*device, D3DTS_WORLD, rect.w, rect.h, 0, 0);
}

void Direct3D::close() {
    // The next open sets the transforms to identity, so the old rectangle must be forgotten;
    // otherwise display() would take an equal one as already placed.
    lastRect = {};
    // References to resources in the default pool must be given up before the next Reset.
    textures = {};
    // The device holds its own reference to the bound vertex buffer, which would keep it alive
    // past the reset below.
    if (device) device->SetStreamSource(0, nullptr, 0, 0);
    pixelShader.reset();
    vertexBuffer.reset();
}

}  // namespace ombrix
