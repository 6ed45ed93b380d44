#include "tools/asset/Sections.h"

#include "tools/format/PrintfText.h"

#include <string>

namespace qz::tools::asset {

void printSections(const vrx::Drm& drm, std::ostream& out) {
    out << printfText("version %u, %zu sections, dependencies:", drm.version, drm.sections.size());
    for (const std::string& name : drm.dependencies) out << printfText(" %s", name.c_str());
    out << printfText("\n%5s %-15s %4s %8s %10s %9s\n", "idx", "type", "res", "id", "size", "relocB");
    for (size_t index = 0; index < drm.sections.size(); ++index) {
        const vrx::Drm::Section& section = drm.sections[index];
        const std::string type(vrx::sectionTypeName(section.type));
        out << printfText("%5zu %-15s %4u %8u %10zu %9zu\n", index, type.c_str(), (section.packed >> 1) & 0x7Fu,
                          section.id, section.data.size, size_t(section.packed >> 8));
    }
}

} // namespace qz::tools::asset
