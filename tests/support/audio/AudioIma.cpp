#include "support/audio/AudioIma.h"

#include <algorithm>
#include <cstdlib>

namespace qz::testkit {
namespace {

constexpr int32_t kSteps[89] = {
    7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60, 66, 73, 80, 88, 97,
    107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371, 408, 449, 494, 544, 598, 658, 724, 796,
    876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066, 2272, 2499, 2749, 3024, 3327, 3660, 4026, 4428,
    4871, 5358, 5894, 6484, 7132, 7845, 8630, 9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385,
    24623, 27086, 29794, 32767};
constexpr int kIndexChange[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

unsigned codeAt(const uint8_t* block, unsigned k) { return (k & 1) ? block[4 + k / 2] >> 4 : block[4 + k / 2] & 15; }

} // namespace

int32_t imaStep(int index) { return kSteps[index]; }
int imaIndexChange(unsigned code) { return kIndexChange[code & 7]; }

int32_t imaNext(ImaCoding coding, int32_t predictor, int index, unsigned code) {
    int32_t diff;
    if (coding == ImaCoding::Fsb4) {
        const int32_t step = kSteps[index];
        diff = step >> 3;
        if (code & 1) diff += step >> 2;
        if (code & 2) diff += step >> 1;
        if (code & 4) diff += step;
        if (code & 8) diff = -diff;
    } else {
        const int64_t step = std::min(kSteps[index], 8191);
        int64_t m = 2048 + ((code & 1) ? 4096 : 0) + ((code & 2) ? 8192 : 0) + ((code & 4) ? 16384 : 0);
        if (code & 8) m = -m;
        const int64_t product = step * m * 4;
        // Shift right with sign, rounding towards minus infinity.
        diff = int32_t(product >= 0 ? product / 65536 : -((-product + 65535) / 65536));
    }
    return std::clamp(predictor + diff, -32768, 32767);
}

std::vector<int16_t> imaDecode(ImaCoding coding, const std::vector<uint8_t>& bytes) {
    std::vector<int16_t> out;
    for (size_t b = 0; b + 36 <= bytes.size(); b += 36) {
        const uint8_t* block = bytes.data() + b;
        int32_t predictor = int16_t(block[0] | block[1] << 8);
        int index = std::min<int>(block[2], 88);
        out.push_back(int16_t(predictor));
        const unsigned first = coding == ImaCoding::Fsb4 ? 0 : 1;
        for (unsigned k = first; k < first + 63; ++k) {
            const unsigned code = codeAt(block, k);
            predictor = imaNext(coding, predictor, index, code);
            out.push_back(int16_t(predictor));
            index = std::clamp(index + imaIndexChange(code), 0, 88);
        }
    }
    return out;
}

std::vector<uint8_t> imaBlock(int16_t predictor, uint8_t index, const std::vector<uint8_t>& codes) {
    std::vector<uint8_t> block(36, 0);
    block[0] = uint8_t(predictor);
    block[1] = uint8_t(uint16_t(predictor) >> 8);
    block[2] = index;
    for (size_t k = 0; k < codes.size() && k < 64; ++k) block[4 + k / 2] |= uint8_t((codes[k] & 15) << ((k & 1) * 4));
    return block;
}

std::vector<uint8_t> imaEncode(ImaCoding coding, const std::vector<int16_t>& samples) {
    std::vector<uint8_t> out;
    const size_t blocks = (samples.size() + 63) / 64;
    const auto at = [&](size_t i) { return int32_t(samples.empty() ? 0 : samples[std::min(i, samples.size() - 1)]); };
    int index = 0;
    for (size_t b = 0; b < blocks; ++b) {
        int32_t predictor = at(b * 64);
        const int startIndex = index;
        std::vector<uint8_t> codes(64, 0);
        const unsigned first = coding == ImaCoding::Fsb4 ? 0 : 1;
        for (unsigned k = first; k < first + 63; ++k) {
            const int32_t wanted = at(b * 64 + (k - first) + 1);
            unsigned best = 0;
            int32_t bestError = INT32_MAX;
            for (unsigned code = 0; code < 16; ++code) {
                const int32_t error = std::abs(imaNext(coding, predictor, index, code) - wanted);
                if (error < bestError) {
                    bestError = error;
                    best = code;
                }
            }
            codes[k] = uint8_t(best);
            predictor = imaNext(coding, predictor, index, best);
            index = std::clamp(index + imaIndexChange(best), 0, 88);
        }
        // Each block starts from its own first sample and the step index the
        // previous block reached.
        const std::vector<uint8_t> block = imaBlock(int16_t(at(b * 64)), uint8_t(startIndex), codes);
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

} // namespace qz::testkit
