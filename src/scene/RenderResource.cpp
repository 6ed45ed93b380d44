#include "scene/RenderResource.h"

#include "scene/SceneReads.h"
#include "scene/Terrain.h"
#include "scene/VertexFormat.h"
#include "vrx/FormatError.h"

#include <algorithm>

namespace qz::scene {
namespace {

constexpr uint32_t kMeshMagic = 0x6873654D; // "Mesh"
constexpr uint32_t kPaletteFlag = 0x1;      ///< model flag: batches carry bone palettes
constexpr uint32_t kShadowOnlyFlag = 0x40;  ///< model flag: every primitive group is shadow-only
constexpr size_t kGroupBytes = 64;
constexpr size_t kBatchBytes = 52;
constexpr uint8_t kTextureRefKind = 5;

std::string sectionLabel(std::string_view name, uint32_t id) {
    return std::string(name) + "#section " + std::to_string(id);
}

/// Appends the kind-5 references among `count` list records from `start`.
void collectReferences(const vrx::Drm::Section& section, uint64_t start, uint64_t count,
                       std::vector<TextureReference>& out) {
    const vrx::ByteView block = section.relocationBytes;
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t at = start + 4 * i;
        const uint32_t record = readU32(block, size_t(std::min<uint64_t>(at, SIZE_MAX)));
        if (record >> 25 != kTextureRefKind) continue;
        const size_t slot = size_t(record & 0x1FFFFFF) * 4;
        TextureReference ref;
        ref.texture = readU32(section.data, slot);
        ref.param = readU32(section.data, slot + 8);
        ref.sampler = readU8(section.data, slot + 13);
        out.push_back(ref);
    }
}

/// The fields of a render model's header, offsets already made absolute.
struct ModelHeader {
    size_t at = 0;            ///< H, the header's offset in the data
    uint32_t flags = 0;       ///< model flags
    uint32_t indexCount = 0;  ///< 16-bit indices in the index buffer
    glm::vec3 centre{0.0f};   ///< distance-test centre, model space
    size_t groupTable = 0;    ///< primitive group records
    size_t batchTable = 0;    ///< batch records
    size_t indexBuffer = 0;   ///< first stored index
    uint16_t groupTotal = 0;  ///< primitive groups of all batches
    uint16_t batchCount = 0;
};

/// One batch record, offsets already made absolute.
struct Batch {
    float lodNear = 0.0f;
    float lodFar = 0.0f;
    uint32_t groupCount = 0;
    uint32_t paletteCount = 0;
    size_t palette = 0;
    size_t vertices = 0;
    size_t layout = 0;
    uint32_t vertexCount = 0;
};

/// Reads one render model section into meshes, one per kept batch.
class ModelReader {
public:
    ModelReader(const RenderResourceContext& context, const vrx::Drm::Section& section)
        : context_(context), section_(section), data_(section.data),
          label_(sectionLabel(context.name, section.id)) {}

    void read(std::vector<Mesh>& out) {
        const std::optional<uint32_t> header = section_.localPointer(0);
        if (!header || readU32(data_, *header) != kMeshMagic) throw vrx::FormatError("no Mesh header");
        materials_ = readIdTable(section_, 8);
        textures_ = readIdTable(section_, 4);
        readHeader(*header);
        if (header_.indexCount == 0 || header_.batchCount == 0) return;
        requireRange(data_, header_.indexBuffer, header_.indexCount, 2);

        uint64_t group = 0;
        for (uint32_t i = 0; i < header_.batchCount; ++i) {
            const Batch batch = readBatch(i);
            if (group + batch.groupCount > header_.groupTotal) throw vrx::FormatError("primgroup count mismatch");
            readBatchMesh(batch, label_ + " batch " + std::to_string(i), uint32_t(group), out);
            group += batch.groupCount;
        }
    }

private:
    void readHeader(uint32_t at) {
        header_.at = at;
        header_.flags = readU32(data_, at + 4);
        header_.indexCount = readU32(data_, at + 12);
        header_.centre = {readF32(data_, at + 16), readF32(data_, at + 20), readF32(data_, at + 24)};
        header_.groupTable = at + size_t(readU32(data_, at + 108));
        header_.batchTable = at + size_t(readU32(data_, at + 112));
        header_.indexBuffer = at + size_t(readU32(data_, at + 120));
        header_.groupTotal = readU16(data_, at + 124);
        header_.batchCount = readU16(data_, at + 126);
    }

    Batch readBatch(uint32_t index) const {
        const size_t at = header_.batchTable + kBatchBytes * index;
        Batch b;
        b.lodNear = readF32(data_, at);
        b.lodFar = readF32(data_, at + 4);
        b.groupCount = readU32(data_, at + 8);
        b.paletteCount = readU32(data_, at + 12);
        b.palette = header_.at + readU32(data_, at + 16);
        b.vertices = header_.at + readU32(data_, at + 20);
        b.layout = header_.at + readU32(data_, at + 36);
        b.vertexCount = readU32(data_, at + 40);
        return b;
    }

    size_t groupRecord(uint32_t group) const { return header_.groupTable + kGroupBytes * group; }

    const vrx::Drm::Section* groupMaterial(uint32_t group) const {
        return context_.material(materials_, readU32(data_, groupRecord(group) + 40));
    }

    /// True when one of `count` groups from `first` has a material with
    /// texture references.
    bool anyMaterialTextures(uint32_t first, uint32_t count) const {
        for (uint32_t g = first; g < first + count; ++g) {
            const vrx::Drm::Section* material = groupMaterial(g);
            if (material && context_.look(material).textured) return true;
        }
        return false;
    }

    void readBatchMesh(const Batch& batch, const std::string& name, uint32_t firstGroup, std::vector<Mesh>& out) {
        const VertexLayout layout = readVertexLayout(data_, batch.layout);
        if (!findElement(layout, vertex_role::kTexCoord0) && !anyMaterialTextures(firstGroup, batch.groupCount)) {
            context_.warnings.push_back(name + ": skipped (no texcoords, no material textures)");
            return;
        }
        Mesh mesh;
        mesh.name = name;
        mesh.substituteTexture = 1;
        mesh.lodNear = batch.lodNear;
        mesh.lodFar = batch.lodFar;
        mesh.lodCentre = header_.centre;
        mesh.vertices = readVertices(data_, batch.vertices, batch.vertexCount, layout, context_.warnings, name);
        if (mesh.vertices.empty()) return;
        readSkinWeights(batch, layout, mesh);
        readExtraInputs(batch, layout, mesh);
        for (uint32_t g = firstGroup; g < firstGroup + batch.groupCount; ++g) readGroup(g, mesh);
        out.push_back(std::move(mesh));
    }

    /// A batch's bone palette, read where it lies: batches may share one
    /// long palette, which is then not copied once per batch.
    struct Palette {
        const uint8_t* entries = nullptr; ///< `count` u32 bone numbers inside the data
        uint32_t count = 0;
        bool empty() const { return count == 0; }
        size_t size() const { return count; }
        uint32_t operator[](size_t k) const { return vrx::loadU32(entries + 4 * k); }
    };

    Palette readPalette(const Batch& batch) const {
        if (!(header_.flags & kPaletteFlag)) return {};
        requireRange(data_, batch.palette, batch.paletteCount, 4);
        return {data_.data + batch.palette, batch.paletteCount};
    }

    /// The blend element of `role` when its storage is four bytes (types 4-8).
    static const VertexElement* blendElement(const VertexLayout& layout, uint32_t role) {
        const VertexElement* e = findElement(layout, role);
        return e && e->type >= 4 && e->type <= 8 ? e : nullptr;
    }

    /// A palette entry as a bone number; entries beyond the 16-bit range name
    /// no bone (65535) instead of wrapping onto a real one.
    static uint16_t boneNumber(uint32_t entry) { return uint16_t(std::min<uint32_t>(entry, 0xFFFF)); }

    void readSkinWeights(const Batch& batch, const VertexLayout& layout, Mesh& mesh) const {
        const Palette palette = readPalette(batch);
        const VertexElement* indices = blendElement(layout, vertex_role::kBlendIndices);
        if (!indices) return;
        const VertexElement* weights = blendElement(layout, vertex_role::kBlendWeights);
        const uint8_t* base = checkedVertices(data_, batch.vertices, batch.vertexCount, layout);

        mesh.skinWeights.resize(mesh.vertices.size());
        for (size_t v = 0; v < mesh.vertices.size(); ++v) {
            const uint8_t* vertex = base + v * layout.stride;
            const uint8_t* bone = vertex + indices->offset;
            SkinWeight& w = mesh.skinWeights[v];
            if (!weights) {
                if (!palette.empty() && bone[0] >= palette.size()) {
                    mesh.skinWeights.clear(); // the batch stays rigid
                    return;
                }
                w.bones[0] = palette.empty() ? bone[0] : boneNumber(palette[bone[0]]);
                w.weights[0] = 255;
                continue;
            }
            const uint8_t* weight = vertex + weights->offset;
            for (size_t k = 0; k < 4; ++k) {
                if (palette.empty()) {
                    w.bones[k] = bone[k];
                } else if (bone[k] < palette.size()) {
                    w.bones[k] = boneNumber(palette[bone[k]]);
                } else {
                    throw vrx::FormatError("skin index outside bone palette");
                }
                w.weights[k] = weight[k];
            }
        }
    }

    void readExtraInputs(const Batch& batch, const VertexLayout& layout, Mesh& mesh) const {
        const std::array<const VertexElement*, 3> extra = {findElement(layout, vertex_role::kExtra0),
                                                           findElement(layout, vertex_role::kExtra1),
                                                           findElement(layout, vertex_role::kExtra2)};
        if (batch.vertexCount == 0 || !extra[0] || !extra[1] || !extra[2]) return;
        const uint8_t* base = checkedVertices(data_, batch.vertices, batch.vertexCount, layout);
        mesh.extraInputs.resize(batch.vertexCount);
        for (size_t v = 0; v < batch.vertexCount; ++v) {
            for (size_t k = 0; k < 3; ++k) {
                if (!decodeElement(base + v * layout.stride + extra[k]->offset, extra[k]->type, mesh.extraInputs[v][k])) {
                    mesh.extraInputs.clear();
                    return;
                }
            }
        }
    }

    void readGroup(uint32_t group, Mesh& mesh) {
        const size_t at = groupRecord(group);
        const uint32_t first = readU32(data_, at + 16);
        const uint32_t triangles = readU32(data_, at + 20);
        const uint64_t count = 3 * uint64_t(triangles);
        if (uint64_t(first) + count > header_.indexCount) throw vrx::FormatError("primgroup outside index buffer");

        SubMesh sub;
        applyLook(sub, context_.look(groupMaterial(group)));
        sub.shadowOnly = (header_.flags & kShadowOnlyFlag) ? 1 : (readU8(data_, at + 28) & 1);
        for (size_t k = 0; k < 4; ++k) {
            const int32_t slot = readI32(data_, at + 44 + 4 * k);
            sub.extraTextures[k] = slot >= 0 && size_t(slot) < textures_.size() ? textures_[size_t(slot)] : 0;
        }
        sub.groupByte = uint8_t(readU32(data_, at + 32));
        sub.layer = 0;
        sub.lightSet = -1;

        const size_t indices = header_.indexBuffer + 2 * size_t(first);
        requireRange(data_, indices, count, 2);
        if (mesh.indices.size() + count > kMaxMeshIndices)
            throw vrx::FormatError("primgroup ranges exceed 2^32 indices");
        sub.firstIndex = uint32_t(mesh.indices.size());
        sub.indexCount = uint32_t(count);
        mesh.indices.reserve(mesh.indices.size() + count);
        for (uint64_t k = 0; k < count; ++k) {
            const uint16_t index = vrx::loadU16(data_.data + indices + 2 * k);
            if (index >= mesh.vertices.size()) throw vrx::FormatError("index out of vertex range");
            mesh.indices.push_back(index);
        }
        appendSubMesh(mesh, sub);
    }

    const RenderResourceContext& context_;
    const vrx::Drm::Section& section_;
    vrx::ByteView data_;
    std::string label_;
    std::vector<uint32_t> materials_;
    std::vector<uint32_t> textures_;
    ModelHeader header_;
};

bool sameDrawState(const SubMesh& a, const SubMesh& b) {
    return a.texture == b.texture && a.blendClass == b.blendClass && a.alphaTest == b.alphaTest &&
           a.twoSided == b.twoSided && a.material == b.material && a.extraTextures == b.extraTextures &&
           a.groupByte == b.groupByte && a.castsShadow == b.castsShadow && a.shadowOnly == b.shadowOnly &&
           a.lightSet == b.lightSet;
}

} // namespace

const vrx::Drm::Section* RenderResourceContext::material(const std::vector<uint32_t>& table, uint64_t slot) const {
    if (slot >= table.size()) return nullptr;
    const auto found = materials.find(table[size_t(slot)]);
    return found == materials.end() ? nullptr : found->second;
}

std::vector<uint32_t> readIdTable(const vrx::Drm::Section& section, uint32_t slot) {
    const std::optional<uint32_t> target = section.localPointer(slot);
    if (!target) return {};
    const uint32_t count = readU32(section.data, *target);
    const size_t first = size_t(*target) + 4;
    requireRange(section.data, first, count, 4);
    std::vector<uint32_t> ids;
    ids.reserve(count);
    for (uint32_t k = 0; k < count; ++k) ids.push_back(readU32(section.data, first + 4 * size_t(k)));
    return ids;
}

std::vector<TextureReference> textureReferences(const vrx::Drm::Section& section) {
    const vrx::ByteView block = section.relocationBytes;
    std::vector<TextureReference> refs;
    if (block.size < 20) return refs;
    const uint64_t counts[5] = {readU32(block, 0), readU32(block, 4), readU32(block, 8), readU32(block, 12),
                                readU32(block, 16)};
    const uint64_t tableA = 20 + (counts[0] + counts[1]) * 8;
    const uint64_t tableB = tableA + (counts[2] + counts[3]) * 4;
    collectReferences(section, tableA, counts[2], refs);
    collectReferences(section, tableB, counts[4], refs);
    return refs;
}

uint32_t baseTexture(const std::vector<TextureReference>& references) {
    const TextureReference* best = nullptr;
    for (const TextureReference& r : references)
        if (r.param == 1 && (!best || r.sampler < best->sampler)) best = &r;
    if (best) return best->texture;
    for (const TextureReference& r : references)
        if (r.param == 0 && r.sampler == 0) return r.texture;
    return 0;
}

MaterialDrawFlags materialDrawFlags(const uint8_t* data, size_t size) {
    MaterialDrawFlags f;
    if (size < 80) {
        f.castsShadow = 1;
        return f;
    }
    const uint32_t mode = vrx::loadU32(data + 56);
    switch (mode) {
    case 0: break;
    case 1: f.alphaTest = data[76]; break;
    case 2: case 3: case 4: f.blendClass = 1; f.alphaTest = 1; break;
    case 5: f.blendClass = 2; f.alphaTest = 1; break;
    case 8: f.blendClass = 3; break;
    default: f.blendClass = 1; break;
    }
    f.twoSided = (vrx::loadU32(data + 64) & 0x880) != 0;
    f.castsShadow = (vrx::loadU32(data + 68) & 0x40000000) != 0 && mode <= 3;
    f.blendFlag = mode == 2 || mode == 3;
    return f;
}

MaterialLook materialLook(const vrx::Drm::Section* material) {
    MaterialLook look;
    look.flags.castsShadow = 1;
    if (material) {
        const std::vector<TextureReference> references = textureReferences(*material);
        look.flags = materialDrawFlags(material->data.data, material->data.size);
        look.material = material->id;
        look.texture = baseTexture(references);
        look.textured = !references.empty();
    }
    return look;
}

const MaterialLook& RenderResourceContext::look(const vrx::Drm::Section* material) const {
    const auto found = looks.find(material);
    if (found != looks.end()) return found->second;
    return looks.emplace(material, materialLook(material)).first->second;
}

void applyLook(SubMesh& sub, const MaterialLook& look) {
    sub.material = look.material;
    sub.texture = look.texture;
    sub.blendClass = look.flags.blendClass;
    sub.alphaTest = look.flags.alphaTest;
    sub.twoSided = look.flags.twoSided;
    sub.castsShadow = look.flags.castsShadow;
    sub.blendFlag = look.flags.blendFlag;
}

void appendSubMesh(Mesh& mesh, const SubMesh& next) {
    if (!mesh.subMeshes.empty()) {
        SubMesh& last = mesh.subMeshes.back();
        if (uint64_t(last.firstIndex) + last.indexCount == next.firstIndex && sameDrawState(last, next)) {
            last.indexCount += next.indexCount;
            return;
        }
    }
    mesh.subMeshes.push_back(next);
}

namespace {

/// The player's hair shares its model's resource type and id: it has its
/// header pointer at 12 and none at 0, where a model keeps its header. It
/// is the outfit reader's, not a model of its own.
bool isHairBesideModel(const vrx::Drm::Section& s) {
    constexpr uint32_t kHairHeaderSlot = 12;
    return !s.localPointer(0) && s.localPointer(kHairHeaderSlot).has_value();
}

} // namespace

std::map<uint32_t, std::vector<Mesh>> readRenderResources(const vrx::Drm& drm, std::vector<std::string>& warnings,
                                                          std::string_view name, std::span<const Light> lights) {
    RenderResourceContext context{.materials = {}, .warnings = warnings, .name = std::string(name), .lights = lights};
    for (const vrx::Drm::Section& s : drm.sections)
        if (s.type == vrx::section::kMaterial) context.materials[s.id] = &s;

    std::map<uint32_t, std::vector<Mesh>> result;
    for (const vrx::Drm::Section& s : drm.sections) {
        if (s.type != vrx::section::kRenderResource) continue;
        std::vector<Mesh>& entry = result[s.id];
        // A section that fails drops only its own meshes: another section of
        // the same id (the player's hair beside its model) keeps what it gave.
        const size_t before = entry.size();
        const uint32_t type = (s.packed >> 1) & 0x7F;
        if (type == render_resource::kModel && before > 0 && isHairBesideModel(s)) continue;
        try {
            if (type == render_resource::kTerrain) {
                buildTerrainMeshes(context, s, entry);
            } else if (type == render_resource::kModel) {
                ModelReader(context, s).read(entry);
            } else {
                warnings.push_back(sectionLabel(name, s.id) + ": unsupported render resource type " +
                                   std::to_string(type));
            }
        } catch (const vrx::FormatError& e) {
            entry.resize(before);
            warnings.push_back(sectionLabel(name, s.id) + ": " + e.what());
        }
    }
    return result;
}

} // namespace qz::scene
