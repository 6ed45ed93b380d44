#pragma once

#include "support/archive/Drm.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qz::testkit {

/// Node kinds of the sound-plex format.
namespace plex {
inline constexpr uint32_t kSilence = 0, kReference = 1, kWave = 2, kStream = 3, kAssignment = 4, kEnvelope = 5,
                          kChoice = 6, kSwitch16 = 7, kSwitch32 = 8, kReaction = 9, kSequence = 10, kLayers = 11,
                          kEffect = 12, kOscillator = 13;
} // namespace plex

/// A DSP block: the u16 type and, when `area` is given, a relocated slot to
/// the parameter area (raw bytes).
struct PlexDspSpec {
    uint16_t type = 0;
    std::optional<std::vector<uint8_t>> area{};
};

/// The fields of an Assignment node's data record.
struct PlexAssignmentSpec {
    float seconds = 0;
    float secondsVariation = 0;
    float volume = 1;
    float volumeVariation = 0;
    float maxDistance = 0;
    uint32_t category = 0;
};

/// One envelope key (12 bytes in the file).
struct PlexEnvelopeKeySpec {
    float time = 0;
    float value = 0;
    uint32_t flags = 0; ///< bit 0 loop start, bit 1 loop end
};
/// One envelope curve: the parameter word and, when `body` is set, the body
/// with its two initial loop words and its keys.
struct PlexCurveSpec {
    uint32_t parameterWord = 0;
    bool body = true;
    uint32_t loopStart = 0xFFFFFFFFu;
    uint32_t loopEnd = 0xFFFFFFFFu;
    std::vector<PlexEnvelopeKeySpec> keys{};
    std::optional<uint32_t> keyCount{}; ///< written instead of keys.size() when set
};

/// One 28-byte reaction record.
struct PlexReactionSpec {
    uint32_t flags = 0;
    float low = 0, high = 0, randomLow = 0, randomHigh = 0;
    std::optional<std::vector<std::array<float, 2>>> keys{}; ///< (x, y); the slot is relocated when set
    std::optional<uint32_t> keyCount{};                      ///< written instead of keys' size when set
};

/// Lays out the records of one dtpdata (type 7) section: node records and
/// their data, linked by local relocated pointers. The 8-byte record at
/// offset 0 is the root, written by `section`. Offsets returned are byte
/// offsets into the section's data; every record is 4-byte aligned and
/// zero filled.
class PlexBuilder {
public:
    PlexBuilder();

    /// Reserves `bytes` zero bytes; returns their offset.
    uint32_t alloc(size_t bytes);
    void u32(uint32_t at, uint32_t value);
    void f32(uint32_t at, float value);
    void u8(uint32_t at, uint8_t value);
    /// Relocates the slot at `slot` to `target` in this section.
    void pointer(uint32_t slot, uint32_t target);
    /// Relocates the slot at `slot` to `target` bytes into section `section`.
    void crossPointer(uint32_t slot, uint32_t section, uint32_t target);

    /// A node record of `kind` whose data slot points at `data` (no
    /// relocation when absent).
    uint32_t node(uint32_t kind, std::optional<uint32_t> data = std::nullopt);
    /// A record and its data in one: `dataBytes` zero bytes of data, whose
    /// offset goes to `dataOffset`.
    uint32_t node(uint32_t kind, size_t dataBytes, uint32_t& dataOffset);

    uint32_t silence(float seconds);
    uint32_t wave(uint32_t soundId);
    uint32_t reference(uint32_t soundId);
    /// A Stream: the name (NUL-terminated) and the volume word (upper 16
    /// bits = volume x 100).
    uint32_t stream(const std::string& name, uint32_t volumeWord = 100u << 16);
    uint32_t assignment(std::optional<uint32_t> child, const PlexAssignmentSpec& spec);
    uint32_t envelope(std::optional<uint32_t> child, const std::vector<PlexCurveSpec>& curves);
    uint32_t reaction(std::optional<uint32_t> child, const std::vector<PlexReactionSpec>& reactions);
    /// A child list (count and array of child slots) at the start of a data
    /// record of `dataBytes`; used by Choice, Sequence and Layers.
    uint32_t childList(uint32_t kind, const std::vector<uint32_t>& children, size_t dataBytes, uint32_t& data);
    uint32_t choice(const std::vector<uint32_t>& children, uint8_t mode);
    uint32_t sequence(const std::vector<uint32_t>& children);
    /// Layers; `delays` (delay, variation) pairs are written when not empty.
    uint32_t layers(const std::vector<uint32_t>& children, const std::vector<std::array<float, 2>>& delays = {});
    /// Switch entries (sound id, key).
    uint32_t switch16(const std::vector<std::array<uint32_t, 2>>& entries);
    uint32_t switch32(const std::vector<std::array<uint32_t, 2>>& entries);
    uint32_t effect(std::optional<uint32_t> child, const PlexDspSpec& dsp);
    uint32_t oscillator(float frequency, float seconds, uint8_t mode);
    /// Writes a DSP block at `at` (8 bytes already reserved).
    void dspBlock(uint32_t at, const PlexDspSpec& dsp);

    /// The section: the root record copied to offset 0 (kind and data slot).
    DrmSection section(uint32_t id, uint32_t root) const;

    std::vector<uint8_t> data;
    std::vector<std::pair<uint32_t, uint32_t>> locals;
    std::vector<CrossPointer> cross;
};

/// Parameter-area bytes of little-endian 32-bit words.
std::vector<uint8_t> plexWords(const std::vector<uint32_t>& words);
/// Parameter-area bytes of floats.
std::vector<uint8_t> plexFloats(const std::vector<float>& values);

/// One category of the global sound data: the parent word at +104 and the
/// DSP block at +124 of its 132-byte record.
struct SoundCategorySpec {
    int32_t parent = -1;
    PlexDspSpec effect{};
};

/// The global sound data file (`pc-w\globalsoundinfo.drm`): a dtpdata
/// section whose slot at 200 points at the category header (count at +4,
/// slot at +8 to the records). `countOverride` replaces the count word.
std::vector<uint8_t> writeGlobalSoundInfo(const std::vector<SoundCategorySpec>& categories,
                                          std::optional<uint32_t> countOverride = std::nullopt);

} // namespace qz::testkit
