#pragma once

#include <span>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/gl_surface.h"

/// What a device makes. Each keeps the context that it needs to delete itself.
namespace ombrix::d3d9 {

/// One level of 8-bit luminance. A lock gives out a copy in main memory, and its end uploads that.
class Texture : public com::Object<IDirect3DTexture9> {
public:
    Texture(std::shared_ptr<GlSurface> surface, int width, int height);
    ~Texture() override;

    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* part, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;

    void bind() const { glBindTexture(GL_TEXTURE_2D, name); }

private:
    const std::shared_ptr<GlSurface> surface;
    const int width;
    const int height;
    const int pitch;
    std::vector<std::uint8_t> texels;
    GLuint name = 0;
    bool isLocked = false;
};

class VertexBuffer : public com::Object<IDirect3DVertexBuffer9> {
public:
    explicit VertexBuffer(UINT length) : contents(length) {}

    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override;
    HRESULT Unlock() override { return D3D_OK; }

    std::span<const std::uint8_t> bytes() const { return contents; }

private:
    std::vector<std::uint8_t> contents;
};

class PixelShader : public com::Object<IDirect3DPixelShader9> {
public:
    explicit PixelShader(std::shared_ptr<GlSurface> surface) : surface(std::move(surface)) {}
    ~PixelShader() override { glDeleteProgram(program); }

    /// False when the tokens cannot be translated or the driver refuses the result.
    bool compile(const DWORD* tokens);

    void use() const { glUseProgram(program); }

private:
    const std::shared_ptr<GlSurface> surface;
    const GLuint program = glCreateProgram();
};

}  // namespace ombrix::d3d9
