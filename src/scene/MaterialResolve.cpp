#include "scene/Materials.h"

#include "formats/ShaderLib.h"
#include "formats/sm3/Opcode.h"
#include "formats/sm3/Shader.h"
#include "vrx/FormatError.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace qz::scene {
namespace {

// Library slots of the programs a material draws with, preferred first.
constexpr uint32_t kVertexSlots[2] = {32, 160};
constexpr uint32_t kPixelSlots[2] = {6, 0};
// Slots of the vertex program the indexed-colour test looks at.
constexpr uint32_t kColourTestSlots[2] = {33, 161};
// The constant register whose relative use marks an indexed vertex colour.
constexpr uint16_t kIndexedColourRegister = 88;

/// The distinct non-zero material ids of the scene's sub-meshes, ascending.
std::vector<uint32_t> usedMaterialIds(const SceneData& scene) {
    std::vector<uint32_t> ids;
    for (const Mesh& mesh : scene.meshes)
        for (const SubMesh& sub : mesh.subMeshes)
            if (sub.material != 0) ids.push_back(sub.material);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

/// The first entry in slot `slots[0]`, else the first in `slots[1]`; null when neither.
const formats::ShaderLibEntry* entryInSlots(const formats::ShaderLib& lib, const uint32_t (&slots)[2]) {
    for (uint32_t slot : slots) {
        const auto it = std::find_if(lib.entries.begin(), lib.entries.end(),
                                     [slot](const formats::ShaderLibEntry& e) { return e.index == slot; });
        if (it != lib.entries.end()) return &*it;
    }
    return nullptr;
}

/// The scene being resolved, the files searched and the program keys it holds.
class ProgramResolver {
public:
    ProgramResolver(SceneData& scene, const DrmList& files) : scene_(scene), files_(files) {
        for (const ShaderProgram& p : scene.programs) known_.insert(p.key);
    }

    /// The key of the program in `slots` of library `libraryId`, adding the
    /// program to the scene when its key is new; 0 when there is none.
    uint64_t resolve(uint32_t libraryId, const uint32_t (&slots)[2]) {
        if (libraryId == 0) return 0;
        const DrmList::Found found = files_.find(vrx::section::kShaderLib, libraryId);
        if (!found.section) return 0;
        formats::ShaderLib lib;
        try {
            lib = parse(*found.section);
        } catch (const vrx::FormatError& e) {
            scene_.warnings.push_back("shader lib " + std::to_string(libraryId) + ": " + e.what());
            return 0;
        }
        const formats::ShaderLibEntry* entry = entryInSlots(lib, slots);
        if (!entry) return 0;
        if (known_.insert(entry->hash).second)
            scene_.programs.push_back({entry->hash, uint64_t(lib.kind), {entry->code.begin(), entry->code.end()}});
        return entry->hash;
    }

    /// 1 when the colour output of the vertex library's colour-test program
    /// is written from an indexed constant array at register 88.
    uint8_t indexedVertexColor(uint32_t libraryId) const {
        const DrmList::Found found = files_.find(vrx::section::kShaderLib, libraryId);
        if (!found.section) return 0;
        try {
            const formats::ShaderLib lib = parse(*found.section);
            const formats::ShaderLibEntry* entry = entryInSlots(lib, kColourTestSlots);
            if (!entry || entry->code.empty()) return 0;
            return writesIndexedColour(render::sm3::parseShader(entry->code.data(), entry->code.size())) ? 1 : 0;
        } catch (const vrx::FormatError&) {
            return 0;
        }
    }

private:
    static formats::ShaderLib parse(const vrx::Drm::Section& section) {
        return formats::parseShaderLib(section.data.data, section.data.size);
    }

    static bool writesIndexedColour(const render::sm3::Shader& shader) {
        using render::sm3::Instruction;
        std::optional<uint16_t> colour;
        for (const Instruction& in : shader.instructions)
            if (in.opcode == render::sm3::kOpDcl && in.hasDest && in.dest.type == render::sm3::kRegOutput &&
                in.usage == render::sm3::kUsageColor)
                colour = in.dest.number;
        if (!colour) return false;
        for (const Instruction& in : shader.instructions) {
            if (!in.hasDest || in.dest.type != render::sm3::kRegOutput || in.dest.number != *colour) continue;
            for (const render::sm3::SourceOperand& source : in.sources)
                if (source.relative && source.number == kIndexedColourRegister) return true;
        }
        return false;
    }

    SceneData& scene_;
    const DrmList& files_;
    std::unordered_set<uint64_t> known_;
};

} // namespace

void resolveMaterials(SceneData& scene, const DrmList& files) {
    ProgramResolver programs(scene, files);
    for (uint32_t id : usedMaterialIds(scene)) {
        const DrmList::Found found = files.find(vrx::section::kMaterial, id);
        if (!found.section) continue;
        uint32_t libraries[2] = {0, 0};
        Material material = parseMaterial(*found.section, libraries);
        material.vertexShader = programs.resolve(libraries[0], kVertexSlots);
        if (material.vertexShader != 0) material.indexedVertexColor = programs.indexedVertexColor(libraries[0]);
        material.pixelShader = programs.resolve(libraries[1], kPixelSlots);
        scene.materials.push_back(std::move(material));
    }
}

} // namespace qz::scene
