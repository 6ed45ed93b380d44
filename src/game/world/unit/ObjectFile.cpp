#include "game/world/unit/ObjectFile.h"

namespace qz::game {

std::shared_ptr<const vrx::Drm> readObjectFile(const vrx::BigfileSet& bigfiles, const std::string& name) {
    std::optional<std::vector<uint8_t>> bytes = bigfiles.read("pc-w\\" + name + ".drm");
    if (!bytes) return nullptr;
    return std::make_shared<const vrx::Drm>(vrx::parseDrm(std::move(*bytes)));
}

} // namespace qz::game
