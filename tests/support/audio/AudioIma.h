#pragma once

#include <cstdint>
#include <vector>

namespace qz::testkit {

/// Reference IMA ADPCM coding written from the standard tables, for the
/// game's two block codings (36-byte mono blocks of 64 frames: int16
/// predictor, step index byte, an unused byte, 32 code bytes low nibble
/// first). FSB4 blocks use codes 0 to 62 for frames 1 to 63; `.mul` blocks
/// use codes 1 to 63, a step capped at 8191 and (step x m x 4) >> 16.
enum class ImaCoding { Fsb4, Mul };

/// The standard step table (89 entries) and index table (16 entries).
int32_t imaStep(int index);
int imaIndexChange(unsigned code);

/// One decoder step: the new predictor for `code` (index unchanged).
int32_t imaNext(ImaCoding coding, int32_t predictor, int index, unsigned code);

/// Decodes blocks of `bytes` (a whole number of 36-byte blocks) into frames.
std::vector<int16_t> imaDecode(ImaCoding coding, const std::vector<uint8_t>& bytes);

/// Encodes `samples` (padded with the last value to whole blocks of 64)
/// greedily: every frame takes the code whose decoded value is nearest.
/// Decoding the result with imaDecode gives frames close to the input.
std::vector<uint8_t> imaEncode(ImaCoding coding, const std::vector<int16_t>& samples);

/// A block of the given predictor, step index and 64 codes (code k is
/// nibble k, low nibble first).
std::vector<uint8_t> imaBlock(int16_t predictor, uint8_t index, const std::vector<uint8_t>& codes);

} // namespace qz::testkit
