#include "fx/FilterResource.h"

#include "formats/SectionRefs.h"
#include "formats/ZeroFilled.h"

#include <algorithm>

namespace qz::fx {
namespace {

constexpr uint32_t kColourMask = 0x00FFFFFFu;

uint8_t flag(const formats::ZeroFilled& r, uint64_t offset) { return r.u8(offset) != 0 ? 1 : 0; }

template <size_t N>
void copyBytes(const vrx::ByteView& data, uint64_t offset, std::array<uint8_t, N>& out) {
    std::copy_n(data.data + offset, N, out.begin());
}

/// Reads the fixed layout; `data` holds at least kMinSectionBytes bytes.
FilterResource readResource(const vrx::Drm& drm, unsigned section) {
    const formats::ZeroFilled r(drm, {section, 0});
    const vrx::ByteView data = drm.sections[section].data;
    FilterResource f;
    f.colourOn = flag(r, 4878);
    f.dofOn = flag(r, 4876);
    f.sceneMatrixOn = flag(r, 4877);
    f.blurRadius = r.f32(4864);
    f.blurAmount = r.f32(4868);
    f.tint = r.u32(4872) & kColourMask;
    f.dofNear = r.f32(4880);
    f.dofFar = r.f32(4884);
    copyBytes(data, 0, f.sceneMatrix);
    copyBytes(data, 2304, f.blurMatrix);
    copyBytes(data, 4608, f.dofCurve);
    f.finishOn = flag(r, 12105);
    f.finishWeighted = flag(r, 12106);
    f.finishHasMatrix = flag(r, 12104);
    f.finishBlur = r.f32(12096);
    f.finishAmount = r.f32(12100);
    copyBytes(data, 9792, f.finishMatrix);
    f.feedbackOn = flag(r, 12180);
    for (size_t k = 0; k < f.feedback.size(); ++k) f.feedback[k] = r.f32(12148 + 4 * k);
    f.feedbackColour = r.u32(12176) & kColourMask;
    f.noiseOn = flag(r, 12144);
    f.noiseColour = r.u32(12128) & kColourMask;
    f.noiseAlpha = float(int32_t(r.u32(12132)));
    f.noiseCells = float(int32_t(r.u32(12136)));
    f.shadeOn = flag(r, 12196);
    f.shadeColour = r.u32(12200) & kColourMask;
    f.fogStartOffset = r.f32(12204);
    f.fogEndOffset = r.f32(12208);
    copyBytes(data, 12212, f.shadeCurve);
    return f;
}

} // namespace

std::shared_ptr<const FilterResource> filterResource(const vrx::Drm& drm, uint32_t sectionId, FilterCache& cache) {
    if (const auto it = cache.find(sectionId); it != cache.end()) return it->second;
    std::shared_ptr<const FilterResource>& entry = cache[sectionId];
    if (sectionId == 0) return entry;
    const std::optional<unsigned> section = formats::findSection(drm, vrx::section::kDtpData, sectionId);
    if (section && drm.sections[*section].data.size >= FilterResource::kMinSectionBytes)
        entry = std::make_shared<const FilterResource>(readResource(drm, *section));
    return entry;
}

std::shared_ptr<const FilterResource> loadFilterResource(const vrx::Drm& drm, uint32_t sectionId) {
    FilterCache cache;
    return filterResource(drm, sectionId, cache);
}

} // namespace qz::fx
