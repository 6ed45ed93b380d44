#include "GlRun.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace qz::render::test {
namespace {

// The test process's one hidden window and context, made on first use and
// kept until the process ends: tearing the driver down at exit unloads it
// with allocations the leak checker can no longer attribute. A test that
// ends the platform layer (SDL_Quit, as the program's own session does)
// takes them with it: the next use makes them again.
class Context {
public:
    Context() { make(); }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    /// Empty when the context is current on this thread, else why not.
    const std::string& why() {
        if (why_.empty() && SDL_GL_GetCurrentContext() != gl_) {
            if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
                // Shut down since: the window and the context are gone.
                window_ = nullptr;
                gl_ = nullptr;
                make();
            } else if (SDL_GL_MakeCurrent(window_, gl_) != 0) {
                why_ = std::string("SDL_GL_MakeCurrent: ") + SDL_GetError();
            }
        }
        return why_;
    }

private:
    void make() {
        // Mesa's llvmpipe offers 4.5 core; these raise it to 4.6 for the
        // shared sources' "#version 460". Values already set are kept.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("MESA_GL_VERSION_OVERRIDE", "4.6", 0);
        setenv("MESA_GLSL_VERSION_OVERRIDE", "460", 0);
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            why_ = std::string("SDL_Init: ") + SDL_GetError();
            return;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 6);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        window_ = SDL_CreateWindow("qz tests", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window_) {
            why_ = std::string("SDL_CreateWindow: ") + SDL_GetError();
            return;
        }
        gl_ = SDL_GL_CreateContext(window_);
        if (!gl_) {
            why_ = std::string("SDL_GL_CreateContext: ") + SDL_GetError();
            return;
        }
        if (epoxy_gl_version() < 46) why_ = "the context offers OpenGL " + std::to_string(epoxy_gl_version());
    }

    SDL_Window* window_ = nullptr;
    SDL_GLContext gl_ = nullptr;
    std::string why_;
};

Context& context() {
    static Context* c = new Context;
    return *c;
}

void requireContext() {
    if (const std::string why = glUnavailable(); !why.empty())
        throw std::runtime_error("no OpenGL 4.6 context: " + why);
}

// Owners of GL names, deleted with the given function.
template <void (*Delete)(GLuint)>
class Name {
public:
    explicit Name(GLuint name = 0) : name_(name) {}
    Name(Name&& other) noexcept : name_(std::exchange(other.name_, 0)) {}
    Name& operator=(Name&& other) noexcept {
        std::swap(name_, other.name_);
        return *this;
    }
    ~Name() {
        if (name_) Delete(name_);
    }
    GLuint get() const { return name_; }

private:
    GLuint name_;
};

void deleteBuffer(GLuint n) { glDeleteBuffers(1, &n); }
void deleteTexture(GLuint n) { glDeleteTextures(1, &n); }
void deleteFramebuffer(GLuint n) { glDeleteFramebuffers(1, &n); }
void deleteVertexArray(GLuint n) { glDeleteVertexArrays(1, &n); }
void deleteProgram(GLuint n) { glDeleteProgram(n); }
void deleteShader(GLuint n) { glDeleteShader(n); }

using Buffer = Name<deleteBuffer>;
using Texture = Name<deleteTexture>;
using Framebuffer = Name<deleteFramebuffer>;
using VertexArray = Name<deleteVertexArray>;
using Program = Name<deleteProgram>;
using Shader = Name<deleteShader>;

const char* stageName(GLenum stage) {
    switch (stage) {
    case GL_VERTEX_SHADER: return "vertex";
    case GL_FRAGMENT_SHADER: return "fragment";
    default: return "compute";
    }
}

Shader compile(GLenum stage, const std::string& source) {
    Shader shader(glCreateShader(stage));
    const char* text = source.c_str();
    glShaderSource(shader.get(), 1, &text, nullptr);
    glCompileShader(shader.get());
    GLint ok = 0;
    glGetShaderiv(shader.get(), GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader.get(), GL_INFO_LOG_LENGTH, &length);
        std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
        glGetShaderInfoLog(shader.get(), length, nullptr, log.data());
        throw std::runtime_error(std::string(stageName(stage)) + " shader does not compile: " + log);
    }
    return shader;
}

Program link(std::initializer_list<std::pair<GLenum, const std::string*>> stages) {
    std::vector<Shader> shaders;
    for (const auto& [stage, source] : stages) shaders.push_back(compile(stage, *source));
    Program program(glCreateProgram());
    for (const Shader& s : shaders) glAttachShader(program.get(), s.get());
    glLinkProgram(program.get());
    GLint ok = 0;
    glGetProgramiv(program.get(), GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(program.get(), GL_INFO_LOG_LENGTH, &length);
        std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
        glGetProgramInfoLog(program.get(), length, nullptr, log.data());
        throw std::runtime_error("program does not link: " + log);
    }
    return program;
}

Buffer makeBuffer(const void* data, size_t bytes) {
    GLuint name = 0;
    glCreateBuffers(1, &name);
    Buffer buffer(name);
    // A zero-sized store cannot be bound; keep at least one vec4.
    std::vector<uint8_t> zeros;
    if (!data || bytes < 16) {
        zeros.assign(std::max<size_t>(bytes, 16), 0);
        if (data) std::copy_n(static_cast<const uint8_t*>(data), bytes, zeros.begin());
        data = zeros.data();
        bytes = zeros.size();
    }
    glNamedBufferData(buffer.get(), static_cast<GLsizeiptr>(bytes), data, GL_DYNAMIC_COPY);
    return buffer;
}

Texture makeTexture(const GlTexture& t) {
    const int layers = std::max(t.layers, 1);
    const size_t channels = t.depthCompare ? 1 : 4;
    const size_t floats = static_cast<size_t>(t.width) * t.height * layers * channels;
    if (!t.data.empty() && t.data.size() != floats)
        throw std::runtime_error("texture data holds " + std::to_string(t.data.size()) + " floats, not " +
                                 std::to_string(floats));
    const GLenum target = t.layers > 0 ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
    const GLenum format = t.depthCompare ? GL_DEPTH_COMPONENT32F : t.halfFloat ? GL_RGBA16F : GL_RGBA32F;
    const GLenum pixelFormat = t.depthCompare ? GL_DEPTH_COMPONENT : GL_RGBA;
    GLuint name = 0;
    glCreateTextures(target, 1, &name);
    Texture texture(name);
    const GLsizei levels = std::max(t.levels, 1);
    const std::vector<float> zeros(t.data.empty() ? floats : 0, 0.0f);
    const float* pixels = t.data.empty() ? zeros.data() : t.data.data();
    if (t.layers > 0) {
        glTextureStorage3D(name, levels, format, t.width, t.height, layers);
        glTextureSubImage3D(name, 0, 0, 0, 0, t.width, t.height, layers, pixelFormat, GL_FLOAT, pixels);
    } else {
        glTextureStorage2D(name, levels, format, t.width, t.height);
        glTextureSubImage2D(name, 0, 0, 0, t.width, t.height, pixelFormat, GL_FLOAT, pixels);
    }
    if (levels > 1 && !t.depthCompare) glGenerateTextureMipmap(name);
    const GLint mag = t.linear ? GL_LINEAR : GL_NEAREST;
    const GLint min = levels > 1 ? (t.linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST) : mag;
    glTextureParameteri(name, GL_TEXTURE_MIN_FILTER, min);
    glTextureParameteri(name, GL_TEXTURE_MAG_FILTER, mag);
    const GLint wrap = t.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTextureParameteri(name, GL_TEXTURE_WRAP_S, wrap);
    glTextureParameteri(name, GL_TEXTURE_WRAP_T, wrap);
    if (t.depthCompare) {
        glTextureParameteri(name, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTextureParameteri(name, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    glBindTextureUnit(static_cast<GLuint>(t.unit), name);
    if (t.imageUnit >= 0)
        glBindImageTexture(static_cast<GLuint>(t.imageUnit), name, t.imageLevel, GL_TRUE, 0, GL_READ_WRITE,
                           format);
    return texture;
}

void setUniform(GLuint program, const GlUniform& u) {
    const GLint at = u.location;
    if (!u.ints.empty()) {
        const int32_t* v = u.ints.data();
        switch (u.ints.size()) {
        case 1: glProgramUniform1iv(program, at, 1, v); return;
        case 2: glProgramUniform2iv(program, at, 1, v); return;
        case 3: glProgramUniform3iv(program, at, 1, v); return;
        case 4: glProgramUniform4iv(program, at, 1, v); return;
        default: throw std::runtime_error("an int uniform holds 1 to 4 values");
        }
    }
    const float* v = u.floats.data();
    switch (u.floats.size()) {
    case 1: glProgramUniform1fv(program, at, 1, v); return;
    case 2: glProgramUniform2fv(program, at, 1, v); return;
    case 3: glProgramUniform3fv(program, at, 1, v); return;
    case 4: glProgramUniform4fv(program, at, 1, v); return;
    case 16: glProgramUniformMatrix4fv(program, at, 1, GL_FALSE, v); return;
    default: throw std::runtime_error("a float uniform holds 1 to 4 or 16 values");
    }
}

// Everything a run binds, alive until the run's results are read.
struct Bindings {
    Buffer in;
    Buffer out;
    std::vector<Texture> textures;
    std::vector<Buffer> blocks;
};

Bindings bind(GLuint program, const GlRun& run, size_t outputCount) {
    Bindings b;
    b.in = makeBuffer(run.input.data(), run.input.size() * sizeof(float));
    b.out = makeBuffer(nullptr, outputCount * sizeof(float));
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 6, b.in.get());
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 7, b.out.get());
    for (const GlTexture& t : run.textures) b.textures.push_back(makeTexture(t));
    for (const GlUniformBlock& block : run.blocks) {
        b.blocks.push_back(makeBuffer(block.bytes.data(), block.bytes.size()));
        glBindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(block.binding), b.blocks.back().get());
    }
    for (const GlUniform& u : run.uniforms) setUniform(program, u);
    return b;
}

std::vector<float> readOut(const Bindings& b, size_t outputCount) {
    glMemoryBarrier(GL_ALL_BARRIER_BITS);
    std::vector<float> out(outputCount, 0.0f);
    if (outputCount)
        glGetNamedBufferSubData(b.out.get(), 0, static_cast<GLsizeiptr>(outputCount * sizeof(float)), out.data());
    return out;
}

// An RGBA32F colour target of the given size, bound for drawing.
struct Target {
    Texture colour;
    Framebuffer framebuffer;
};

Target makeTarget(int width, int height, std::span<const float, 4> clear) {
    if (width <= 0 || height <= 0) throw std::runtime_error("target size must be positive");
    Target t;
    GLuint name = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &name);
    t.colour = Texture(name);
    glTextureStorage2D(name, 1, GL_RGBA32F, width, height);
    GLuint fb = 0;
    glCreateFramebuffers(1, &fb);
    t.framebuffer = Framebuffer(fb);
    glNamedFramebufferTexture(fb, GL_COLOR_ATTACHMENT0, name, 0);
    if (glCheckNamedFramebufferStatus(fb, GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        throw std::runtime_error("the RGBA32F target is incomplete");
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glClearNamedFramebufferfv(fb, GL_COLOR, 0, clear.data());
    return t;
}

std::vector<float> readTarget(const Target& t, int width, int height) {
    glFinish();
    std::vector<float> pixels(static_cast<size_t>(width) * height * 4);
    glGetTextureImage(t.colour.get(), 0, GL_RGBA, GL_FLOAT, static_cast<GLsizei>(pixels.size() * sizeof(float)),
                      pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return pixels;
}

const std::string kFullScreenVs =
    "#version 460 core\n"
    "void main() {\n"
    "    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);\n"
    "    gl_Position = vec4(2.0 * p - 1.0, 0.0, 1.0);\n"
    "}\n";

} // namespace

std::string glUnavailable() { return context().why(); }

std::vector<float> runCompute(const std::string& source, const GlRun& run, size_t outputCount, uint32_t groupsX,
                              uint32_t groupsY, uint32_t groupsZ) {
    requireContext();
    const Program program = link({{GL_COMPUTE_SHADER, &source}});
    const Bindings b = bind(program.get(), run, outputCount);
    glUseProgram(program.get());
    glDispatchCompute(groupsX, groupsY, groupsZ);
    std::vector<float> out = readOut(b, outputCount);
    glUseProgram(0);
    return out;
}

std::vector<float> runFragment(const std::string& fragment, const GlRun& run, int width, int height,
                               size_t outputCount, std::vector<float>* out) {
    requireContext();
    const Program program = link({{GL_VERTEX_SHADER, &kFullScreenVs}, {GL_FRAGMENT_SHADER, &fragment}});
    const Bindings b = bind(program.get(), run, outputCount);
    const Target target = makeTarget(width, height, kNoClear);
    GLuint vao = 0;
    glCreateVertexArrays(1, &vao);
    const VertexArray array(vao);
    glBindVertexArray(vao);
    glUseProgram(program.get());
    glDrawArrays(GL_TRIANGLES, 0, 3);
    if (out) *out = readOut(b, outputCount);
    std::vector<float> pixels = readTarget(target, width, height);
    glUseProgram(0);
    glBindVertexArray(0);
    return pixels;
}

std::vector<float> runDraw(const std::string& vertex, const std::string& fragment, const GlRun& run,
                           std::span<const GlAttribute> attributes, std::span<const float> vertexData, int width,
                           int height, bool points, std::span<const float, 4> clear, size_t outputCount,
                           std::vector<float>* out) {
    requireContext();
    int stride = 0;
    for (const GlAttribute& a : attributes) stride += a.size;
    if (stride <= 0 || vertexData.size() % static_cast<size_t>(stride) != 0)
        throw std::runtime_error("vertex data is not a whole number of vertices");
    const Program program = link({{GL_VERTEX_SHADER, &vertex}, {GL_FRAGMENT_SHADER, &fragment}});
    const Bindings b = bind(program.get(), run, outputCount);
    const Target target = makeTarget(width, height, clear);
    const Buffer vertices = makeBuffer(vertexData.data(), vertexData.size_bytes());
    GLuint vao = 0;
    glCreateVertexArrays(1, &vao);
    const VertexArray array(vao);
    glVertexArrayVertexBuffer(vao, 0, vertices.get(), 0, stride * static_cast<GLsizei>(sizeof(float)));
    GLuint offset = 0;
    for (const GlAttribute& a : attributes) {
        const GLuint location = static_cast<GLuint>(a.location);
        glEnableVertexArrayAttrib(vao, location);
        glVertexArrayAttribFormat(vao, location, a.size, GL_FLOAT, GL_FALSE, offset);
        glVertexArrayAttribBinding(vao, location, 0);
        offset += static_cast<GLuint>(a.size) * sizeof(float);
    }
    glBindVertexArray(vao);
    glUseProgram(program.get());
    glDrawArrays(points ? GL_POINTS : GL_TRIANGLES, 0,
                 static_cast<GLsizei>(vertexData.size() / static_cast<size_t>(stride)));
    if (out) *out = readOut(b, outputCount);
    std::vector<float> pixels = readTarget(target, width, height);
    glUseProgram(0);
    glBindVertexArray(0);
    return pixels;
}

} // namespace qz::render::test
