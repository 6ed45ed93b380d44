#include "scene/DrmList.h"

#include <optional>
#include <utility>
#include <vector>

namespace qz::scene {

const vrx::Drm* DrmList::load(const vrx::BigfileSet& archives, std::string path) {
    std::optional<std::vector<uint8_t>> bytes = archives.read(path);
    if (!bytes) return nullptr;
    return add(std::move(path), std::make_shared<const vrx::Drm>(vrx::parseDrm(std::move(*bytes))));
}

const vrx::Drm* DrmList::add(std::string path, std::shared_ptr<const vrx::Drm> file) {
    entries_.push_back(Entry{std::move(path), std::move(file)});
    return entries_.back().file.get();
}

DrmList::Found DrmList::find(uint8_t type, uint32_t id) const {
    for (const Entry& entry : entries_)
        for (const vrx::Drm::Section& section : entry.drm().sections)
            if (section.type == type && section.id == id) return {&entry, &section};
    return {};
}

} // namespace qz::scene
