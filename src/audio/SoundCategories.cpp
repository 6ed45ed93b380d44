#include "audio/SoundCategories.h"

#include "audio/SoundPlex.h"
#include "vrx/FormatError.h"

namespace qz::audio {

std::vector<SoundCategory> readSoundCategories(const vrx::Drm& drm) {
    SoundPlexReader reader(drm);
    std::optional<vrx::Pointer> header;
    for (unsigned i = 0; i < drm.sections.size() && !header; ++i)
        if (drm.sections[i].type == vrx::section::kDtpData) header = reader.pointerAt({i, 200});
    if (!header) throw vrx::FormatError("globalsoundinfo: no object data");
    const uint32_t count = readPlexU32(drm, {header->section, header->offset + 4});
    if (count > 1024) throw vrx::FormatError("globalsoundinfo: category count");
    const vrx::Pointer records = reader.requirePointer({header->section, header->offset + 8});
    std::vector<SoundCategory> categories;
    for (uint32_t k = 0; k < count; ++k) {
        const vrx::Pointer record{records.section, records.offset + 132 * k};
        drm.requireBytes(record, 108, "soundplex: read");
        SoundCategory c;
        c.parent = int32_t(readPlexU32(drm, {record.section, record.offset + 104}));
        c.effect = readDspParams(reader, {record.section, record.offset + 124});
        categories.push_back(c);
    }
    return categories;
}

} // namespace qz::audio
