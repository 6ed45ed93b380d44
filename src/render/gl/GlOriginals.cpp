// Programs for the game's translated shaders: linking (with a cache keyed by
// the source texts), the per-submesh bindings and the material and object
// buffers of the translated draws.

#include "render/gl/GlPrograms.h"
#include "render/gl/GlRenderer.h"
#include "render/translated/MaterialBlock.h"
#include "render/translated/ShaderBlocks.h"
#include "scene/model/Material.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <utility>

namespace qz::render {
namespace {

constexpr uint64_t kMaterialBlockBytes = sizeof(QzMaterial); // 1296
constexpr uint64_t kObjectSlotBytes = sizeof(QzObject);      // 256

// Sampler kinds of a translated program's stage.
constexpr uint8_t kKindCube = 3;
constexpr uint8_t kKindCookie = 5;
constexpr uint8_t kKindShadow = 6;

// Texture-stage sources and supplied kinds of a material.
constexpr uint8_t kSourceSupplied = 1;
constexpr uint8_t kSourceSlot = 2;
constexpr uint8_t kSuppliedReflection = 5;

bool isReflectionStage(const scene::TextureStage& s) {
    return s.sampler <= 15 && s.group == kSourceSupplied && s.kind == kSuppliedReflection;
}

bool hasReflection(const scene::Material* material) {
    return material != nullptr &&
           std::any_of(material->stages.begin(), material->stages.end(), isReflectionStage);
}

const scene::Material* findMaterial(const original::ProgramSet& set, uint32_t id) {
    auto it = set.materialById.find(id);
    return it == set.materialById.end() ? nullptr : it->second;
}

std::string hex16(uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, value);
    return text;
}

} // namespace

uint64_t GlRenderer::alignedBlockSize(uint64_t size, int64_t alignment) {
    const uint64_t a = alignment < 1 ? 1 : uint64_t(alignment);
    return (size + a - 1) / a * a;
}

void GlRenderer::uploadOriginals(const scene::SceneData& scene, std::vector<std::string>& warnings) {
    GlResources& gl = *gl_;
    gl.originalPrograms.clear();
    materialStaging_.clear();

    originals_ = original::translatePrograms(scene, false);
    warnings.insert(warnings.end(), originals_.notes.begin(), originals_.notes.end());

    for (const original::Program& r : originals_.programs) {
        const auto slot = gl.originalProgramCache.try_emplace(
            std::make_pair(r.vertex.glsl, original::withSunTerm(r.pixel.glsl, false))).first;
        CachedProgram& entry = slot->second;
        if (entry.generation == 0) {
            // Linked once per entry's life; a failure is kept with its log.
            std::string error;
            entry.program.reset(linkProgram(slot->first.first.c_str(), slot->first.second.c_str(), error));
            entry.error = entry.program ? std::string() : std::move(error);
        }
        entry.generation = uploadGeneration_;
        gl.originalPrograms.push_back(entry.program.get());
        if (!entry.program)
            warnings.push_back("original program vs " + hex16(r.vertexKey) + " ps " + hex16(r.pixelKey) +
                               ": " + entry.error);
    }
}

void GlRenderer::bindOriginals(GlMesh& record, const scene::Mesh& mesh) {
    GlResources& gl = *gl_;
    record.programs.clear();
    record.materialOffsets.clear();
    record.stageTextures.clear();
    record.sceneCopyMasks.clear();
    record.reflectionMasks.clear();
    record.hasReflectionStage.clear();
    record.usesIrradiance = 0;

    const uint64_t blockBytes = alignedBlockSize(kMaterialBlockBytes, gl.uboAlignment);
    // Stage 11 samples the sun's cookie unless the material names a texture there.
    const uint32_t environmentStage11 = environment_.sunTextureId;

    // The scene texture `id` when it exists and its cube flag matches.
    auto sceneTexture = [&](uint32_t id, bool cube) -> uint32_t {
        if (id == 0) return 0;
        auto it = gl.texturesById.find(id);
        if (it == gl.texturesById.end()) return 0;
        if ((cubeTextureIds_.count(id) != 0) != cube) return 0;
        return it->second;
    };

    for (const scene::SubMesh& s : record.submeshes) {
        int32_t p = -1;
        const scene::Material* material = findMaterial(originals_, s.material);
        auto index = originals_.programByMaterial.find(s.material);
        // A program index without its material record is treated as no program.
        if (index != originals_.programByMaterial.end() && index->second >= 0 && material != nullptr &&
            size_t(index->second) < gl.originalPrograms.size() && gl.originalPrograms[size_t(index->second)] != 0)
            p = index->second;

        record.programs.push_back(p);
        record.materialOffsets.push_back(0);
        record.stageTextures.push_back(StageTextures{});
        record.sceneCopyMasks.push_back(0);
        record.reflectionMasks.push_back(0);
        if (p < 0) continue;

        const uint64_t offset = materialStaging_.size();
        record.materialOffsets.back() = offset;
        materialStaging_.resize(offset + blockBytes, 0);
        QzMaterial block{};
        original::materialConstants(block, *material, s);
        std::memcpy(materialStaging_.data() + offset, &block, sizeof block);

        const sm3::ProgramInfo& info = originals_.programs[size_t(p)].pixel.info;
        if (info.readsIrradiance) record.usesIrradiance = 1;

        StageTextures& units = record.stageTextures.back();
        for (uint32_t j = 0; j < 16; ++j) {
            if ((info.samplerMask & (1u << j)) == 0) continue;
            const uint8_t kind = info.samplerTypes[j];
            const bool cube = kind == kKindCube;
            uint32_t texture;
            if (cube) {
                texture = gl.blackCubeTexture.get();
            } else if (j == 15) {
                texture = gl.lightRampTexture.get();
            } else {
                texture = gl.whiteTexture.get();
                if (j == 11)
                    if (uint32_t t = sceneTexture(environmentStage11, false)) texture = t;
            }
            auto stage = std::find_if(material->stages.begin(), material->stages.end(),
                                      [j](const scene::TextureStage& st) { return st.sampler == j; });
            if (stage != material->stages.end()) {
                uint32_t id = stage->texture;
                if (stage->group == kSourceSlot && stage->kind >= 1 && stage->kind <= 4 &&
                    s.extraTextures[stage->kind - 1] != 0)
                    id = s.extraTextures[stage->kind - 1];
                if (uint32_t t = sceneTexture(id, cube)) texture = t;
            }
            if (kind == kKindCookie) texture = gl.cookieTexture.get();
            else if (kind == kKindShadow) texture = gl.originalShadowMap.get();
            units[j] = texture;
        }

        record.sceneCopyMasks.back() =
            original::samplerStageMask(*material, std::span<const uint32_t, 4>(s.extraTextures), info.readsC77 ? 1 : 0);
        uint32_t reflection = 0;
        for (const scene::TextureStage& st : material->stages)
            if (isReflectionStage(st)) reflection |= 1u << st.sampler;
        record.reflectionMasks.back() = reflection;
    }

    // The reflection height only looks at materials that sample the
    // reflection; hand it just those.
    std::vector<scene::Material> reflective;
    for (const scene::SubMesh& s : mesh.subMeshes) {
        const scene::Material* material = findMaterial(originals_, s.material);
        if (!hasReflection(material)) continue;
        if (std::none_of(reflective.begin(), reflective.end(),
                         [&](const scene::Material& m) { return m.id == material->id; }))
            reflective.push_back(*material);
    }
    record.reflectionHeight = original::stageHeight(mesh, record.model, reflective);

    for (const scene::SubMesh& s : record.submeshes)
        record.hasReflectionStage.push_back(hasReflection(findMaterial(originals_, s.material)) ? 1 : 0);
}

void GlRenderer::finishOriginals() {
    GlResources& gl = *gl_;
    gl.materialBuffer.reset();
    gl.objectBuffer.reset();
    objectSlotCount_ = 0;

    if (!materialStaging_.empty()) {
        gl.materialBuffer.reset(createGlName(GlKind::Buffer));
        glNamedBufferStorage(gl.materialBuffer.get(), GLsizeiptr(materialStaging_.size()),
                             materialStaging_.data(), 0);
        uint64_t count = 2 * uint64_t(gl.meshes.size());
        for (GlMesh& record : gl.meshes) {
            record.firstGroupSlot = uint32_t(count);
            count += record.boxGroups.size();
        }
        objectSlotCount_ = count;
        gl.objectBuffer.reset(createGlName(GlKind::Buffer));
        glNamedBufferStorage(gl.objectBuffer.get(),
                             GLsizeiptr(count * alignedBlockSize(kObjectSlotBytes, gl.uboAlignment)), nullptr,
                             GL_DYNAMIC_STORAGE_BIT);
        materialStaging_.clear();
        materialStaging_.shrink_to_fit();
    }

    std::erase_if(gl.originalProgramCache,
                  [this](const auto& entry) { return entry.second.generation != uploadGeneration_; });
    originals_ = original::ProgramSet{};
}

} // namespace qz::render
