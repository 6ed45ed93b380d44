// The sound table over a section file: every dtpdata section looked up (and
// so parsed) by its id, twice. Malformed input may only raise FormatError
// from the file's own parse; the table swallows the trees' errors.
#include "audio/SoundCategories.h"
#include "audio/SoundTable.h"
#include "vrx/Drm.h"
#include "vrx/FormatError.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::shared_ptr<const qz::vrx::Drm> drm;
    try {
        drm = std::make_shared<const qz::vrx::Drm>(qz::vrx::parseDrm(std::vector<uint8_t>(data, data + size)));
    } catch (const qz::vrx::FormatError&) {
        return 0;
    }
    qz::audio::SoundTable table;
    table.addDrm(drm);
    for (const qz::vrx::Drm::Section& s : drm->sections) {
        const qz::audio::SoundNode* first = table.find(s.id);
        if (table.find(s.id) != first) __builtin_trap(); // cached
    }
    try {
        (void)qz::audio::readSoundCategories(*drm);
    } catch (const qz::vrx::FormatError&) {
    }
    return 0;
}
