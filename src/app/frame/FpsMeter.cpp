#include "app/frame/FpsMeter.h"

namespace qz::app {

void FpsMeter::close(uint64_t elapsedNs, uint64_t generated) {
    const double seconds = double(elapsedNs) * 1e-9;
    const uint64_t extra = generated >= lastGenerated ? generated - lastGenerated : 0;
    lastGenerated = generated;
    renderedRate = double(frames) / seconds;
    presentedRate = (double(extra) + double(frames)) / seconds;
    frames = 0;
}

} // namespace qz::app
