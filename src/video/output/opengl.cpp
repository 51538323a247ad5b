/*
 * Draws planar YUV frames in a window through a fragment shader, keeping one frame in a pixel
 * buffer object or in plain memory. Opening binds a context, then makes the frame's store, the
 * program, the textures and last the display list, as later steps use what earlier ones left
 * current. A nonzero display list thus marks a finished surface, and lock and display refuse
 * without it. Each display uploads the stored frame again and draws the quad.
 */
#include "video/output/opengl.h"

#include <utility>

#include "pipeline/core/log.h"
#include "platform/gl_context.h"
#include "platform/window.h"

namespace ombrix {
namespace {

constexpr GLenum kTexture = GL_TEXTURE_RECTANGLE_ARB;
constexpr GLenum kUnpackBuffer = GL_PIXEL_UNPACK_BUFFER_ARB;
// The texture units hold the planes in YUV order.
constexpr std::array kSamplers = {"ytex", "utex", "vtex"};  // by texture unit

// ITU-R BT.601, studio range. The coordinate's last two members are the picture's size: no sample
// is taken beyond the centre of its last texel, or the filter would mix the padding in.
constexpr const char* kFragmentShader = R"(
#extension GL_ARB_texture_rectangle : enable
uniform sampler2DRect ytex, utex, vtex;
void main() {
    vec2 at = gl_TexCoord[0].xy;
    vec2 size = gl_TexCoord[0].zw;
    vec2 luma = min(at, size - 0.5);
    vec2 chroma = min(at, size - 1.0) / 2.0;
    float y = 1.1643 * (texture2DRect(ytex, luma).r - 0.0625);
    float u = texture2DRect(utex, chroma).r - 0.5;
    float v = texture2DRect(vtex, chroma).r - 0.5;
    gl_FragColor = vec4(y + 1.5958 * v, y - 0.39173 * u - 0.81290 * v, y + 2.017 * u, 1.0);
}
)";

// Looks for the name anywhere in the driver's list, so callers may leave out the GL_ prefix. A
// null list counts as offering nothing.
bool offers(std::string_view extension) {
    const auto* text = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return text && std::string_view(text).find(extension) != std::string_view::npos;
}

/// Entry points that are of use only together.
struct Fetcher {
    template <typename Function>
    void operator()(Function*& entry, const char* name) {
        // After the first miss the rest are not looked up, and `complete` stays false because an
        // entry not fetched is still null. Entries must therefore start out null, as the members'
        // initialisers ensure.
        if (complete) entry = reinterpret_cast<Function*>(platform::GlContext::function(name));
        complete = entry != nullptr;
    }

    bool complete;
};

void setFixedState() {
    glClearColor(0, 0, 0, 0);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    glShadeModel(GL_FLAT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glClear(GL_COLOR_BUFFER_BIT);
}

/// Makes the unit square fill the rectangle. That is centred, so its distance from the top of the
/// window serves as the one from the bottom.
void project(const SDL_Rect& rect) {
    glViewport(rect.x, rect.y, rect.w, rect.h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, rect.w, 0, rect.h, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The projection spans 0 to w and 0 to h, so scaling by the same sides stretches the unit
    // square over the viewport: for 640 x 480, corner (1, 1) lands on (640, 480).
    glScalef(rect.w, rect.h, 1);
}

}  // namespace

/// What the current context offers beyond OpenGL 1.1.
struct OpenGL::Extensions {
    explicit Extensions(bool wantsBuffers) {
        Fetcher fetch{offers("ARB_fragment_shader") && offers("ARB_multitexture")};
        fetch(activeTexture, "glActiveTextureARB");
        fetch(uniform1i, "glUniform1iARB");
        fetch(getUniformLocation, "glGetUniformLocationARB");
        fetch(shaderSource, "glShaderSourceARB");
        fetch(compileShader, "glCompileShaderARB");
        fetch(createShaderObject, "glCreateShaderObjectARB");
        fetch(createProgramObject, "glCreateProgramObjectARB");
        fetch(attachObject, "glAttachObjectARB");
        fetch(linkProgram, "glLinkProgramARB");
        fetch(useProgramObject, "glUseProgramObjectARB");
        fetch(getObjectParameteriv, "glGetObjectParameterivARB");
        fetch(getInfoLog, "glGetInfoLogARB");
        fetch(detachObject, "glDetachObjectARB");
        fetch(deleteObject, "glDeleteObjectARB");
        hasShaders = fetch.complete;

        // Buffers are optional: without them createBuffer takes plain memory, whereas missing
        // shaders fail the opening.
        fetch = {hasShaders && wantsBuffers && offers("ARB_pixel_buffer_object")};
        fetch(genBuffers, "glGenBuffersARB");
        fetch(bindBuffer, "glBindBufferARB");
        fetch(bufferData, "glBufferDataARB");
        fetch(mapBuffer, "glMapBufferARB");
        fetch(unmapBuffer, "glUnmapBufferARB");
        fetch(deleteBuffers, "glDeleteBuffersARB");
        hasBuffers = fetch.complete;
    }

    bool hasShaders;
    PFNGLACTIVETEXTUREARBPROC activeTexture{};
    PFNGLUNIFORM1IARBPROC uniform1i{};
    PFNGLGETUNIFORMLOCATIONARBPROC getUniformLocation{};
    PFNGLSHADERSOURCEARBPROC shaderSource{};
    PFNGLCOMPILESHADERARBPROC compileShader{};
    PFNGLCREATESHADEROBJECTARBPROC createShaderObject{};
    PFNGLCREATEPROGRAMOBJECTARBPROC createProgramObject{};
    PFNGLATTACHOBJECTARBPROC attachObject{};
    PFNGLLINKPROGRAMARBPROC linkProgram{};
    PFNGLUSEPROGRAMOBJECTARBPROC useProgramObject{};
    PFNGLGETOBJECTPARAMETERIVARBPROC getObjectParameteriv{};
    PFNGLGETINFOLOGARBPROC getInfoLog{};
    PFNGLDETACHOBJECTARBPROC detachObject{};
    PFNGLDELETEOBJECTARBPROC deleteObject{};

    bool hasBuffers;
    PFNGLGENBUFFERSARBPROC genBuffers{};
    PFNGLBINDBUFFERARBPROC bindBuffer{};
    PFNGLBUFFERDATAARBPROC bufferData{};
    PFNGLMAPBUFFERARBPROC mapBuffer{};
    PFNGLUNMAPBUFFERARBPROC unmapBuffer{};
    PFNGLDELETEBUFFERSARBPROC deleteBuffers{};
};

// Loading the driver takes a few pictures' time, so it is done before the first one is due.
OpenGL::OpenGL(const OutputOptions& options, bool usePBO)
    : Output(options), usePBO(usePBO), context(platform::GlContext::create()) {
    logLine("OpenGL: Created OpenGL object");
}

OpenGL::~OpenGL() {
    // The OpenGL objects are deleted through their context, so it must outlive them.
    close();
    context.reset();
    logLine("OpenGL: Destroyed OpenGL object");
}

bool OpenGL::openSurface() {
    if (!screen) {
        logLine("OpenGL: Could not get OpenGL surface!");
        return false;
    }
    // Each mode of the window may be a new one, and SDL may have chosen another visual.
    const platform::NativeWindow window = platform::drawingWindow();
    if (!context || !context->bind(window)) {
        context.reset();
        context = platform::GlContext::create(window);
        if (context && !context->bind(window)) context.reset();
    }
    // Queries and entry points depend on the current context, hence after the binding and anew at
    // each opening. From here on close has work to do, so a failure below can simply return and
    // leave the cleaning up to it.
    gl = std::make_unique<Extensions>(usePBO);
    if (!gl->hasShaders) {
        logLine("OpenGL: Required OpenGL functions not supported!");
        return false;
    }
    // The padding this adds stays out of the picture because the quad carries the true size. For
    // 720 x 576 the luma texture is 768 x 576.
    texWidth = roundUp(width, kTextureAlignment);
    texHeight = roundUp(lines(), kTextureAlignment);
    try {
        createBuffer();
    } catch (const std::bad_alloc&) {
        logLine("OpenGL: Out of memory!");
        return false;
    }
    setFixedState();
    if (!createProgram()) return false;
    createTextures();
    compileQuad();
    return true;
}

std::size_t OpenGL::planeOffset(int unit) const {
    // Chroma planes have half the sides and so a quarter of the bytes. With 768 x 576 the offsets
    // for 0 to 3 are 0, 442368, 552960 and 663552, the last being the whole frame's size.
    const std::size_t lumaBytes = static_cast<std::size_t>(texWidth) * texHeight;
    return unit == 0 ? 0 : lumaBytes + (unit - 1) * (lumaBytes / 4);
}

void OpenGL::createBuffer() {
    const std::size_t bytes = planeOffset(textures.size());
    if (!gl->hasBuffers) {
        buffer = AlignedBuffer(bytes);
        return;
    }
    gl->genBuffers(1, &pbo);
    gl->bindBuffer(kUnpackBuffer, pbo);
    gl->bufferData(kUnpackBuffer, bytes, nullptr, GL_STREAM_DRAW_ARB);
    gl->bindBuffer(kUnpackBuffer, 0);
}

bool OpenGL::createProgram() {
    // Both handles are in members before anything can fail, so that close frees them. There is no
    // vertex shader: the fixed pipeline hands on the quad's coordinates as gl_TexCoord[0].
    program = gl->createProgramObject();
    shader = gl->createShaderObject(GL_FRAGMENT_SHADER_ARB);
    gl->attachObject(program, shader);
    const char* source = kFragmentShader;
    gl->shaderSource(shader, 1, &source, nullptr);
    gl->compileShader(shader);
    if (!succeeded(shader, GL_OBJECT_COMPILE_STATUS_ARB, "Error compiling fragment shader")) {
        return false;
    }
    gl->linkProgram(program);
    if (!succeeded(program, GL_OBJECT_LINK_STATUS_ARB, "Error linking program")) return false;
    // It stays in use until close: createTextures needs that to set the samplers, and display to
    // draw.
    gl->useProgramObject(program);
    return true;
}

/// Where not, it logs the complaint and the driver's reasons.
bool OpenGL::succeeded(GLhandleARB object, GLenum status, const char* complaint) const {
    GLint good = 0;
    gl->getObjectParameteriv(object, status, &good);
    if (good) return true;
    logLine("OpenGL: %s", complaint);

    GLint length = 0;
    gl->getObjectParameteriv(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
    if (length >= 1) {
        std::string reasons(length, '\0');
        gl->getInfoLog(object, length, nullptr, reasons.data());
        // The length counts the terminating null, at which c_str() ends the text. Adding the
        // comparison's result skips one leading blank.
        logLine("OpenGL: %s", reasons.c_str() + reasons.starts_with(' '));
    }
    return false;
}

void OpenGL::createTextures() {
    glGenTextures(textures.size(), textures.data());
    for (const int unit : {1, 2, 0}) {
        gl->activeTexture(GL_TEXTURE0_ARB + unit);
        glEnable(kTexture);
        glBindTexture(kTexture, textures[unit]);
        gl->uniform1i(gl->getUniformLocation(program, kSamplers[unit]), unit);
        // GL_CLAMP would blend the border colour into the left and top edges.
        glTexParameteri(kTexture, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(kTexture, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(kTexture, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(kTexture, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    }
}

void OpenGL::compileQuad() {
    displayList = glGenLists(1);
    glNewList(displayList, GL_COMPILE);
    glBegin(GL_QUADS);
    for (const auto& [x, y] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}}) {
        // Texture rows run down and the square's y runs up, hence 1 - y: for 720 x 576, corner (0,
        // 0) gets (0, 576) and (1, 1) gets (720, 0). The list fixes these numbers, so another size
        // needs a new opening.
        glTexCoord4i(x * width, (1 - y) * lines(), width, lines());
        glVertex2i(x, y);
    }
    glEnd();
    glEndList();
}

std::optional<Output::Target> OpenGL::lock() {
    if (!displayList) return std::nullopt;
    std::uint8_t* frame = buffer.data();
    if (pbo) {
        gl->bindBuffer(kUnpackBuffer, pbo);
        frame = static_cast<std::uint8_t*>(gl->mapBuffer(kUnpackBuffer, GL_WRITE_ONLY_ARB));
    }
    if (!frame) return std::nullopt;
    const std::array units{frame + planeOffset(0), frame + planeOffset(1), frame + planeOffset(2)};
    return Target{fromYuvOrder<TargetPlanes>(units), pitchesForLuma(texWidth)};
}

void OpenGL::unlock() {
    if (!pbo) return;
    // OpenGL may not read from a buffer that is still mapped, so this must come before upload.
    gl->unmapBuffer(kUnpackBuffer);
    gl->bindBuffer(kUnpackBuffer, 0);
}

bool OpenGL::display(const SDL_Rect& rect) {
    if (!displayList) return false;
    // The matrices last between frames, so they are set only when the rectangle changes. As close
    // empties `lastRect` and no rectangle shown is empty, the first display after an opening sets
    // them.
    if (std::exchange(lastRect, rect) != rect) project(rect);
    // Clearing is not confined to the viewport, so the borders around the picture turn black too.
    glClear(GL_COLOR_BUFFER_BIT);
    upload();
    glCallList(displayList);
    context->swap();
    return true;
}

void OpenGL::upload() const {
    if (pbo) gl->bindBuffer(kUnpackBuffer, pbo);
    // A bound buffer object takes offsets in the place of addresses.
    const auto frame = reinterpret_cast<std::uintptr_t>(buffer.data());
    // With a buffer object in use the plain buffer is empty, and the sums below are bare offsets
    // as long as its address is null.
    for (const int unit : {0, 1, 2}) {
        const int shift = chromaShift(planeAtYuv(unit));
        gl->activeTexture(GL_TEXTURE0_ARB + unit);
        // The padded size is uploaded, as planeOffset lays it out: at 768 x 576 a chroma plane is
        // 384 x 288, or 110592 bytes.
        glTexImage2D(kTexture, 0, GL_LUMINANCE, texWidth >> shift, texHeight >> shift, 0,
                     GL_LUMINANCE, GL_UNSIGNED_BYTE,
                     reinterpret_cast<const void*>(frame + planeOffset(unit)));
    }
    if (pbo) gl->bindBuffer(kUnpackBuffer, 0);
}

void OpenGL::close() {
    if (!gl) return;
    lastRect = {};
    if (displayList) glDeleteLists(displayList, 1);
    if (textures[0]) glDeleteTextures(textures.size(), textures.data());
    if (pbo) gl->deleteBuffers(1, &pbo);
    if (program) {
        // A program in use would only be marked for deletion, so it is taken out of use first.
        gl->useProgramObject(0);
        gl->detachObject(program, shader);
        gl->deleteObject(shader);
        gl->deleteObject(program);
    }
    displayList = pbo = shader = program = 0;
    textures = {};
    buffer = {};
    gl.reset();
    // The context object is kept, and the next opening tries to bind it again.
    if (context) context->release();
}

}  // namespace ombrix
