/*
 * Implements a Direct3D 9 device on OpenGL, with the fixed pipeline for vertices and a translated
 * shader for pixels. Most setters only record their argument in `state`; DrawPrimitive checks that
 * record and passes it to OpenGL anew for each draw. Clear, DrawPrimitive and Present are refused
 * until Reset has made a back buffer, drawing also needs an open scene, and Present needs a closed
 * one. The OpenGL calls go to whatever context is current, so they rely on the surface's context
 * being current on the calling thread.
 */
#include "platform/d3d9/device.h"

#include <array>
#include <utility>

#include "platform/d3d9/resources.h"
#include "platform/d3d9/shader_translator.h"

namespace ombrix::d3d9 {
namespace {

constexpr D3DMATRIX kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// The one vertex format. No instruction that is translated reads the diffuse colour.
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
// The colour lies between position and texture coordinates: 3 * 4 + 4 puts the coordinates at byte
// 16, and two more floats make a vertex of 24 bytes.
constexpr std::size_t kTexCoordOffset = 3 * sizeof(float) + sizeof(D3DCOLOR);
constexpr std::size_t kVertexBytes = kTexCoordOffset + 2 * sizeof(float);

constexpr HRESULT validIf(bool condition) {
    return condition ? D3D_OK : D3DERR_INVALIDCALL;
}

// Direct3D keeps wrapping and filters per stage, OpenGL per texture object, so they are held here
// and written to the texture when it is bound. The initial values are Direct3D's defaults.
struct Stage {
    com::Ptr<Texture> texture;
    GLint wrapU = GL_REPEAT;
    GLint wrapV = GL_REPEAT;
    GLint magFilter = GL_NEAREST;
    GLint minFilter = GL_NEAREST;
};

/// All that a reset forgets.
struct State {
    D3DMATRIX world = kIdentity;
    D3DMATRIX view = kIdentity;
    D3DMATRIX projection = kIdentity;
    std::array<Stage, kStages> stages;
    com::Ptr<PixelShader> shader;
    com::Ptr<VertexBuffer> vertices;
    std::size_t vertexOffset = 0;
    std::size_t vertexStride = 0;
    DWORD fvf = 0;
    bool inScene = false;
};

HRESULT setAddressMode(GLint& wrap, DWORD mode) {
    // A refused mode leaves the earlier one in force.
    if (mode != D3DTADDRESS_WRAP && mode != D3DTADDRESS_CLAMP) return D3DERR_INVALIDCALL;
    wrap = mode == D3DTADDRESS_WRAP ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    return D3D_OK;
}

HRESULT setFilter(GLint& filter, DWORD kind) {
    // D3DTEXF_NONE is refused here, as it is valid only for the mipmap filter, which has no need
    // of this function.
    if (kind != D3DTEXF_POINT && kind != D3DTEXF_LINEAR) return D3DERR_INVALIDCALL;
    filter = kind == D3DTEXF_POINT ? GL_NEAREST : GL_LINEAR;
    return D3D_OK;
}

/// Draws triangle strips through a pixel shader, without depth, lighting or culling, and refuses
/// to be told otherwise.
class Device : public com::Object<IDirect3DDevice9> {
public:
    Device(std::shared_ptr<GlSurface> surface, HWND focusWindow)
        : surface(std::move(surface)), focusWindow(focusWindow) {}

    HRESULT Reset(D3DPRESENT_PARAMETERS* wanted) override {
        // A refusal at this point leaves the old back buffer and state as they were.
        if (!wanted->Windowed || wanted->EnableAutoDepthStencil ||
            wanted->BackBufferFormat != D3DFMT_X8R8G8B8) {
            return D3DERR_INVALIDCALL;
        }
        hasBackBuffer = surface->reset(wanted->hDeviceWindow ? wanted->hDeviceWindow : focusWindow,
                                       wanted->BackBufferWidth, wanted->BackBufferHeight);
        // Runs even when the surface failed, so no texture, shader or open scene survives a failed
        // reset either.
        state = {};
        return hasBackBuffer ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT Present(const RECT* source, const RECT* destination, HWND otherWindow,
                    const RGNDATA* dirty) override {
        // The back buffer goes to its own window whole or not at all, and not in the middle of a
        // scene.
        if (!hasBackBuffer || state.inScene || source || destination || otherWindow || dirty) {
            return D3DERR_INVALIDCALL;
        }
        surface->present();
        return D3D_OK;
    }

    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD, D3DFORMAT format, D3DPOOL,
                          IDirect3DTexture9** texture, void**) override {
        GLint mostTexels = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &mostTexels);
        // A side of 0 is refused as well as one beyond the driver's limit.
        const auto fits = [&](UINT side) { return side > 0 && side <= UINT(mostTexels); };
        if (format != D3DFMT_L8 || levels != 1 || !fits(width) || !fits(height)) {
            return D3DERR_INVALIDCALL;
        }
        *texture = com::make<Texture>(surface, width, height).detach();
        return D3D_OK;
    }

    // Usage, vertex format and pool are ignored; the format that counts is the one given to
    // SetFVF, which is checked when drawing.
    HRESULT CreateVertexBuffer(UINT length, DWORD, DWORD, D3DPOOL, IDirect3DVertexBuffer9** buffer,
                               void**) override {
        *buffer = com::make<VertexBuffer>(length).detach();
        return D3D_OK;
    }

    HRESULT CreatePixelShader(const DWORD* tokens, IDirect3DPixelShader9** shader) override {
        auto made = com::make<PixelShader>(surface);
        // On failure `made` still owns the shader and drops it, and the caller's pointer is not
        // written.
        if (!made->compile(tokens)) return D3DERR_INVALIDCALL;
        *shader = made.detach();
        return D3D_OK;
    }

    HRESULT SetTransform(D3DTRANSFORMSTATETYPE which, const D3DMATRIX* matrix) override {
        switch (which) {
        case D3DTS_WORLD: state.world = *matrix; break;
        case D3DTS_VIEW: state.view = *matrix; break;
        case D3DTS_PROJECTION: state.projection = *matrix; break;
        }
        return D3D_OK;
    }

    HRESULT SetRenderState(D3DRENDERSTATETYPE which, DWORD value) override {
        // Culling is off at 1, but depth and lighting are off at 0. OpenGL starts with all three
        // disabled, so nothing has to be set.
        return validIf(which == D3DRS_CULLMODE ? value == D3DCULL_NONE : value == 0);
    }

    /// A pixel shader takes the place of the stages' blending.
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE, DWORD) override {
        return validIf(stage < kStages);
    }

    HRESULT SetSamplerState(DWORD stage, D3DSAMPLERSTATETYPE which, DWORD value) override {
        if (stage >= kStages) return D3DERR_INVALIDCALL;
        Stage& sampler = state.stages[stage];
        switch (which) {
        case D3DSAMP_ADDRESSU: return setAddressMode(sampler.wrapU, value);
        case D3DSAMP_ADDRESSV: return setAddressMode(sampler.wrapV, value);
        case D3DSAMP_MAGFILTER: return setFilter(sampler.magFilter, value);
        case D3DSAMP_MINFILTER: return setFilter(sampler.minFilter, value);
        case D3DSAMP_MIPFILTER: return validIf(value == D3DTEXF_NONE);
        }
        return D3DERR_INVALIDCALL;
    }

    HRESULT SetTexture(DWORD stage, IDirect3DTexture9* texture) override {
        if (stage >= kStages) return D3DERR_INVALIDCALL;
        // The cast is unchecked: the texture must come from this implementation's CreateTexture.
        state.stages[stage].texture = com::Ptr<Texture>::share(static_cast<Texture*>(texture));
        return D3D_OK;
    }

    HRESULT SetFVF(DWORD fvf) override {
        // Recorded even when refused, so draws fail until the supported format is set.
        state.fvf = fvf;
        return validIf(fvf == kFvf);
    }

    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                            UINT stride) override {
        // A null buffer takes the source away, whatever its stride. A real one needs at least 24
        // bytes per vertex, which keeps neighbours from overlapping.
        if (stream != 0 || (buffer && stride < kVertexBytes)) return D3DERR_INVALIDCALL;
        state.vertices = com::Ptr<VertexBuffer>::share(static_cast<VertexBuffer*>(buffer));
        state.vertexOffset = offset;
        state.vertexStride = stride;
        return D3D_OK;
    }

    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override {
        state.shader = com::Ptr<PixelShader>::share(static_cast<PixelShader*>(shader));
        return D3D_OK;
    }

    HRESULT Clear(DWORD, const RECT* parts, DWORD flags, D3DCOLOR colour, float, DWORD) override {
        if (!hasBackBuffer || parts || flags != D3DCLEAR_TARGET) return D3DERR_INVALIDCALL;
        // 0xFF804000 gives red 128 / 255, green 64 / 255, blue 0 and alpha 1.
        const auto channel = [&](int shift) { return (colour >> shift & 0xFF) / 255.0F; };
        glClearColor(channel(16), channel(8), channel(0), channel(24));
        glClear(GL_COLOR_BUFFER_BIT);
        return D3D_OK;
    }

    // The exchange returns the old value, so a second BeginScene is refused while the scene stays
    // open, and an EndScene without a scene changes nothing.
    HRESULT BeginScene() override { return validIf(!std::exchange(state.inScene, true)); }
    HRESULT EndScene() override { return validIf(std::exchange(state.inScene, false)); }

    HRESULT DrawPrimitive(D3DPRIMITIVETYPE, UINT firstVertex, UINT count) override {
        // A strip of n triangles has n + 2 vertices, as each triangle after the first adds one.
        const std::size_t vertexCount = std::size_t{count} + 2;
        const std::size_t start = state.vertexOffset + firstVertex * state.vertexStride;
        // The last vertex needs only its 24 bytes, not a full stride: two triangles at stride 32
        // end at start + 3 * 32 + 24 = start + 120. The test below must find a buffer before it
        // asks for its size.
        const std::size_t end = start + (vertexCount - 1) * state.vertexStride + kVertexBytes;
        if (!hasBackBuffer || !state.inScene || !state.shader || state.fvf != kFvf ||
            !state.vertices || end > state.vertices->bytes().size()) {
            return D3DERR_INVALIDCALL;
        }
        loadTransforms();
        bindStages();
        state.shader->use();
        const std::uint8_t* first = state.vertices->bytes().data() + start;
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        // These are addresses in the program's memory, which holds only while no OpenGL array
        // buffer is bound. glDrawArrays has read them by the time it returns, so the buffer may be
        // rewritten afterwards.
        glVertexPointer(3, GL_FLOAT, state.vertexStride, first);
        glTexCoordPointer(2, GL_FLOAT, state.vertexStride, first + kTexCoordOffset);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, vertexCount);
        return D3D_OK;
    }

private:
    /// A matrix for row vectors lies in memory as OpenGL's for column vectors does.
    void loadTransforms() const {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Direct3D has the centres of pixels on whole coordinates, half a pixel up and left of
        // OpenGL's, and clips depth to 0..1 where OpenGL has -1..1.
        glTranslatef(1.0F / surface->width(), -1.0F / surface->height(), -1);
        // The call made last acts first on a vertex, so depth becomes 2z - w: 0 goes to -w and w
        // to w. The shift is half a pixel because clip space spans 2 over the width: at 800
        // pixels, 1 / 800 of 2 / 800.
        glScalef(1, 1, 2);
        glMultMatrixf(*state.projection.m);
        glMatrixMode(GL_MODELVIEW);
        // World is multiplied in after view, so it acts on the vertex first.
        glLoadMatrixf(*state.view.m);
        glMultMatrixf(*state.world.m);
    }

    void bindStages() const {
        GLenum unit = GL_TEXTURE0;
        for (const Stage& stage : state.stages) {
            // Counts on for empty stages too, so that stage n stays on texture unit n.
            glActiveTexture(unit++);
            if (!stage.texture) {
                // Otherwise the texture of an earlier draw would remain on this unit.
                glBindTexture(GL_TEXTURE_2D, 0);
                continue;
            }
            stage.texture->bind();
            // These act on the bound texture, so they must follow bind(). Neither minifying filter
            // that can be recorded asks for mipmaps, which a texture of one level lacks.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, stage.wrapU);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, stage.wrapV);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, stage.magFilter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, stage.minFilter);
        }
    }

    // Also handed to textures and shaders. Declared before `state`, it is destroyed after it, so
    // the device's hold on the context outlasts its hold on them.
    const std::shared_ptr<GlSurface> surface;
    const HWND focusWindow;
    bool hasBackBuffer = false;
    State state;
};

}  // namespace

com::Ptr<IDirect3DDevice9> makeDevice(std::shared_ptr<GlSurface> surface, HWND focusWindow) {
    return com::make<Device>(std::move(surface), focusWindow);
}

}  // namespace ombrix::d3d9
