/*
 * Turns a shader's token stream into GLSL text in a single pass. A Translator walks the tokens
 * with one cursor, `next`, and appends a statement to `body` for each instruction; `written`
 * remembers which registers have been declared, so that nothing is read before it has a value. Any
 * check that fails throws Refusal from whatever depth, and translateShader turns that into an
 * empty result, dropping the partial text.
 */
#include "platform/d3d9/shader_translator.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <set>

#include "platform/d3d9/shader_tokens.h"

namespace ombrix::d3d9 {
namespace {

using namespace ps;

constexpr DWORD kConstants = 8;
constexpr DWORD kSwizzleBits = 0xFF << kComponentShift;
constexpr const char* kComponents = "xyzw";

struct Refusal {};

void require(bool condition) {
    if (!condition) throw Refusal{};
}

/// Any bit of a modifier makes it no register.
std::string nameOf(DWORD reg) {
    // The subtraction is unsigned, so one comparison refuses numbers on both sides: r0 gives
    // 0x80000000 - 0xA0000000 = 0xE0000000, far above 8.
    if (reg - c(0) < kConstants) return "c" + std::to_string(reg - c(0));
    require(reg - r(0) < kStages);
    return "r" + std::to_string(reg - r(0));
}

/// The same text in every locale.
std::string literal(DWORD bits) {
    const auto value = std::bit_cast<float>(bits);
    // Infinity and NaN have no GLSL literal. The scientific form below always has an exponent, so
    // 1 becomes "1e+00", a float and not an int.
    require(std::isfinite(value));
    char text[32];
    return {text, std::to_chars(text, std::end(text), value, std::chars_format::scientific).ptr};
}

class Translator {
public:
    explicit Translator(const DWORD* tokens) : next(tokens) {}

    std::string translate() {
        require(*next++ == kVersion14);
        for (DWORD opcode; (opcode = *next++) != kEnd;) instruction(opcode);
        // Without a write to r0 the last line of the shader would name an undeclared variable.
        require(written.contains(r(0)));
        return "uniform sampler2D stage[" + std::to_string(kStages) + "];\nvoid main() {\n" + body +
               "gl_FragColor = r0;\n}\n";
    }

private:
    void instruction(DWORD opcode) {
        require(opcode == kDef || opcode == kTexld || opcode == kSub || opcode == kDp3);
        const DWORD destination = *next++;
        // Only the write mask is taken off; any other extra bit stays and puts the register out of
        // range in the check below.
        const DWORD reg = destination & ~kAll;
        require(opcode == kDef ? reg - c(0) < kConstants : reg - r(0) < kStages);
        if (opcode == kDef) return assign(destination, constant());
        if (opcode == kTexld) return assign(destination, sample(reg - r(0)));

        // Two statements fix the order in which the tokens are consumed, which within one
        // expression would be unspecified; `sub` depends on it.
        const std::string a = source();
        const std::string b = source();
        assign(destination,
               opcode == kSub ? a + " - " + b : "vec4(dot(" + a + ".xyz, " + b + ".xyz))");
    }

    std::string constant() {
        std::string text = "vec4(";
        for (int i = 0; i < 4; ++i) text += literal(*next++) + (i < 3 ? ", " : ")");
        return text;
    }

    std::string sample(DWORD stage) {
        require(*next++ == (t(0) | kXyzw));
        return "texture2D(stage[" + std::to_string(stage) + "], gl_TexCoord[0].xy)";
    }

    std::string source() {
        const DWORD token = *next++;
        // A constant too must have had its `def` earlier in the stream.
        require(written.contains(token & ~kSwizzleBits));
        std::string text = nameOf(token & ~kSwizzleBits) + ".";
        // Component i is chosen by bits 16 + 2i and 17 + 2i: the selector 0xE4 is 11 10 01 00 in
        // binary, which from the low end reads x, y, z, w.
        for (int i = 0; i < 4; ++i) text += kComponents[token >> (kComponentShift + 2 * i) & 3];
        return text;
    }

    void assign(DWORD destination, const std::string& value) {
        require(destination & kAll);
        const DWORD reg = destination & ~kAll;
        // The first write declares the register with zeros, so components that the mask leaves out
        // still have a value.
        if (written.insert(reg).second) body += "vec4 " + nameOf(reg) + " = vec4(0.0);\n";
        std::string mask = ".";
        for (int i = 0; i < 4; ++i) {
            if (destination & kWriteR << i) mask += kComponents[i];
        }
        // The mask stands on both sides, so each component takes its own counterpart. Writing red
        // and blue of r0 gives `r0.xz = (...).xz;`.
        body += nameOf(reg) + mask + " = (" + value + ")" + mask + ";\n";
    }

    const DWORD* next;
    std::set<DWORD> written;
    std::string body;
};

}  // namespace

std::optional<std::string> translateShader(const DWORD* tokens) {
    try {
        return Translator(tokens).translate();
    } catch (const Refusal&) {
        return std::nullopt;
    }
}

}  // namespace ombrix::d3d9
