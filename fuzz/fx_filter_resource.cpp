// Fuzzes the screen-filter resource reader: the input is the data of a
// dtpdata section of id 1. The reader never throws; a resource exists
// exactly when the section holds its whole layout, with flags of 0 or 1 and
// 24-bit tint and shade colours, and the cache answers a second time with
// the same pointer.
#include "fx/FilterResource.h"
#include "support/archive/Drm.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qz::testkit::DrmFile file;
    qz::testkit::DrmSection& section = file.sections.emplace_back();
    section.type = 7;
    section.id = 1;
    section.data.assign(data, data + size);
    const qz::vrx::Drm drm = qz::vrx::parseDrm(qz::testkit::writeDrm(file));
    qz::fx::FilterCache cache;
    const auto resource = qz::fx::filterResource(drm, 1, cache);
    if ((resource != nullptr) != (size >= qz::fx::FilterResource::kMinSectionBytes)) __builtin_trap();
    if (qz::fx::filterResource(drm, 1, cache) != resource || cache.size() != 1) __builtin_trap();
    if (!resource) return 0;
    for (uint8_t flag : {resource->colourOn, resource->dofOn, resource->sceneMatrixOn, resource->finishOn,
                         resource->finishWeighted, resource->finishHasMatrix, resource->feedbackOn, resource->noiseOn,
                         resource->shadeOn})
        if (flag > 1) __builtin_trap();
    if (resource->tint > 0xFFFFFF || resource->shadeColour > 0xFFFFFF) __builtin_trap();
    if (resource->sceneMatrix[0] != data[0] || resource->shadeCurve[255] != data[12467]) __builtin_trap();
    return 0;
}
