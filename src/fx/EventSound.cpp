#include "fx/EventSound.h"

namespace qz::fx {

EventSound eventSound(const Event& event) {
    const Command& c = event.command;
    EventSound s;
    s.frame = event.time;
    s.kind = c.placement;
    s.sound = {c.targetSection, c.targetOffset};
    for (size_t k = 0; k < s.dtp.size(); ++k) s.dtp[k] = uint32_t(c.params[k]);
    s.counts = {uint8_t(c.paramWord & 0xFF), uint8_t(c.paramWord >> 8), c.paramByte};
    s.volume = c.scales[0];
    s.volumeRange = c.scales[1];
    return s;
}

} // namespace qz::fx
