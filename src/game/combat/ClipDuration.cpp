#include "game/combat/ClipDuration.h"

#include "formats/ObjectBase.h"
#include "formats/SectionRefs.h"
#include "formats/anim/Clip.h"

namespace qz::game {

std::optional<float> drmClipDuration(const vrx::Drm& drm, std::string_view name) {
    for (const formats::AnimRef& entry : formats::objectAnimations(drm)) {
        if (entry.name != name) continue;
        const std::optional<unsigned> section = formats::findSection(drm, vrx::section::kAnimation, uint32_t(entry.id));
        if (!section) continue;
        const vrx::Drm::Section& s = drm.sections[*section];
        const anim::Clip clip = anim::decodeClip(s.data.data, s.data.size);
        return float(double(clip.frameCount) * clip.frameTicks / 3000.0);
    }
    return std::nullopt;
}

} // namespace qz::game
