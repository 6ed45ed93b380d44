#include "tools/asset/Rasteriser.h"

#include "scene/TextureDecode.h"
#include "tools/asset/OutputFile.h"

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

namespace qz::tools::asset {
namespace {

constexpr uint8_t kBackground = 32;
constexpr float kUntextured = 200.0f;
constexpr float kMargin = 1.02f; // the larger extent fills 1/1.02 of the image

/// Level 0 of a scene texture, converted to RGBA8 (rows from the top).
struct TexelImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba; ///< width x height x 4 bytes, or empty when not decodable
};

/// Texture id to level 0 texels; a later texture of an id replaces an earlier one.
std::map<uint32_t, TexelImage> decodeTextures(const scene::SceneData& scene) {
    std::map<uint32_t, TexelImage> table;
    for (const scene::Texture& texture : scene.textures) {
        TexelImage& image = table[texture.id];
        image = TexelImage{};
        if (texture.levels.empty()) continue;
        const scene::TextureLevel& top = texture.levels.front();
        image.width = top.width;
        image.height = top.height;
        image.rgba = scene::decodeRgba8(texture.format, top.width, top.height, top.data.data(), top.data.size());
    }
    return table;
}

/// `value` wrapped into [0, count) the way ((x mod N) + N) mod N does with a
/// truncating remainder; exact for every integer a float holds.
uint32_t wrap(float value, uint32_t count) {
    double r = std::fmod(double(value), double(count));
    if (r < 0) r += count;
    return std::min(uint32_t(r), count - 1);
}

/// The base colour of a pixel: the texel at `uv` (repeating, the second
/// coordinate not flipped) or the untextured grey.
glm::vec3 baseColour(const TexelImage* texture, glm::vec2 uv) {
    if (!texture || texture->rgba.empty() || texture->width == 0 || texture->height == 0) return glm::vec3(kUntextured);
    const float column = std::floor(uv.x * float(texture->width));
    const float row = std::floor(uv.y * float(texture->height));
    if (!std::isfinite(column) || !std::isfinite(row)) return glm::vec3(kUntextured);
    const size_t texel = (size_t(wrap(row, texture->height)) * texture->width + wrap(column, texture->width)) * 4;
    return {float(texture->rgba[texel]), float(texture->rgba[texel + 1]), float(texture->rgba[texel + 2])};
}

/// A channel value limited to 0..255 and truncated (not-a-number gives 255).
uint8_t channel(float value) {
    if (!(value < 255.0f)) return 255;
    return value > 0.0f ? uint8_t(value) : 0;
}

/// One triangle corner on the screen with what is interpolated across it.
struct Corner {
    glm::vec2 screen{};
    float depth = 0.0f;
    glm::vec3 normal{};
    glm::vec2 uv{};
};

/// The mapping of world positions to the screen, fitted to the scene's box.
class Fit {
public:
    Fit(const scene::SceneData& scene, ViewAxes axes, uint32_t size) : axes_(axes), half_(float(size) * 0.5f) {
        constexpr float inf = std::numeric_limits<float>::infinity();
        glm::vec3 lo(inf), hi(-inf);
        for (const scene::Mesh& mesh : scene.meshes)
            for (const scene::Vertex& vertex : mesh.vertices) {
                lo = glm::min(lo, vertex.position);
                hi = glm::max(hi, vertex.position);
            }
        scale_ = float(size) / (std::max(hi[axes.u] - lo[axes.u], hi[axes.v] - lo[axes.v]) * kMargin);
        centreU_ = (lo[axes.u] + hi[axes.u]) * 0.5f;
        centreV_ = (lo[axes.v] + hi[axes.v]) * 0.5f;
    }

    Corner corner(const scene::Vertex& vertex) const {
        const glm::vec3& p = vertex.position;
        return {{(p[axes_.u] - centreU_) * scale_ + half_, half_ - (p[axes_.v] - centreV_) * scale_},
                p[axes_.depth] * axes_.depthSign,
                vertex.normal,
                vertex.uv};
    }

private:
    ViewAxes axes_;
    float half_;
    float scale_ = 0.0f;
    float centreU_ = 0.0f;
    float centreV_ = 0.0f;
};

/// The image with its depth buffer.
class Canvas {
public:
    explicit Canvas(uint32_t size) : size_(size), depth_(size_t(size) * size, -std::numeric_limits<float>::infinity()) {
        image_.size = size;
        image_.rgb.assign(size_t(size) * size * 3, kBackground);
    }

    void drawTriangle(const Corner& a, const Corner& b, const Corner& c, const TexelImage* texture);

    Image take() { return std::move(image_); }

private:
    /// The clamped pixel range [first, last] covering [lo, hi]; false when empty.
    bool pixelRange(float lo, float hi, uint32_t& first, uint32_t& last) const {
        const float from = std::max(0.0f, std::floor(lo));
        const float to = std::min(float(size_) - 1.0f, std::ceil(hi));
        if (!(from <= to)) return false;
        first = uint32_t(from);
        last = std::min(uint32_t(to), size_ - 1);
        return first <= last;
    }

    void shadePixel(uint32_t column, uint32_t row, const Corner& a, const Corner& b, const Corner& c, float wA,
                    float wB, float wC, const TexelImage* texture);

    uint32_t size_;
    Image image_;
    std::vector<float> depth_;
};

bool finite(const Corner& corner) { return std::isfinite(corner.screen.x) && std::isfinite(corner.screen.y); }

void Canvas::drawTriangle(const Corner& a, const Corner& b, const Corner& c, const TexelImage* texture) {
    if (!finite(a) || !finite(b) || !finite(c)) return;
    const glm::vec2 A = a.screen, B = b.screen, C = c.screen;
    const float area = (B.x - A.x) * (C.y - A.y) - (C.x - A.x) * (B.y - A.y);
    if (area == 0.0f) return;
    uint32_t c0, c1, r0, r1;
    if (!pixelRange(std::min({A.x, B.x, C.x}), std::max({A.x, B.x, C.x}), c0, c1)) return;
    if (!pixelRange(std::min({A.y, B.y, C.y}), std::max({A.y, B.y, C.y}), r0, r1)) return;
    for (uint32_t row = r0; row <= r1; ++row) {
        const float Y = float(row) + 0.5f;
        for (uint32_t column = c0; column <= c1; ++column) {
            const float X = float(column) + 0.5f;
            const float wA = ((B.x - X) * (C.y - Y) - (C.x - X) * (B.y - Y)) / area;
            const float wB = ((C.x - X) * (A.y - Y) - (A.x - X) * (C.y - Y)) / area;
            const float wC = 1.0f - wA - wB;
            if (wA < 0.0f || wB < 0.0f || wC < 0.0f) continue;
            shadePixel(column, row, a, b, c, wA, wB, wC, texture);
        }
    }
}

void Canvas::shadePixel(uint32_t column, uint32_t row, const Corner& a, const Corner& b, const Corner& c, float wA,
                        float wB, float wC, const TexelImage* texture) {
    const size_t pixel = size_t(row) * size_ + column;
    const float depth = wA * a.depth + wB * b.depth + wC * c.depth;
    if (depth_[pixel] >= depth) return;
    depth_[pixel] = depth;
    const glm::vec3 n = wA * a.normal + wB * b.normal + wC * c.normal;
    const float shade = std::fabs(0.4f * n.x - 0.7f * n.y + 0.6f * n.z) * 0.65f / (glm::length(n) + 0.000001f) + 0.35f;
    const glm::vec3 base = baseColour(texture, wA * a.uv + wB * b.uv + wC * c.uv);
    uint8_t* out = &image_.rgb[pixel * 3];
    for (int k = 0; k < 3; ++k) out[k] = channel(base[k] * shade);
}

} // namespace

ViewAxes viewAxes(std::string_view view) {
    if (view == "top") return {0, 1, 2, 1.0f};
    if (view == "side") return {1, 2, 0, 1.0f};
    return {0, 2, 1, -1.0f};
}

Image rasteriseScene(const scene::SceneData& scene, std::string_view view, int32_t size, bool textured) {
    if (size < 0 || size > kMaxImageSize)
        throw std::invalid_argument("image size " + std::to_string(size) + " is out of range (0.." +
                                    std::to_string(kMaxImageSize) + ")");
    const uint32_t s = uint32_t(size);
    const Fit fit(scene, viewAxes(view), s);
    const std::map<uint32_t, TexelImage> textures = textured ? decodeTextures(scene) : std::map<uint32_t, TexelImage>{};
    Canvas canvas(s);
    for (const scene::Mesh& mesh : scene.meshes) {
        const size_t vertexCount = mesh.vertices.size();
        for (const scene::SubMesh& sub : mesh.subMeshes) {
            const auto found = textures.find(sub.texture);
            const TexelImage* texture = found == textures.end() ? nullptr : &found->second;
            const uint64_t end = std::min<uint64_t>(uint64_t(sub.firstIndex) + sub.indexCount, mesh.indices.size());
            for (uint64_t i = sub.firstIndex; i + 2 < end; i += 3) {
                const uint32_t ia = mesh.indices[i], ib = mesh.indices[i + 1], ic = mesh.indices[i + 2];
                if (ia >= vertexCount || ib >= vertexCount || ic >= vertexCount) continue;
                canvas.drawTriangle(fit.corner(mesh.vertices[ia]), fit.corner(mesh.vertices[ib]),
                                    fit.corner(mesh.vertices[ic]), texture);
            }
        }
    }
    return canvas.take();
}

void writePpm(const std::filesystem::path& path, const Image& image) {
    OutputFile file(path);
    file.stream() << "P6\n" << image.size << ' ' << image.size << "\n255\n";
    file.write(image.rgb);
    file.close();
}

void renderScene(const scene::SceneData& scene, std::string_view view, int32_t size, bool textured,
                 const std::filesystem::path& output) {
    writePpm(output, rasteriseScene(scene, view, size, textured));
}

} // namespace qz::tools::asset
