#include "tools/asset/LoadDrm.h"

#include "vrx/FormatError.h"

#include <utility>

namespace qz::tools::asset {

vrx::Drm loadDrm(const vrx::BigfileSet& archives, const std::string& path) {
    std::optional<std::vector<uint8_t>> bytes = archives.read(path);
    if (!bytes) throw vrx::FormatError("not in bigfile: " + path);
    return vrx::parseDrm(std::move(*bytes));
}

} // namespace qz::tools::asset
