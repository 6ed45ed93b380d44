#include "formats/ReadBudget.h"

#include "vrx/FormatError.h"

namespace qz::formats {

void ReadBudget::take(uint64_t count, uint64_t elementBytes) {
    const uint64_t bytes = count * elementBytes;
    if (bytes > left_) throw vrx::FormatError(message_);
    left_ -= bytes;
}

} // namespace qz::formats
