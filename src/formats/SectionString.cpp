#include "formats/SectionString.h"

#include "vrx/FormatError.h"

#include <cstring>

namespace qz::formats {

std::string readSectionString(const vrx::Drm& drm, uint32_t section, uint32_t offset) {
    const vrx::ByteView data = drm.sections.at(section).data;
    if (offset >= data.size) throw vrx::FormatError("string pointer out of section");
    const char* begin = reinterpret_cast<const char*>(data.data) + offset;
    const size_t available = data.size - offset;
    const void* nul = std::memchr(begin, 0, available);
    return std::string(begin, nul ? static_cast<const char*>(nul) - begin : available);
}

} // namespace qz::formats
