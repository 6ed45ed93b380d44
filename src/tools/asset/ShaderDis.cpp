#include "tools/asset/ShaderDis.h"

#include "base/OptionValue.h"
#include "formats/ShaderLib.h"
#include "formats/sm3/Shader.h"
#include "tools/asset/Disassembler.h"
#include "tools/asset/LoadDrm.h"
#include "tools/asset/Numbers.h"
#include "tools/format/PrintfText.h"

namespace qz::tools::asset {

void printShaderLibraries(const vrx::Drm& drm, uint32_t libraryId, int slot, std::ostream& out) {
    for (const vrx::Drm::Section& section : drm.sections) {
        if (section.type != vrx::section::kShaderLib || section.id != libraryId) continue;
        const formats::ShaderLib library = formats::parseShaderLib(section.data.data, section.data.size);
        out << printfText("shader lib %u: %s, %u slots, %zu present\n", libraryId, library.kind ? "pixel" : "vertex",
                          library.slotCount, library.entries.size());
        for (const formats::ShaderLibEntry& entry : library.entries) {
            if (slot >= 0 && entry.index != unsigned(slot)) continue;
            const render::sm3::Shader shader = render::sm3::parseShader(entry.code.data(), entry.code.size());
            out << printfText("== slot %u hash %016llx (%zu bytes)\n", entry.index,
                              static_cast<unsigned long long>(entry.hash), entry.code.size())
                << disassembleShader(shader);
        }
    }
}

void shaderDisCommand(const vrx::BigfileSet& archives, const std::vector<std::string>& positional,
                      std::ostream& out) {
    const vrx::Drm drm = loadDrm(archives, positional.at(2));
    const uint32_t libraryId = readUnsigned32(positional.at(3), 0);
    const int slot = positional.size() > 4 ? readSlot(positional[4]) : -1;
    printShaderLibraries(drm, libraryId, slot, out);
}

} // namespace qz::tools::asset
