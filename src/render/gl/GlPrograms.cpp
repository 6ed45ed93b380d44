// Compiling and linking the GLSL programs of the OpenGL back end. Every
// failure leaves no shader or program object behind and reports the
// driver's log, cut to 2047 characters.
#include "render/gl/GlPrograms.h"

#include "render/gl/GlObjects.h"

#include <epoxy/gl.h>

#include <initializer_list>
#include <string>

namespace qz::render {
namespace {

/// The log buffer of a failed compile or link: 2048 zero-filled bytes, so
/// at most 2047 characters of the driver's log reach the error text.
constexpr GLsizei kLogBytes = 2048;

std::string shaderLog(GLuint shader) {
    char log[kLogBytes] = {};
    glGetShaderInfoLog(shader, kLogBytes, nullptr, log);
    return std::string(log);
}

std::string programLog(GLuint program) {
    char log[kLogBytes] = {};
    glGetProgramInfoLog(program, kLogBytes, nullptr, log);
    return std::string(log);
}

/// Links the program made of `shaders` (attached in that order). The
/// shader objects are deleted by their owners after the call, when they
/// stay attached to the program until it is deleted.
uint32_t linkShaders(std::initializer_list<GLuint> shaders, std::string& error) {
    GlProgramName program(createGlName(GlKind::Program));
    if (!program) {
        error = "program link failed: cannot create a program object";
        return 0;
    }
    for (GLuint shader : shaders) glAttachShader(program.get(), shader);
    glLinkProgram(program.get());
    GLint status = GL_FALSE;
    glGetProgramiv(program.get(), GL_LINK_STATUS, &status);
    if (status != GL_TRUE) {
        error = "program link failed: " + programLog(program.get());
        return 0; // the wrapper deletes the program
    }
    return program.release();
}

} // namespace

uint32_t compileShader(uint32_t stage, const char* source, std::string& error) {
    GlShaderName shader(createGlName(GlKind::Shader, stage));
    if (!shader) {
        error = "shader compile failed: cannot create a shader object";
        return 0;
    }
    const GLchar* text = source != nullptr ? source : "";
    glShaderSource(shader.get(), 1, &text, nullptr);
    glCompileShader(shader.get());
    GLint status = GL_FALSE;
    glGetShaderiv(shader.get(), GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) {
        error = "shader compile failed: " + shaderLog(shader.get());
        return 0; // the wrapper deletes the shader
    }
    return shader.release();
}

uint32_t linkProgram(const char* vertexSource, const char* fragmentSource, std::string& error) {
    GlShaderName vertex(compileShader(GL_VERTEX_SHADER, vertexSource, error));
    if (!vertex) return 0; // the fragment stage is not compiled
    GlShaderName fragment(compileShader(GL_FRAGMENT_SHADER, fragmentSource, error));
    if (!fragment) return 0; // the vertex shader goes with its wrapper
    const uint32_t program = linkShaders({vertex.get(), fragment.get()}, error);
    // Deleting the shaders only flags them while they stay attached: they go
    // with the program.
    return program;
}

uint32_t linkComputeProgram(const char* source, std::string& error) {
    GlShaderName compute(compileShader(GL_COMPUTE_SHADER, source, error));
    if (!compute) return 0;
    return linkShaders({compute.get()}, error);
}

} // namespace qz::render
