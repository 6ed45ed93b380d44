#pragma once

#include <array>
#include <cstdint>

namespace qz::audio {

/// The standard IMA ADPCM step table (89 entries, 7 up to 32767).
extern const std::array<int32_t, 89> kImaStepTable;
/// The standard IMA ADPCM index table: -1, -1, -1, -1, 2, 4, 6, 8 for codes
/// 0 to 7, repeated for codes 8 to 15.
extern const std::array<int8_t, 16> kImaIndexTable;

/// Bytes and frames of one mono IMA ADPCM block: int16 predictor, uint8 step
/// index, one unused byte, 32 bytes of 64 four-bit codes (low nibble first).
inline constexpr unsigned kImaBlockBytes = 36;
inline constexpr unsigned kImaBlockFrames = 64;

/// Decodes one block as FSB4 codes it: frame 0 is the predictor, codes 0 to 62
/// give frames 1 to 63 (the 64th code is not used). Writes 64 values to
/// `out`, `stride` values apart.
void decodeFsbImaBlock(const uint8_t* block, int16_t* out, unsigned stride);

/// Decodes one block as `.mul` streams code it: frame 0 is the predictor,
/// codes 1 to 63 give frames 1 to 63 (code 0 is not used), with the step
/// capped at 8191 and the difference (step x m x 4) >> 16. Writes 64 values
/// `stride` apart.
void decodeMulImaBlock(const uint8_t* block, int16_t* out, unsigned stride);

} // namespace qz::audio
