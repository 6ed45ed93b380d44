#include "audio/Ima.h"

#include <algorithm>

namespace qz::audio {

const std::array<int32_t, 89> kImaStepTable = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

const std::array<int8_t, 16> kImaIndexTable = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

namespace {

struct BlockStart {
    int32_t predictor;
    int32_t index;
};

BlockStart blockStart(const uint8_t* block) {
    const auto predictor = int16_t(uint16_t(block[0] | block[1] << 8));
    return {predictor, std::min<int32_t>(block[2], 88)};
}

unsigned nibble(const uint8_t* block, unsigned k) {
    const uint8_t byte = block[4 + k / 2];
    return (k & 1) ? byte >> 4 : byte & 0x0F;
}

} // namespace

void decodeFsbImaBlock(const uint8_t* block, int16_t* out, unsigned stride) {
    auto [predictor, index] = blockStart(block);
    out[0] = int16_t(predictor);
    for (unsigned j = 0; j < 63; ++j) {
        const unsigned code = nibble(block, j);
        const int32_t step = kImaStepTable[size_t(index)];
        int32_t diff = step >> 3;
        if (code & 1) diff += step >> 2;
        if (code & 2) diff += step >> 1;
        if (code & 4) diff += step;
        if (code & 8) diff = -diff;
        predictor = std::clamp(predictor + diff, -32768, 32767);
        out[size_t(j + 1) * stride] = int16_t(predictor);
        index = std::clamp(index + kImaIndexTable[code], 0, 88);
    }
}

void decodeMulImaBlock(const uint8_t* block, int16_t* out, unsigned stride) {
    auto [predictor, index] = blockStart(block);
    out[0] = int16_t(predictor);
    for (unsigned k = 1; k < 64; ++k) {
        const unsigned code = nibble(block, k);
        const int32_t step = std::min(kImaStepTable[size_t(index)], 8191);
        int32_t m = 2048;
        if (code & 1) m += 4096;
        if (code & 2) m += 8192;
        if (code & 4) m += 16384;
        if (code & 8) m = -m;
        const int32_t diff = (step * m * 4) >> 16; // at most 8191 x 30720 x 4 < 2^31
        predictor = std::clamp(predictor + diff, -32768, 32767);
        out[size_t(k) * stride] = int16_t(predictor);
        index = std::clamp(index + kImaIndexTable[code], 0, 88);
    }
}

} // namespace qz::audio
