#pragma once

#include "support/archive/Archive.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace qz::testkit {

/// One entry record of a shader library.
struct ShaderLibRecord {
    uint32_t id = 0;
    uint16_t extra = 0;  ///< high 16 bits of the size word
    uint64_t key = 0;    ///< the 64-bit key at record offset 8
    std::vector<uint8_t> code;
    /// Low 16 bits of the size word instead of 16 + code.size().
    std::optional<uint16_t> recordSize;
};

/// The data of a shaderlib section: kind word, table size (4 bytes per slot),
/// a word not read, one word per slot (0xFFFFFFFF for an empty slot, else the
/// record's data offset minus 4), then the records end to end in slot order:
/// id, size word, 64-bit key, code.
std::vector<uint8_t> writeShaderLib(uint32_t kind, const std::vector<std::optional<ShaderLibRecord>>& slots);

/// Shader libraries for the byte-code survey, added to an install beside the
/// sample install's own. Every program is written with the sm3 assembler.
namespace survey {

/// A plain section file of three libraries and one general section:
///   700 vertex: slot 0 kSkinned, slot 1 empty, slot 2 kConstantsOnly;
///   701 pixel:  slot 0 kLit;
///   702 pixel:  damaged, its one record claims 0xFFF0 bytes
///               ("shader lib entry past section end").
inline constexpr const char* kLibraries = "pc-w\\survey_libraries.drm";
/// A CDRM container of two libraries:
///   800 pixel:  slot 0 kLit with the same bytes, slot 1 kLit's hash with
///               other bytes (a mismatch), slot 2 kDamaged;
///   801 vertex: slot 0 kConstantsOnly with the same bytes, slot 1 kCalls.
inline constexpr const char* kShared = "pc-w\\survey_shared.drm";
/// Records that are not section files or do not parse as one: text, a
/// section file cut after 30 bytes, a cut CDRM header, a 12-byte record
/// whose first word is 19.
inline constexpr const char* kNotes = "pc-w\\survey_notes.txt";
inline constexpr const char* kCut = "pc-w\\survey_cut.drm";
inline constexpr const char* kCutContainer = "pc-w\\survey_cut_container.drm";
inline constexpr const char* kTiny = "pc-w\\survey_tiny.drm";

/// vs_3_0 with a constant table (WorldViewProj c0, 4 registers; Bones c16,
/// 48), dcl of v0 position0, v1 blendindices0, o0 position0, o1 texcoord1,
/// defi i0, then 7 instructions: mova a0.x; m4x4 o0; mov r5 from c[a0.x + 16];
/// loop; add r5; endloop; mov o1.
inline constexpr uint64_t kSkinned = 0x5653000000000001ull;
/// vs_3_0 of one dcl (v0 position0) and one def: no instruction.
inline constexpr uint64_t kConstantsOnly = 0x5653000000000002ull;
/// vs_3_0 of 5 instructions: nop; call l0; ret; label l0; ret.
inline constexpr uint64_t kCalls = 0x5653000000000003ull;
/// ps_3_0 with a constant table (DiffuseMap s0, 1; Tint c2, 1), dcl of v0
/// texcoord0, a 2D sampler s0, a cube sampler s1 and vFace, then 7
/// instructions: texld r0; texkill r0; texkill r1; texbem r2; setp_lt p0;
/// (p0) mov r1; mov oC0.
inline constexpr uint64_t kLit = 0x5053000000000001ull;
/// 6 bytes of byte code ("shader size not a multiple of 4").
inline constexpr uint64_t kDamaged = 0x5053000000000BADull;

/// The byte code of the programs above (kDamaged included).
std::vector<uint8_t> program(uint64_t hash);

/// The records named above, in that order.
std::vector<ArchiveRecord> records();

} // namespace survey

} // namespace qz::testkit
