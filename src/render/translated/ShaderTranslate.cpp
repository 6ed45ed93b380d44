// The translated programs of a scene: one program pair per distinct
// (vertex program, pixel program, colour-lookup flag) its materials use,
// with a process-wide cache so that each program is translated once.

#include "render/translated/ShaderTranslate.h"

#include "formats/sm3/Shader.h"
#include "render/sm3/Glsl.h"
#include "scene/model/SceneData.h"

#include <exception>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>

namespace qz::render::original {
namespace {

using sm3::Translation;

enum class Kind : uint8_t { Vertex = 0, Pixel = 1 };

/// Every translation of the process, failures included, keyed by
/// (program key, Vulkan switch, colour-lookup flag). Entries are never
/// removed or changed once filled, so callers may read them after the
/// mutex is released.
struct TranslationCache {
    std::mutex mutex;
    std::map<std::tuple<uint64_t, bool, bool>, Translation> entries;
};

TranslationCache& translationCache() {
    static TranslationCache cache;
    return cache;
}

/// Inserts `line` (ending in a line feed) right after the first line feed
/// of `text`, or at its start when it has none.
void insertAfterFirstLine(std::string& text, std::string_view line) {
    const size_t lf = text.find('\n');
    text.insert(lf == std::string::npos ? 0 : lf + 1, line);
}

void translateInto(Translation& entry, const scene::ShaderProgram& program, bool vulkan, bool colorFromVertex) {
    try {
        const sm3::Shader shader = sm3::parseShader(program.bytecode.data(), program.bytecode.size());
        if (shader.major != 3) throw sm3::glsl::Fail("only shader model 3 is translated");
        std::string text = sm3::translateToGlsl(shader, colorFromVertex, entry.info);
        if (vulkan) insertAfterFirstLine(text, "#define QZ_VULKAN 1\n");
        entry.glsl = std::move(text);
    } catch (const std::exception& e) {
        entry.glsl.clear();
        entry.error = e.what();
        if (entry.error.empty()) entry.error = "translation failed";
    }
}

/// The translation work of one translatePrograms call.
class Translator {
public:
    Translator(const scene::SceneData& scene, bool vulkan) : vulkan_(vulkan) {
        for (const scene::ShaderProgram& p : scene.programs) shaders_.emplace(p.key, &p);
    }

    /// The translation of program `key`, or null with `error` saying why.
    const Translation* translate(uint64_t key, Kind kind, std::string& error, bool colorFromVertex) {
        // The kind is checked first: a key already met as the other kind of
        // program must not hand that translation out.
        const auto shader = shaders_.find(key);
        if (shader == shaders_.end() || uint8_t(shader->second->kind) != uint8_t(kind)) {
            error = "program not loaded";
            return nullptr;
        }
        if (const auto seen = seen_.find({key, colorFromVertex}); seen != seen_.end()) return answer(seen->second, error);
        const Translation* entry = nullptr;
        {
            TranslationCache& cache = translationCache();
            // Held through the translation: programs are translated one at a
            // time, and each exactly once per process.
            std::lock_guard lock(cache.mutex);
            const auto [it, added] = cache.entries.try_emplace({key, vulkan_, colorFromVertex});
            if (added) translateInto(it->second, *shader->second, vulkan_, colorFromVertex);
            entry = &it->second;
        }
        seen_.emplace(std::pair{key, colorFromVertex}, entry);
        return answer(entry, error);
    }

private:
    static const Translation* answer(const Translation* entry, std::string& error) {
        if (entry->error.empty()) return entry;
        error = entry->error;
        return nullptr;
    }

    bool vulkan_;
    std::unordered_map<uint64_t, const scene::ShaderProgram*> shaders_; ///< first record of a key wins
    std::map<std::pair<uint64_t, bool>, const Translation*> seen_;
};

} // namespace

ProgramSet translatePrograms(const scene::SceneData& scene, bool vulkan) {
    ProgramSet set;
    Translator translator(scene, vulkan);
    std::map<std::tuple<uint64_t, uint64_t, bool>, int32_t> pairs;
    for (const scene::Material& material : scene.materials) {
        set.materialById[material.id] = &material;
        const bool flag = material.indexedVertexColor != 0;
        std::string error;
        const Translation* vertex = nullptr;
        const Translation* pixel = nullptr;
        if (material.vertexShader != 0) vertex = translator.translate(material.vertexShader, Kind::Vertex, error, flag);
        // Translated even when the vertex program failed: every failure is
        // cached, and the note reports the later one.
        if (material.pixelShader != 0) pixel = translator.translate(material.pixelShader, Kind::Pixel, error, false);
        if (vertex && pixel) {
            const auto [it, added] =
                pairs.try_emplace({material.vertexShader, material.pixelShader, flag}, int32_t(set.programs.size()));
            if (added)
                set.programs.push_back({material.vertexShader, material.pixelShader, *vertex, *pixel});
            set.programByMaterial[material.id] = it->second;
            ++set.translatedCount;
        } else {
            // A material replaced by a later one of the same id keeps no
            // stale program index.
            set.programByMaterial.erase(material.id);
            ++set.fallbackCount;
            set.notes.push_back("material " + std::to_string(material.id) + ": generic shading (" +
                                (error.empty() ? std::string("no composite programs") : error) + ")");
        }
    }
    return set;
}

} // namespace qz::render::original
