#pragma once

#include <GL/gl.h>

#include "pipeline/core/aligned_buffer.h"
#include "platform/gl_context.h"
#include "video/output/output.h"

namespace ombrix {

/// Shows frames as three textures on one quad, through a fragment shader that converts them to
/// RGB. It draws into SDL's window through an OpenGL context of its own, which is current on the
/// thread that opened it, on the window, while it is open.
class OpenGL : public Output {
public:
    /// `usePBO`: write frames into the driver's memory, where it offers that.
    OpenGL(const OutputOptions& options, bool usePBO);
    ~OpenGL() override;

    bool display(const SDL_Rect& rect) override;
    void close() final;

private:
    struct Extensions;

    bool openSurface() override;
    std::optional<Target> lock() override;
    void unlock() override;

    void createBuffer();
    bool createProgram();
    bool succeeded(GLhandleARB object, GLenum status, const char* complaint) const;
    void createTextures();
    void compileQuad();
    void upload() const;

    /// Where a texture unit's plane begins in the frame, in YUV order, and then the frame's end.
    std::size_t planeOffset(int unit) const;

    const bool usePBO;
    std::unique_ptr<platform::GlContext> context;
    std::unique_ptr<const Extensions> gl;    // while the context is bound
    std::array<GLuint, kPlanes> textures{};  // by unit, in YUV order
    AlignedBuffer buffer;                    // the frame, unless `pbo` holds it
    int texWidth = 0;
    int texHeight = 0;
    GLhandleARB shader = 0;
    GLhandleARB program = 0;
    GLuint displayList = 0;
    GLuint pbo = 0;
    SDL_Rect lastRect{};
};

}  // namespace ombrix
