#pragma once

// Shared by the effect readers of this library; not part of its interface.

#include "formats/level/SectionReaderCache.h"
#include "formats/ZeroFilled.h"
#include "fx/MaterialInfo.h"
#include "fx/SectionIndex.h"
#include "vrx/Drm.h"

#include <cstdint>
#include <unordered_map>
#include <optional>
#include <string>
#include <vector>

namespace qz::fx::detail {

/// What one read of a file's effects builds at most once: each section's
/// relocation map (on its first pointer look-up), the index of sections by
/// type and id (on its first look-up) and the MaterialInfo of each material
/// id. The file must outlive it; not shared between threads.
class FileReads {
public:
    explicit FileReads(const vrx::Drm& drm) : drm_(&drm), readers_(drm) {}

    const vrx::Drm& drm() const { return *drm_; }

    /// The first section of `type` and `id`.
    std::optional<unsigned> find(uint8_t type, uint32_t id);

    /// The target of the pointer slot at `slot` of `section`; empty when the
    /// slot has no relocation. Throws what Drm::relocations throws.
    std::optional<vrx::Pointer> pointer(unsigned section, uint64_t slot);

    /// A counted id list: the pointer at `slot` of `section` leads to a u32
    /// count n and then min(n, 256) u32 ids, an id past the section's end
    /// reading 0. Empty without a pointer or when the count does not fit.
    std::vector<uint32_t> idList(unsigned section, uint64_t slot);

    /// materialInfo of `id`, worked out once per read.
    const MaterialInfo& material(uint32_t id);

private:
    const vrx::Drm* drm_;
    formats::SectionReaderCache readers_;
    std::optional<SectionIndex> index_;
    std::unordered_map<uint32_t, MaterialInfo> materials_; ///< looked up only, never walked
};

/// The fields of a record at `at`, zero past the section's end.
inline formats::ZeroFilled fieldsAt(const vrx::Drm& drm, vrx::Pointer at) { return formats::ZeroFilled(drm, at); }

/// The u32 at `offset` of the record at `at` when it lies wholly inside the
/// section, else 0 (where a format says "0 when the section is shorter").
inline uint32_t wholeU32(const vrx::Drm& drm, vrx::Pointer at, uint64_t offset) {
    const uint64_t end = uint64_t(at.offset) + offset + 4;
    return end <= drm.sections.at(at.section).data.size ? formats::ZeroFilled(drm, at).u32(offset) : 0;
}

/// Byte size of the data of section `section`.
inline uint64_t sectionSize(const vrx::Drm& drm, unsigned section) { return drm.sections.at(section).data.size; }

/// Whether record `index` of `stride` bytes from `list` lies wholly inside
/// the list's section.
inline bool recordFits(const vrx::Drm& drm, vrx::Pointer list, uint64_t index, uint64_t stride) {
    return uint64_t(list.offset) + (index + 1) * stride <= sectionSize(drm, list.section);
}

/// The record `index` of `stride` bytes from `list`; callers have checked
/// that it fits, so its offset is a 32-bit one.
inline vrx::Pointer recordAt(vrx::Pointer list, uint64_t index, uint64_t stride) {
    return {list.section, static_cast<uint32_t>(list.offset + index * stride)};
}

/// The MaterialInfo of material id `id` read from `section` (the first
/// material section of that id, or none).
MaterialInfo materialInfoAt(const vrx::Drm& drm, std::optional<unsigned> section, uint32_t id);

/// The NUL-terminated text at `at`, cut at the section's end; empty when
/// `at` lies at or past the end.
std::string textAt(const vrx::Drm& drm, vrx::Pointer at);

/// Standard C++ has no signed 4-bit type: the low nibble of `byte` as -8..7.
inline int8_t lowNibbleSigned(uint8_t byte) { return int8_t(int((byte & 0x0F) ^ 0x08) - 8); }

} // namespace qz::fx::detail
