#pragma once

#include "formats/SectionReader.h"
#include "formats/level/IntroIndexList.h"
#include "vrx/Drm.h"

#include <map>

namespace qz::formats {

/// The section readers of one level unit, built on first use and kept for
/// the whole read of the unit, so that each section's pointer map is built
/// at most once. Not shared between threads; the file must outlive it.
class SectionReaderCache {
public:
    explicit SectionReaderCache(const vrx::Drm& drm) : drm_(&drm) {}

    const vrx::Drm& drm() const { return *drm_; }

    /// The reader of `section`, built (with its relocations) and inserted on
    /// a miss. References stay valid for the cache's lifetime. Throws
    /// std::out_of_range for an index the file does not have, and what
    /// Drm::relocations throws for a malformed relocation block.
    const SectionReader& emplace(unsigned section);

    /// Reads the index list record at `at`: flag at +2, count at +4 and an
    /// optional pointer at +8 to the first min(count, 16) i32 indices.
    IntroIndexList get(vrx::Pointer at);

private:
    const vrx::Drm* drm_;
    std::map<unsigned, SectionReader> readers_;
};

} // namespace qz::formats
