// Animation graph records: parsing a model's section file, then reading the
// graph of its ObjectBase section. Malformed input may only ever raise
// FormatError.
#include "formats/ObjectBase.h"
#include "script/GraphSet.h"
#include "vrx/Drm.h"
#include "vrx/FormatError.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const qz::vrx::Drm drm = qz::vrx::parseDrm(std::vector<uint8_t>(data, data + size));
        const std::optional<unsigned> base = qz::formats::objectBaseSection(drm);
        if (!base) return 0;
        const std::optional<qz::script::GraphSet::Graph> graph = qz::script::readGraphRecord(drm.sections[*base]);
        if (!graph) return 0;
        qz::script::GraphSet set;
        set.graph = *graph;
        uint32_t seed = 1;
        for (size_t s = 0; s < graph->states.size(); ++s) (void)set.immediateTransition(int(s), seed);
        for (const qz::script::GraphSet::Transition& t : graph->transitions)
            if (t.target >= int(graph->states.size())) __builtin_trap();
    } catch (const qz::vrx::FormatError&) {
    }
    return 0;
}
