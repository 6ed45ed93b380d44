#pragma once

// Owning wrappers of OpenGL object names. Every GL object of the OpenGL back
// end is held by one of these: the wrapper deletes its name when it is
// replaced, reset or destroyed (a name of 0 means none and is never
// deleted). A moved-from wrapper holds 0. Deleting needs the context that
// made the name to be current.

#include <epoxy/gl.h>

#include <cstdint>
#include <utility>

namespace qz::render {

/// How a kind of GL object is deleted.
enum class GlKind : uint8_t { Texture, Buffer, Program, Shader, VertexArray, Framebuffer, Renderbuffer };

/// Deletes one non-zero name of kind `K`.
template <GlKind K>
void deleteGlName(uint32_t name) {
    const GLuint n = name;
    if constexpr (K == GlKind::Texture) glDeleteTextures(1, &n);
    else if constexpr (K == GlKind::Buffer) glDeleteBuffers(1, &n);
    else if constexpr (K == GlKind::Program) glDeleteProgram(n);
    else if constexpr (K == GlKind::Shader) glDeleteShader(n);
    else if constexpr (K == GlKind::VertexArray) glDeleteVertexArrays(1, &n);
    else if constexpr (K == GlKind::Framebuffer) glDeleteFramebuffers(1, &n);
    else glDeleteRenderbuffers(1, &n);
}

/// One owned GL name of kind `K`; 0 = none.
template <GlKind K>
class GlName {
public:
    GlName() = default;
    explicit GlName(uint32_t name) : name_(name) {}
    ~GlName() { reset(); }
    GlName(const GlName&) = delete;
    GlName& operator=(const GlName&) = delete;
    GlName(GlName&& other) noexcept : name_(std::exchange(other.name_, 0u)) {}
    GlName& operator=(GlName&& other) noexcept {
        if (this != &other) reset(std::exchange(other.name_, 0u));
        return *this;
    }

    /// The GL name, 0 when none.
    uint32_t get() const { return name_; }
    explicit operator bool() const { return name_ != 0; }
    /// Deletes the held name (when not 0) and takes `name` in its place.
    void reset(uint32_t name = 0) {
        if (name_ != 0 && name_ != name) deleteGlName<K>(name_);
        name_ = name;
    }
    /// Gives up ownership without deleting; the wrapper then holds 0.
    uint32_t release() { return std::exchange(name_, 0u); }

private:
    uint32_t name_ = 0;
};

using GlTextureName = GlName<GlKind::Texture>;
using GlBufferName = GlName<GlKind::Buffer>;
using GlProgramName = GlName<GlKind::Program>;
using GlShaderName = GlName<GlKind::Shader>;
using GlVertexArrayName = GlName<GlKind::VertexArray>;
using GlFramebufferName = GlName<GlKind::Framebuffer>;
using GlRenderbufferName = GlName<GlKind::Renderbuffer>;

/// Makes a new object of kind `K` with the glCreate* entry point of OpenGL
/// 4.5 (`target` is the texture target for textures, ignored otherwise).
uint32_t createGlName(GlKind kind, uint32_t target = 0);

/// Enables attribute `index` of vertex array `vao`, sets its format
/// (`components` of `type`, `normalized`, `offset` bytes into the vertex)
/// and binds it to buffer binding 0.
void setVertexAttribute(uint32_t vao, uint32_t index, int32_t components, uint32_t type,
                        bool normalized, uint32_t offset);

} // namespace qz::render
