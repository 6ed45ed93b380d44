#pragma once

#include "script/vm/Member.h"
#include "vrx/Drm.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

namespace qz::script::vm {

/// A bounded reader over the data of one section of a section file, with the
/// section's pointer map and id-reference map. Reads are little-endian and
/// throw vrx::FormatError "script section <index>: read past end at <offset>"
/// unless their whole width lies inside the data.
class ScriptSection {
public:
    /// Builds the maps of section `section` of `drm`, which must outlive the
    /// reader. Throws "script pointer to section <n>" for a pointer to a
    /// missing section, "resource relocation table truncated" for an
    /// id-reference list past the relocation block, and std::out_of_range for
    /// a section index that `drm` does not have.
    ScriptSection(const vrx::Drm& drm, unsigned section);

    uint32_t readU32(uint64_t offset) const;
    uint16_t readU16(uint64_t offset) const;
    uint8_t readU8(uint64_t offset) const;
    int16_t readI16(uint64_t offset) const { return int16_t(readU16(offset)); }
    float readF32(uint64_t offset) const;

    /// The target of the pointer held by the slot at `offset`, if any.
    std::optional<vrx::Pointer> pointer(uint64_t offset) const;
    /// True when the id-reference lists name the slot at `offset`.
    bool isIdReference(uint64_t offset) const;
    /// The section type named by the id reference at `offset`, -1 when none.
    int idReferenceType(uint64_t offset) const;

    /// Bytes from `offset` up to the first NUL or the section's end. `offset`
    /// must lie inside the data.
    std::string textAt(uint32_t offset) const;

    const vrx::Drm& drm() const { return *drm_; }
    unsigned section() const { return section_; }
    size_t size() const { return data_.size; }

private:
    const uint8_t* at(uint64_t offset, size_t width) const;

    const vrx::Drm* drm_;
    unsigned section_;
    vrx::ByteView data_;
    std::unordered_map<uint32_t, vrx::Pointer> relocations_;
    std::unordered_map<uint32_t, uint32_t> idReferences_; ///< slot offset to section type
};

/// The readers of the sections one decoding visits, built on first use.
class ScriptSectionCache {
public:
    explicit ScriptSectionCache(const vrx::Drm& drm) : drm_(&drm) {}

    /// The reader of `section`; throws "script pointer to section <n>" when the
    /// file has no such section.
    const ScriptSection& get(unsigned section);

    const vrx::Drm& drm() const { return *drm_; }

private:
    const vrx::Drm* drm_;
    std::map<unsigned, ScriptSection> readers_;
};

/// An array: the first element and the element count stored in the 4 bytes
/// before it. `first` is {0, 0} and `count` 0 for a slot without a pointer.
struct ScriptArray {
    vrx::Pointer first;
    uint32_t count = 0;
};

/// The array whose pointer slot is at `slotOffset` of `section`. Throws
/// "script array without a count" for a target offset below 4.
ScriptArray readArray(ScriptSectionCache& cache, const ScriptSection& section, uint32_t slotOffset);

/// The member entry (20 bytes) at `entryOffset` of `section`.
Member readMember(ScriptSectionCache& cache, const ScriptSection& section, uint64_t entryOffset);

/// The FormatError text of a read that does not fit: "script section <index>:
/// read past end at <offset>".
std::string readPastEnd(unsigned section, uint64_t offset);

} // namespace qz::script::vm
