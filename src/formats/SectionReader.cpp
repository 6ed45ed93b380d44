#include "formats/SectionReader.h"

#include "vrx/FormatError.h"

#include <bit>
#include <string>

namespace qz::formats {

SectionReader SectionReader::make(const vrx::Drm& drm, unsigned section) {
    return SectionReader{&drm, section, drm.relocations(section)};
}

const uint8_t* SectionReader::at(size_t offset, size_t width) const {
    const vrx::ByteView view = drm->sections[section].data;
    if (!vrx::fits(view.size, offset, width))
        throw vrx::FormatError("section " + std::to_string(section) + ": read past end at " + std::to_string(offset));
    return view.data + offset;
}

uint8_t SectionReader::readU8(size_t offset) const { return *at(offset, 1); }
uint16_t SectionReader::readU16(size_t offset) const { return vrx::loadU16(at(offset, 2)); }
int16_t SectionReader::readI16(size_t offset) const { return static_cast<int16_t>(readU16(offset)); }
uint32_t SectionReader::readU32(size_t offset) const { return vrx::loadU32(at(offset, 4)); }
int32_t SectionReader::readI32(size_t offset) const { return static_cast<int32_t>(readU32(offset)); }
float SectionReader::readF32(size_t offset) const { return std::bit_cast<float>(readU32(offset)); }

vrx::Pointer SectionReader::pointer(uint32_t slot, const char* what) const {
    const auto it = pointers.find(slot);
    if (it == pointers.end()) throw vrx::FormatError(std::string("no relocated pointer for ") + what);
    return it->second;
}

} // namespace qz::formats
