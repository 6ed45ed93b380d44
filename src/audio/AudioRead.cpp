#include "audio/AudioRead.h"

#include "vrx/ByteView.h"
#include "vrx/FormatError.h"

namespace qz::audio {

uint32_t audioReadU32(const uint8_t* data, size_t size, uint64_t offset) {
    if (offset > size || size - offset < 4) throw vrx::FormatError("audio: truncated");
    return vrx::loadU32(data + offset);
}

uint32_t musReadU32(const uint8_t* data, size_t size, uint64_t offset) {
    if (offset > size || size - offset < 4) throw vrx::FormatError("mus: truncated");
    return vrx::loadU32(data + offset);
}

} // namespace qz::audio
