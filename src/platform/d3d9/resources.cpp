/*
 * Backs textures, vertex buffers and pixel shaders with main memory and OpenGL objects. Texels
 * written between LockRect and UnlockRect reach the driver at the unlock, while a vertex buffer's
 * Lock points straight into its storage. The OpenGL calls act on the current context, so the right
 * one must be current beforehand.
 */
#include "platform/d3d9/resources.h"

#include <array>
#include <numeric>
#include <utility>

#include "platform/d3d9/shader_translator.h"

namespace ombrix::d3d9 {
namespace {

constexpr int kPitchAlignment = 128;

}  // namespace

// The pitch is the width rounded up to a multiple of 128: a width of 100 gives 227 & -128 = 128.
Texture::Texture(std::shared_ptr<GlSurface> surface, int width, int height)
    : surface(std::move(surface)),
      width(width),
      height(height),
      pitch((width + kPitchAlignment - 1) & -kPitchAlignment),
      texels(static_cast<std::size_t>(pitch) * height) {
    glGenTextures(1, &name);
    bind();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE8, width, height, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                 nullptr);
}

Texture::~Texture() {
    glDeleteTextures(1, &name);
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* part, DWORD) {
    // The exchange comes last, so a call refused for its level or part does not mark the texture
    // as locked.
    if (level != 0 || part || std::exchange(isLocked, true)) return D3DERR_INVALIDCALL;
    *locked = {pitch, texels.data()};
    return D3D_OK;
}

HRESULT Texture::UnlockRect(UINT level) {
    if (level != 0 || !std::exchange(isLocked, false)) return D3DERR_INVALIDCALL;
    bind();
    // Rows lie `pitch` texels apart, not `width`; without this the picture would be sheared
    // wherever the two differ.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                    texels.data());
    return D3D_OK;
}

HRESULT VertexBuffer::Lock(UINT offset, UINT size, void** data, DWORD) {
    if (std::size_t{offset} + size > contents.size()) return D3DERR_INVALIDCALL;
    *data = contents.data() + offset;
    return D3D_OK;
}

bool PixelShader::compile(const DWORD* tokens) {
    const auto source = translateShader(tokens);
    if (!source) return false;
    const char* text = source->c_str();
    const GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    glAttachShader(program, shader);
    glDeleteShader(shader);  // once the program is
    glLinkProgram(program);
    // A shader that did not compile makes the link fail too, so this one status covers both.
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) return false;

    std::array<GLint, kStages> units;
    std::iota(units.begin(), units.end(), 0);
    // glUniform1iv writes to the program in use, so this one must become current first; it stays
    // current afterwards.
    use();
    glUniform1iv(glGetUniformLocation(program, "stage"), units.size(), units.data());
    return true;
}

}  // namespace ombrix::d3d9
