#include "render/gl/GlObjects.h"

namespace qz::render {

uint32_t createGlName(GlKind kind, uint32_t target) {
    GLuint name = 0;
    switch (kind) {
    case GlKind::Texture: glCreateTextures(target, 1, &name); break;
    case GlKind::Buffer: glCreateBuffers(1, &name); break;
    case GlKind::Program: name = glCreateProgram(); break;
    case GlKind::Shader: name = glCreateShader(target); break;
    case GlKind::VertexArray: glCreateVertexArrays(1, &name); break;
    case GlKind::Framebuffer: glCreateFramebuffers(1, &name); break;
    case GlKind::Renderbuffer: glCreateRenderbuffers(1, &name); break;
    }
    return name;
}

void setVertexAttribute(uint32_t vao, uint32_t index, int32_t components, uint32_t type,
                        bool normalized, uint32_t offset) {
    glEnableVertexArrayAttrib(vao, index);
    glVertexArrayAttribFormat(vao, index, components, type, normalized ? GL_TRUE : GL_FALSE, offset);
    glVertexArrayAttribBinding(vao, index, 0);
}

} // namespace qz::render
