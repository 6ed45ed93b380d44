#pragma once

#include "vrx/Drm.h"

#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

namespace qz::fx {

/// The sections of one file by (type, id), built once so that the effect
/// readers' many look-ups by id do not walk the section list each time.
/// Each key keeps the first section of the file that has it, as a walk in
/// file order would find. The file must outlive the index.
class SectionIndex {
public:
    explicit SectionIndex(const vrx::Drm& drm);

    /// Index of the first section of `type` and `id`; empty when none.
    std::optional<unsigned> find(uint8_t type, uint32_t id) const;

private:
    /// (type, id, index) of every section, sorted: the first entry of a key
    /// has the lowest index.
    std::vector<std::tuple<uint8_t, uint32_t, unsigned>> sorted_;
};

/// The index of the dtpdata section that the id reference at `offset` of
/// section `section` names: -1 unless the file records a reference of type 7
/// (dtpdata) for that offset; else the first dtpdata section whose id is the
/// u32 at `offset` (0 when the section is shorter than offset + 4), or -1.
/// Throws what Drm::Section::idRefType throws for a truncated relocation
/// block, and std::out_of_range for a section the file does not have.
int sectionOfIdRef(const vrx::Drm& drm, unsigned section, uint64_t offset);

} // namespace qz::fx
