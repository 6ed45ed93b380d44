// Scene upload of the OpenGL renderer: textures, meshes, the caches that
// keep them across uploads, the streamed parts and their progressive upload.

#include "render/MipChain.h"
#include "render/SceneCheck.h"
#include "render/camera/Bounds.h"
#include "render/gl/GlRenderer.h"
#include "render/translated/LightTextures.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace qz::render {
namespace {

constexpr uint32_t kVertexStride = sizeof(scene::Vertex);
static_assert(kVertexStride == 72);

uint64_t textureBytes(const scene::Texture& texture) {
    uint64_t bytes = 0;
    for (const scene::TextureLevel& level : texture.levels) bytes += level.data.size();
    return bytes;
}

void growBounds(std::array<float, 6>& bounds, const std::array<float, 6>& box) {
    for (int i = 0; i < 3; ++i) {
        bounds[i] = std::min(bounds[i], box[i]);
        bounds[3 + i] = std::max(bounds[3 + i], box[3 + i]);
    }
}

std::array<float, 6> toBounds(const Aabb& box) {
    return {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z};
}

/// The placement fields of a record that follow from the scene mesh and the
/// record's model matrix.
void placeRecord(GlMesh& record, const scene::Mesh& mesh) {
    record.skyOffset = glm::vec3(0.0f);
    record.sphere = boundingSphere(mesh.vertices.data(), mesh.vertices.size(), record.model);
    record.drawNear = mesh.lodNear;
    record.drawFar = mesh.lodFar;
    record.distanceOffset =
        glm::vec3(record.model * glm::vec4(mesh.lodCentre, 1.0f)) - glm::vec3(record.sphere);
    record.bounds = toBounds(meshBounds(mesh));
}

bool sameMatrix(const glm::mat4& a, const glm::mat4& b) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (a[c][r] != b[c][r]) return false;
    return true;
}

/// A cached texture is in use by the current scene when an upload stamped it
/// with the current generation (generation 0 never names a scene).
bool inCurrentScene(const CachedTexture& entry, uint64_t generation) {
    return entry.generation != 0 && entry.generation == generation;
}

} // namespace

std::vector<std::string> GlRenderer::uploadScene(const scene::SceneData& scene) {
    if (!gl_) return {};
    GlResources& gl = *gl_;
    std::vector<std::string> warnings;

    // 1. Finish the retained parts so that the caches hold all of them.
    uploadPending(std::numeric_limits<uint64_t>::max(), warnings);

    // 2.
    ++uploadGeneration_;
    gl.texturesById.clear();
    cubeTextureIds_.clear();

    // 3. Textures.
    std::vector<GlTextureName> ownTextures;
    for (const scene::Texture& t : scene.textures) {
        if (gl.texturesById.count(t.id) != 0) {
            textureWarning(warnings, t, "duplicate texture id, first one wins");
            continue;
        }
        uint32_t name = 0;
        bool cube = t.cube;
        if (t.uid != 0) {
            auto found = gl.textureCache.find(t.uid);
            if (found != gl.textureCache.end()) {
                found->second.generation = uploadGeneration_;
                name = found->second.texture.get();
                // The GL texture's own target decides how it may be bound.
                cube = found->second.cube != 0;
            } else {
                name = uploadTexture(t, warnings);
                if (name == 0) continue;
                CachedTexture& entry = gl.textureCache[t.uid];
                entry.texture.reset(name);
                entry.cube = t.cube ? 1 : 0;
                entry.ownerKey = 0;
                entry.generation = uploadGeneration_;
            }
        } else {
            name = uploadTexture(t, warnings);
            if (name == 0) continue;
            ownTextures.emplace_back(name);
        }
        gl.texturesById[t.id] = name;
        if (cube) cubeTextureIds_.insert(t.id);
    }

    // 4. Cache sweep: keep what this scene uses or a live part owns.
    for (auto it = gl.textureCache.begin(); it != gl.textureCache.end();) {
        const CachedTexture& entry = it->second;
        const bool keep = entry.generation == uploadGeneration_ ||
                          (entry.ownerKey != 0 && retainedParts_.count(entry.ownerKey) != 0);
        it = keep ? std::next(it) : gl.textureCache.erase(it);
    }

    // 5. The old scene-owned textures go with the move assignment.
    gl.sceneTextures = std::move(ownTextures);

    // 6.
    environment_ = scene.environment;
    irradiance_.reset(0);

    // 7. Light ramps.
    const std::vector<uint8_t> ramp = lightRampImage(environment_);
    if (ramp.size() >= size_t(kRampImageWidth) * kRampImageHeight * 4)
        glTextureSubImage2D(gl.lightRampTexture.get(), 0, 0, 0, kRampImageWidth, kRampImageHeight,
                            GL_RGBA, GL_UNSIGNED_BYTE, ramp.data());
    for (int i = 0; i < 256; ++i) {
        rampRow_[size_t(i) * 4 + 0] = uint8_t(i);
        rampRow_[size_t(i) * 4 + 1] = uint8_t(i);
        rampRow_[size_t(i) * 4 + 2] = 0;
        rampRow_[size_t(i) * 4 + 3] = 255;
    }

    // 8. Cookies.
    cookieIds_ = lightCookieIds(environment_);
    const std::vector<uint8_t> cookies = cookieArray(cookieIds_, scene.textures);
    const size_t layerBytes = size_t(kCookieSize) * kCookieSize * 4;
    const size_t layers = std::min(cookies.size() / layerBytes, kCookieLayers);
    if (layers > 0)
        glTextureSubImage3D(gl.cookieTexture.get(), 0, 0, 0, 0, kCookieSize, kCookieSize,
                            GLsizei(layers), GL_RGBA, GL_UNSIGNED_BYTE, cookies.data());

    // 9. Translated programs.
    uploadOriginals(scene, warnings);

    // 10. Meshes.
    std::unordered_map<uint64_t, GlMesh> previous = std::move(gl.meshCache);
    gl.meshCache.clear();
    for (GlMesh& record : gl.meshes)
        if (record.key != 0 && record.verticesUpdated == 0 && previous.count(record.key) == 0)
            previous.emplace(record.key, std::move(record));
    gl.meshes.clear();
    gl.sceneBounds = kEmptyBounds;

    std::unordered_set<uint64_t> seen;
    for (size_t i = 0; i < scene.meshes.size(); ++i) {
        const scene::Mesh& m = scene.meshes[i];
        bool keyed = false;
        GlMesh* found = nullptr;
        if (m.uid != 0) {
            keyed = seen.insert(m.uid).second;
            if (keyed) {
                auto it = previous.find(m.uid);
                if (it != previous.end()) found = &it->second;
            }
        }
        GlMesh record;
        if (found != nullptr && found->vertexCount == m.vertices.size() &&
            found->indexCount == m.indices.size()) {
            record = std::move(*found);
            previous.erase(m.uid);
            if (!sameMatrix(record.model, m.transform)) {
                record.model = m.transform;
                placeRecord(record, m);
            }
        } else if (!uploadMesh(m, record, warnings)) {
            continue;
        }
        record.key = keyed ? m.uid : 0;
        record.meshIndex = i;
        record.lightGroups = 0xFFFFFFFFu; // the scene model carries no light-group mask
        bindOriginals(record, m);
        growBounds(gl.sceneBounds, record.bounds);
        gl.meshes.push_back(std::move(record));
    }
    for (auto& [key, record] : previous)
        if (record.ownerKey != 0 && retainedParts_.count(record.ownerKey) != 0)
            gl.meshCache.emplace(key, std::move(record));
    previous.clear();

    // 11. Translated-shader buffers and the program-cache sweep.
    finishOriginals();
    return warnings;
}

void GlRenderer::retainSource(uint64_t key, std::shared_ptr<const void> owner) {
    RetainedPart& part = retainedParts_[key];
    part.owner = std::move(owner);
    part.textureCursor = 0;
    part.meshCursor = 0;
}

void GlRenderer::releaseSource(uint64_t key) {
    auto part = retainedParts_.find(key);
    if (part == retainedParts_.end()) return;
    retainedParts_.erase(part);
    if (!gl_) return;
    GlResources& gl = *gl_;
    for (auto it = gl.textureCache.begin(); it != gl.textureCache.end();) {
        CachedTexture& entry = it->second;
        if (entry.ownerKey == key) {
            entry.ownerKey = 0;
            if (!inCurrentScene(entry, uploadGeneration_)) {
                it = gl.textureCache.erase(it);
                continue;
            }
        }
        ++it;
    }
    std::erase_if(gl.meshCache, [key](const auto& entry) { return entry.second.ownerKey == key; });
    for (GlMesh& record : gl.meshes)
        if (record.ownerKey == key) record.ownerKey = 0;
}

bool GlRenderer::updateVertices(size_t meshIndex, const scene::Vertex* vertices, size_t count) {
    if (!gl_ || (vertices == nullptr && count != 0)) return false;
    for (GlMesh& record : gl_->meshes) {
        if (record.meshIndex != meshIndex) continue;
        if (count != record.vertexCount) return false;
        glNamedBufferSubData(record.vertexBuffer.get(), 0, GLsizeiptr(count * kVertexStride), vertices);
        record.sphere = boundingSphere(vertices, count, record.model);
        record.verticesUpdated = 1;
        return true;
    }
    return false;
}

uint32_t GlRenderer::uploadTexture(const scene::Texture& t, std::vector<std::string>& warnings) {
    GLenum internal = GL_RGBA8, pixels = GL_RGBA;
    bool compressed = false;
    switch (t.format) {
    case scene::texture_format::kBgra8: pixels = GL_BGRA; break;
    case scene::texture_format::kDxt1:
        internal = GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
        compressed = true;
        break;
    case scene::texture_format::kDxt3:
        internal = GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
        compressed = true;
        break;
    case scene::texture_format::kDxt5:
        internal = GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
        compressed = true;
        break;
    default: break;
    }
    if (compressed && !hasS3tc_) {
        textureWarning(warnings, t, "BCn unsupported (no GL_EXT_texture_compression_s3tc)");
        return 0;
    }
    std::string message;
    const uint32_t levels = usableMipCount(t, message);
    if (!message.empty()) textureWarning(warnings, t, message);
    if (levels == 0) return 0;

    const GLenum target = t.cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    GlTextureName texture(createGlName(GlKind::Texture, target));
    const GLuint name = texture.get();
    glTextureStorage2D(name, GLsizei(levels), internal, GLsizei(t.levels[0].width),
                       GLsizei(t.levels[0].height));
    for (uint32_t L = 0; L < levels; ++L) {
        const scene::TextureLevel& level = t.levels[L];
        const GLsizei w = GLsizei(level.width), h = GLsizei(level.height);
        if (compressed) {
            if (t.cube)
                glCompressedTextureSubImage3D(name, GLint(L), 0, 0, 0, w, h, 6, internal,
                                              GLsizei(level.data.size()), level.data.data());
            else
                glCompressedTextureSubImage2D(name, GLint(L), 0, 0, w, h, internal,
                                              GLsizei(level.data.size()), level.data.data());
        } else if (t.cube) {
            glTextureSubImage3D(name, GLint(L), 0, 0, 0, w, h, 6, pixels, GL_UNSIGNED_BYTE,
                                level.data.data());
        } else {
            glTextureSubImage2D(name, GLint(L), 0, 0, w, h, pixels, GL_UNSIGNED_BYTE, level.data.data());
        }
    }
    glTextureParameteri(name, GL_TEXTURE_MIN_FILTER, levels == 1 ? GL_LINEAR : GL_LINEAR_MIPMAP_LINEAR);
    glTextureParameteri(name, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const GLint wrap = t.cube ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTextureParameteri(name, GL_TEXTURE_WRAP_S, wrap);
    glTextureParameteri(name, GL_TEXTURE_WRAP_T, wrap);
    if (maxAnisotropy_ > 1.0f) glTextureParameterf(name, GL_TEXTURE_MAX_ANISOTROPY, maxAnisotropy_);
    return texture.release();
}

bool GlRenderer::uploadMesh(const scene::Mesh& m, GlMesh& out, std::vector<std::string>& warnings) {
    if (!meshDrawRanges(m, out.submeshes, warnings)) return false;
    const size_t vertexCount = m.vertices.size();
    const uint64_t indexCount = m.indices.size();

    out.boxGroups = m.lightBoxes;
    out.model = m.transform;
    placeRecord(out, m);
    out.isWater = m.name.find("watersurface") != std::string::npos ? 1 : 0;
    out.vertexCount = vertexCount;
    out.indexCount = indexCount;

    out.vao.reset(createGlName(GlKind::VertexArray));
    out.vertexBuffer.reset(createGlName(GlKind::Buffer));
    out.indexBuffer.reset(createGlName(GlKind::Buffer));
    glNamedBufferStorage(out.vertexBuffer.get(), GLsizeiptr(vertexCount * kVertexStride), m.vertices.data(),
                         GL_DYNAMIC_STORAGE_BIT);
    glNamedBufferStorage(out.indexBuffer.get(), GLsizeiptr(indexCount * sizeof(uint32_t)), m.indices.data(), 0);
    const GLuint vao = out.vao.get();
    glVertexArrayVertexBuffer(vao, 0, out.vertexBuffer.get(), 0, GLsizei(kVertexStride));
    glVertexArrayElementBuffer(vao, out.indexBuffer.get());
    setVertexAttribute(vao, 0, 3, GL_FLOAT, false, 0);          // position
    setVertexAttribute(vao, 1, 3, GL_FLOAT, false, 12);         // normal
    setVertexAttribute(vao, 2, 2, GL_FLOAT, false, 24);         // uv
    setVertexAttribute(vao, 3, 4, GL_UNSIGNED_BYTE, true, 32);  // colour
    setVertexAttribute(vao, 4, 4, GL_UNSIGNED_BYTE, true, 44);  // translated: byte vector
    setVertexAttribute(vao, 5, 2, GL_FLOAT, false, 36);         // translated: vec2
    setVertexAttribute(vao, 6, 3, GL_FLOAT, false, 48);         // translated: vec3
    setVertexAttribute(vao, 7, 3, GL_FLOAT, false, 60);         // translated: vec3
    return true;
}

void GlRenderer::uploadPending(uint64_t budget, std::vector<std::string>& warnings) {
    if (!gl_) return;
    GlResources& gl = *gl_;
    uint64_t bytes = 0;
    // Keys of the current scene's meshes, built on first need.
    std::unordered_map<uint64_t, size_t> sceneKeys;
    bool sceneKeysBuilt = false;

    for (auto& [partKey, part] : retainedParts_) {
        if (!part.owner) continue;
        const auto& source = *static_cast<const scene::SceneData*>(part.owner.get());

        while (part.textureCursor < source.textures.size() && bytes < budget) {
            const scene::Texture& t = source.textures[part.textureCursor++];
            if (t.uid == 0) continue;
            auto found = gl.textureCache.find(t.uid);
            if (found != gl.textureCache.end()) {
                found->second.ownerKey = partKey;
                continue;
            }
            const uint32_t name = uploadTexture(t, warnings);
            bytes += textureBytes(t);
            if (name == 0) continue;
            GlTextureName texture(name);
            auto [entry, inserted] = gl.textureCache.try_emplace(t.uid);
            if (!inserted) continue; // the wrapper deletes the new texture
            entry->second.texture = std::move(texture);
            entry->second.cube = t.cube ? 1 : 0;
            entry->second.ownerKey = partKey;
            entry->second.generation = 0;
        }
        if (part.textureCursor < source.textures.size()) continue;

        while (part.meshCursor < source.meshes.size() && bytes < budget) {
            const scene::Mesh& m = source.meshes[part.meshCursor++];
            if (m.uid == 0) continue;
            auto cached = gl.meshCache.find(m.uid);
            if (cached != gl.meshCache.end()) {
                cached->second.ownerKey = partKey;
                continue;
            }
            if (!sceneKeysBuilt) {
                for (size_t i = 0; i < gl.meshes.size(); ++i)
                    if (gl.meshes[i].key != 0) sceneKeys.try_emplace(gl.meshes[i].key, i);
                sceneKeysBuilt = true;
            }
            auto inScene = sceneKeys.find(m.uid);
            if (inScene != sceneKeys.end()) {
                gl.meshes[inScene->second].ownerKey = partKey;
                continue;
            }
            GlMesh record;
            if (!uploadMesh(m, record, warnings)) continue;
            record.key = m.uid;
            record.ownerKey = partKey;
            record.meshIndex = 0;
            bytes += uint64_t(m.vertices.size()) * kVertexStride + uint64_t(m.indices.size()) * 4;
            gl.meshCache.emplace(m.uid, std::move(record));
        }
        if (part.meshCursor >= source.meshes.size()) part.owner.reset();
    }
}

} // namespace qz::render
