#include "cine/CineReader.h"

#include "cine/CineCursor.h"
#include "vrx/FormatError.h"

#include <string>

namespace qz::formats {
namespace {

constexpr uint32_t kLengthMask = 0x0FFFFFFF;
constexpr uint64_t kFrameAlignment = 16;

} // namespace

CineReader::CineReader(const char* data_, uint64_t size_, const Cine& cine)
    : data(data_), size(size_), pos(cine.firstFrame), runs(cine.channelCount), values(cine.channelCount, 0) {}

bool CineReader::next() {
    if (finished) return false;
    if (pos >= size) {
        finished = true;
        return false;
    }
    CineCursor c{data, size, pos};
    const uint32_t frameSize = c.u32();
    const int32_t index = int32_t(c.u32());
    if (index == -1) {
        pos = c.pos;
        endMarker = true;
        finished = true;
        return false;
    }
    if (int64_t(index) != int64_t(lastIndex) + 1)
        throw vrx::FormatError("cine: frame " + std::to_string(index) + " out of sequence");

    for (size_t k = 0; k < runs.size(); ++k) {
        Run& run = runs[k];
        if (run.remaining == 0) {
            const uint32_t header = c.u32();
            run.remaining = int32_t(header & kLengthMask);
            run.perFrame = header > kLengthMask;
            values[k] = c.u32();
        } else if (run.perFrame) {
            values[k] = c.u32();
        }
        // A run of length 0 goes below zero and stays there: it never ends.
        run.remaining = run.remaining > 0 ? run.remaining - 1 : -1;
    }

    const uint64_t length = c.u32();
    c.need(length);
    if (length > kMaxText) {
        textLength = 0;
        text = nullptr;
    } else {
        textLength = length;
        text = data + c.pos;
    }
    c.pos += length;
    const uint64_t padded = (c.pos + kFrameAlignment - 1) / kFrameAlignment * kFrameAlignment;
    c.skip(padded - c.pos);
    if (c.pos != pos + uint64_t(frameSize) + 4)
        throw vrx::FormatError("cine: frame size mismatch at frame " + std::to_string(index));
    pos = c.pos;
    lastIndex = index;
    return true;
}

} // namespace qz::formats
