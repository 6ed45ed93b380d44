#include "formats/sm3/Operands.h"

namespace qz::render::sm3 {

std::string swizzleText(uint8_t swizzle) {
    std::string text(1, '.');
    for (unsigned position = 0; position < 4; ++position)
        text += componentLetter(swizzleComponent(swizzle, position));
    return text;
}

std::string maskText(uint8_t writeMask) {
    std::string text(1, '.');
    for (unsigned component = 0; component < 4; ++component)
        if (writeMask & (1u << component)) text += componentLetter(component);
    return text;
}

} // namespace qz::render::sm3
