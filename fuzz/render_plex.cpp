// A section file's sound definitions played offline: its wave sections
// registered, every dtpdata tree (up to eight) started through the sound
// player, then a few 10 ms blocks of updates and mixing. Malformed input may
// only raise FormatError, and the mix stays finite.
#include "audio/Mixer.h"
#include "audio/SoundCategories.h"
#include "audio/SoundPlayer.h"
#include "audio/SoundTable.h"
#include "vrx/Drm.h"
#include "vrx/FormatError.h"

#include <cmath>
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
    qz::audio::Mixer mixer;
    try {
        mixer.loadBank(*drm);
    } catch (const qz::vrx::FormatError&) {
    }
    qz::audio::SoundTable table;
    table.addDrm(drm);
    qz::audio::SoundPlayer player(&mixer);
    player.findSound = [&table](uint32_t id) { return table.find(id); };
    try {
        player.categories = qz::audio::readSoundCategories(*drm);
    } catch (const qz::vrx::FormatError&) {
    }
    int started = 0;
    for (const qz::vrx::Drm::Section& s : drm->sections) {
        if (s.type != qz::vrx::section::kDtpData || started == 8) continue;
        if (const qz::audio::SoundNode* root = table.find(s.id)) {
            player.play(root, {{1, 2, 3}, started % 2 == 1}, uint16_t(started));
            ++started;
        }
    }
    std::vector<float> block(2 * 480);
    for (int b = 0; b < 6; ++b) {
        player.update(480.0 / 48000);
        mixer.mix(block.data(), 480);
        for (float v : block)
            if (!std::isfinite(v)) __builtin_trap();
    }
    return 0;
}
