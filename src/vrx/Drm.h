#pragma once

#include "vrx/ByteView.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qz::vrx {

/// Section types of a section file.
namespace section {
inline constexpr uint8_t kGeneral = 0;
inline constexpr uint8_t kEmpty = 1;
inline constexpr uint8_t kAnimation = 2;
inline constexpr uint8_t kPushbufferWc = 3;
inline constexpr uint8_t kPushbuffer = 4;
inline constexpr uint8_t kTexture = 5;
inline constexpr uint8_t kWave = 6;
inline constexpr uint8_t kDtpData = 7;
inline constexpr uint8_t kScript = 8;
inline constexpr uint8_t kShaderLib = 9;
inline constexpr uint8_t kMaterial = 10;
inline constexpr uint8_t kObject = 11;
inline constexpr uint8_t kRenderResource = 12;
inline constexpr uint8_t kPdaMap = 13;
} // namespace section

/// The word by which reports name a section type ("general", "texture", ...);
/// "unknown" for a type outside the table.
std::string_view sectionTypeName(uint8_t type);

/// A resolved reference into a section file: a section index and a byte offset
/// into that section's data.
struct Pointer {
    uint32_t section = 0;
    uint32_t offset = 0;
    friend bool operator==(const Pointer&, const Pointer&) = default;
};

/// One parsed section file (`.drm`, version 19), immutable after parsing.
///
/// `bytes` owns the memory every section's views point into. Moving a Drm
/// keeps them valid (the buffer does not move); a Drm is never copied.
struct Drm {
    struct Section {
        uint8_t type = 0;       ///< section type (namespace section)
        uint8_t flags = 0;      ///< byte 5 of the section record, unchanged
        uint16_t extra = 0;     ///< bytes 6-7 of the section record, unchanged
        uint32_t packed = 0;    ///< bits 8-31 relocation length, bits 1-7 resource subtype
        uint32_t id = 0;        ///< the id other sections refer to this one by
        uint32_t specMask = 0;  ///< spec bits, unchanged
        ByteView relocationBytes; ///< the section's relocation block inside Drm::bytes
        ByteView data;            ///< the section's data inside Drm::bytes

        /// Target offset of the first local pointer at `slot`; empty when the
        /// block has no relocations (shorter than 20 bytes) or names no such slot.
        std::optional<uint32_t> localPointer(uint32_t slot) const;
        /// The same scan without the guard for blocks shorter than 20 bytes.
        std::optional<uint32_t> findLocalPointer(uint32_t slot) const;
        /// localPointer(), throwing "missing relocated pointer at <slot>" when absent.
        uint32_t requireLocalPointer(uint32_t slot) const;
        /// Referenced section type of the fifth list's first entry for `offset`, or -1.
        int idRefType(uint32_t offset) const;
        /// Referenced section type of the last entry of the third and fifth
        /// lists for `offset` (the fifth list wins), or -1.
        int resourceRefType(uint32_t offset) const;
    };

    Drm() = default;
    Drm(Drm&&) noexcept = default;
    Drm& operator=(Drm&&) noexcept = default;
    Drm(const Drm&) = delete;
    Drm& operator=(const Drm&) = delete;

    /// The pointer map of one section: slot offset to target. Local pointers
    /// first, then cross-section pointers; a later record for a slot wins.
    /// Throws std::out_of_range for a bad section index and FormatError for
    /// a relocation block that reads past its end or points into a section
    /// that does not exist.
    std::unordered_map<uint32_t, Pointer> relocations(unsigned sectionIndex) const;

    /// Throws "<what> past section end" unless `count` bytes from `at` lie
    /// inside the data of its section (std::out_of_range for a bad section).
    void requireBytes(Pointer at, size_t count, const char* what) const;

    uint32_t version = 0;                  ///< always 19 in a parsed file
    std::vector<std::string> dependencies; ///< both dependency lists, in order
    std::vector<Section> sections;         ///< file order; the index is the section number
    std::vector<uint8_t> bytes;            ///< the whole file after unpacking
};

/// Parses a section file, unpacking a CDRM container first. Throws FormatError
/// for malformed input; never returns a partly parsed file.
Drm parseDrm(std::vector<uint8_t> bytes);

/// Unpacks a CDRM container into the section file it holds.
std::vector<uint8_t> unpackCdrm(const std::vector<uint8_t>& container);
/// The same on a view of the container's bytes.
std::vector<uint8_t> unpackCdrm(std::span<const uint8_t> container);

/// Appends the unpacked bytes of one CDRM block to `out`: `record` is the
/// block record's first word (type in bits 0-7, unpacked length in bits
/// 8-31), `stored` the block's stored bytes and `index` its number, used in
/// messages. Throws FormatError as unpackCdrm does for that block; `out` may
/// then hold a partly written block.
void appendCdrmBlock(uint32_t record, std::span<const uint8_t> stored, uint32_t index, std::vector<uint8_t>& out);

/// True when `bytes` is a CDRM container (at least 16 bytes, starting "CDRM").
bool isCdrm(std::span<const uint8_t> bytes);

/// The non-empty NUL-terminated names of a name list; bytes after the last
/// NUL are ignored.
std::vector<std::string> splitNames(const uint8_t* data, size_t size);

} // namespace qz::vrx
