// Decoding of animation sections into clips with one float per frame.
#include "formats/anim/Clip.h"

#include "vrx/ByteView.h"
#include "vrx/FormatError.h"

#include <bit>
#include <string>

namespace qz::anim {
namespace {

using vrx::ByteView;
using vrx::FormatError;

constexpr size_t kHeaderWordAt = 48;
constexpr size_t kFrameCountAt = 50;
constexpr size_t kFrameTicksAt = 52;
constexpr size_t kBoneCountAt = 54;
constexpr size_t kSectionCountAt = 55;
constexpr size_t kDataEndAt = 60;   // the end is counted from this offset
constexpr size_t kDataStartAt = 68; // the start is counted from this offset
constexpr size_t kMasksAt = 72;     // kind flags, then the channel mask bits

enum Mode : int16_t { kRaw = 0, kConstant = 1, kPieceWise = 2 };

float readF32(const ByteView& view, size_t offset) {
    return std::bit_cast<float>(view.readU32(offset));
}

/// Where the rotation, scale and translation masks start in the bit stream
/// from kMasksAt (least significant bit of each byte first); a kind whose
/// flag is clear has no mask.
struct MaskLayout {
    bool present[3] = {};
    size_t start[3] = {};

    MaskLayout(uint8_t flags, size_t boneCount) {
        const size_t stride = (3 * boneCount + 7) / 8 * 8;
        size_t next = 8; // the kind flags take positions 0-7
        for (int kind = 0; kind < 3; ++kind) {
            present[kind] = (flags >> kind) & 1;
            if (!present[kind]) continue;
            start[kind] = next;
            next += stride;
        }
    }

    bool stored(const ByteView& view, size_t bone, int channel) const {
        const int kind = channel / 3;
        if (!present[kind]) return false;
        const size_t position = start[kind] + 3 * bone + size_t(channel % 3);
        return (view.readU8(kMasksAt + position / 8) >> (position % 8)) & 1;
    }
};

/// Expands the piece-wise channel at `at` (mode already read) into `out`
/// and returns where the next channel starts. Keys hold on segments of
/// whole frames; frame values lie on the polyline through the running sums
/// of the first value and the deltas, and the last key holds to the end.
size_t decodePieceWise(const ByteView& view, size_t at, uint16_t frames, std::vector<float>& out) {
    const int16_t keys = int16_t(view.readU16(at + 2));
    if (keys == 0) throw FormatError("empty piece-wise channel");
    // A negative count would place the values before the lengths and move
    // the next channel backwards: such a channel is refused.
    if (keys < 0) throw FormatError("negative piece-wise key count " + std::to_string(keys));
    const size_t lengthsAt = at + 4;
    const size_t valuesAt = lengthsAt + ((size_t(keys) + 2) & ~size_t(3));
    const auto delta = [&](size_t f) { return readF32(view, valuesAt + 4 + 4 * f); };

    size_t segment = 0;       // f: the segment that holds the current frame
    size_t segmentStart = 0;  // the frame where that segment begins
    unsigned length = view.readU8(lengthsAt);
    if (length == 0) throw FormatError("zero-length piece-wise segment");
    float value = readF32(view, valuesAt); // the key value at segmentStart
    out.resize(frames);
    // Frame i lies e = i - segmentStart frames into its segment; a later
    // frame never lies in an earlier segment, so one walk serves all frames.
    for (size_t i = 0; i < out.size(); ++i) {
        size_t e = i - segmentStart;
        while (length < e) {
            if (segment + 1 == size_t(keys)) throw FormatError("piece-wise channel shorter than clip");
            value = value + delta(segment);
            e -= length;
            segmentStart += length;
            ++segment;
            length = view.readU8(lengthsAt + segment); // for the last key: the byte after the lengths
        }
        out[i] = segment + 1 < size_t(keys) ? value + (float(e) * delta(segment)) / float(length) : value;
    }
    return valuesAt + 4 * size_t(keys);
}

/// Reads `frames` raw floats from `at` + 4 into `out`; the whole run is
/// checked before anything is allocated.
size_t decodeRaw(const ByteView& view, size_t at, uint16_t frames, std::vector<float>& out) {
    const size_t first = at + 4;
    if (!vrx::fits(view.size, first, 4 * size_t(frames))) {
        const size_t fitting = first <= view.size ? (view.size - first) / 4 : 0;
        view.readU32(first + 4 * fitting); // throws for the first float that does not fit
    }
    out.resize(frames);
    for (size_t k = 0; k < frames; ++k) out[k] = readF32(view, first + 4 * k);
    return first + 4 * size_t(frames);
}

/// Decodes the stored channel at `at` into `frames` values and returns where
/// the next channel starts.
size_t decodeChannel(const ByteView& view, size_t at, uint16_t frames, std::vector<float>& out) {
    const int16_t mode = int16_t(view.readU16(at));
    switch (mode) {
    case kRaw:
        return decodeRaw(view, at, frames, out);
    case kConstant:
        out.assign(frames, readF32(view, at + 4));
        return at + 8;
    case kPieceWise:
        return decodePieceWise(view, at, frames, out);
    default:
        throw FormatError("channel mode " + std::to_string(mode));
    }
}

} // namespace

Clip decodeClip(const uint8_t* data, size_t size) {
    const ByteView view{data, size};
    Clip clip;
    clip.headerWord = int16_t(view.readU16(kHeaderWordAt));
    clip.frameCount = view.readU16(kFrameCountAt);
    clip.frameTicks = view.readU16(kFrameTicksAt);
    const size_t boneCount = view.readU8(kBoneCountAt);
    const unsigned sectionCount = view.readU8(kSectionCountAt);
    if (sectionCount != 1)
        throw FormatError("section count " + std::to_string(sectionCount) + " (only 1 supported)");
    if (clip.frameCount == 0 || clip.frameTicks == 0) throw FormatError("empty clip");

    const MaskLayout masks(view.readU8(kMasksAt), boneCount);
    size_t at = kDataStartAt + view.readU32(kDataStartAt);
    clip.tracks.resize(boneCount);
    for (size_t bone = 0; bone < boneCount; ++bone) {
        bool stored[9];
        for (int c = 0; c < 9; ++c) stored[c] = masks.stored(view, bone, c);
        for (int c = 0; c < 9; ++c)
            if (stored[c]) at = decodeChannel(view, at, clip.frameCount, clip.tracks[bone].channels[c]);
    }
    if (kDataEndAt + view.readU32(kDataEndAt) != at)
        throw FormatError("channel data does not end at the 0x3C offset");
    return clip;
}

} // namespace qz::anim
