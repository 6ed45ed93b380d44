#include "audio/SoundTable.h"

#include "audio/SoundPlex.h"
#include "vrx/FormatError.h"

namespace qz::audio {

void SoundTable::addDrm(std::shared_ptr<const vrx::Drm> drm) {
    for (unsigned i = 0; i < drm->sections.size(); ++i) {
        const vrx::Drm::Section& s = drm->sections[i];
        if (s.type != vrx::section::kDtpData || dtps.contains(s.id)) continue;
        dtps[s.id] = {drm, i};
        const auto cached = cache.find(s.id);
        if (cached != cache.end() && !cached->second) cache.erase(cached);
    }
}

const SoundNode* SoundTable::find(uint32_t id) {
    if (const auto cached = cache.find(id); cached != cache.end()) return cached->second.get();
    std::unique_ptr<SoundNode>& slot = cache[id];
    const auto entry = dtps.find(id);
    if (entry == dtps.end()) return nullptr;
    try {
        SoundPlexReader reader(*entry->second.drm);
        slot = std::make_unique<SoundNode>(parseNode(reader, {entry->second.section, 0}, 0));
    } catch (const vrx::FormatError&) {
        return nullptr;
    }
    return slot.get();
}

} // namespace qz::audio
