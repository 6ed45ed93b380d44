#include "ui/Backdrop.h"

#include "vrx/BigfileSet.h"

#include <cstdio>
#include <optional>
#include <utility>

namespace qz::app {

void setBackdrop(Backdrop& backdrop, const vrx::BigfileSet& archives, std::string_view name) {
    if (name == backdrop.name) return;
    // Read before anything changes: an archive error leaves the backdrop as it was.
    std::optional<formats::RawImage> image = formats::loadRawImage(archives, name);
    backdrop.name = name;
    if (image) {
        backdrop.image = std::move(*image);
    } else {
        backdrop.image = {};
        std::fprintf(stderr, "qz-game: pc-w\\image\\%.*s.raw missing\n", int(name.size()), name.data());
    }
    ++backdrop.generation;
}

} // namespace qz::app
