#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/module.h"
#include "video/output/output.h"
#include "video/output/yuv_shader.h"

namespace ombrix {

/// Shows frames as three textures on one quad, through a pixel shader that converts them to RGB.
/// The module and the device are made at the first open and stay.
class Direct3D : public Output {
public:
    /// The tokens must outlive it.
    explicit Direct3D(const OutputOptions& options,
                      const com::DWORD* shaderTokens = yuvShaderTokens.data());
    ~Direct3D() override;

    bool display(const SDL_Rect& rect) override;
    void close() final;

private:
    bool openSurface() override;
    std::optional<Target> lock() override;
    void unlock() override;

    void load();
    bool createDevice();
    void describeBackBuffer(int backWidth, int backHeight);
    bool createQuad();
    bool createTextures();
    void place(const SDL_Rect& rect);

    const com::DWORD* const shaderTokens;
    platform::Module library;  // first, so that it outlasts all that it made
    com::Ptr<d3d9::IDirect3D9> d3d;
    com::Ptr<d3d9::IDirect3DDevice9> device;
    d3d9::D3DPRESENT_PARAMETERS presentParams{};
    std::array<com::Ptr<d3d9::IDirect3DTexture9>, kPlanes> textures;  // by stage, in YUV order
    std::array<d3d9::D3DLOCKED_RECT, kPlanes> locks{};                // theirs, during an update
    com::Ptr<d3d9::IDirect3DVertexBuffer9> vertexBuffer;
    com::Ptr<d3d9::IDirect3DPixelShader9> pixelShader;
    int texWidth = 0;
    int texHeight = 0;
    SDL_Rect lastRect{};
};

}  // namespace ombrix
