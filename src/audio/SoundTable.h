#pragma once

#include "audio/SoundNode.h"
#include "vrx/Drm.h"

#include <cstdint>
#include <map>
#include <memory>

namespace qz::audio {

/// Finds sound definitions by their DTP id (the id of the dtpdata section
/// holding the tree at offset 0) and parses each once. Keeps every
/// registered file alive; trees live until the table is destroyed.
class SoundTable {
public:
    struct Entry {
        std::shared_ptr<const vrx::Drm> drm;
        unsigned section = 0;
    };

    /// Registers the file's dtpdata sections by id; an id already registered
    /// keeps its first file. An id whose tree was not available is tried
    /// again at the next find.
    void addDrm(std::shared_ptr<const vrx::Drm> drm);

    /// The tree of DTP `id`, parsed on first use; null when no section has
    /// the id or its tree is malformed (remembered until a file registers the
    /// id anew).
    const SoundNode* find(uint32_t id);

    std::map<uint32_t, Entry> dtps;
    std::map<uint32_t, std::unique_ptr<SoundNode>> cache;
};

} // namespace qz::audio
