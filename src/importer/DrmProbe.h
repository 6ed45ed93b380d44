#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace qz::importer {

/// What the manifest says of one section file.
struct DrmSummary {
    uint32_t version = 0;               ///< always 19 when present
    uint32_t sectionCount = 0;          ///< the header's section count
    uint32_t objectDependencyBytes = 0; ///< length of the first dependency block
    uint32_t unitDependencyBytes = 0;   ///< length of the second dependency block
    uint64_t unpackedSize = 0;          ///< bytes of the file after unpacking its CDRM container
    std::map<std::string, uint64_t> sectionTypes;  ///< section type name -> number of sections
    std::vector<std::string> objectDependencies;   ///< names of the first block, in block order
    std::vector<std::string> unitDependencies;     ///< names of the second block, in block order

    friend bool operator==(const DrmSummary&, const DrmSummary&) = default;
};

/// Limits of a plausible header: sections, and bytes of each dependency block.
inline constexpr uint32_t kMaxProbeSections = 100000;
inline constexpr uint32_t kMaxProbeDependencyBytes = 0x1000000;

/// Decodes the header, the section types and both dependency lists of the
/// section file starting at `bytes` into `summary` (its `unpackedSize` is
/// left alone). Returns 0 when all of it lies within `bytes`, else the
/// number of bytes needed (24 while the fixed header is incomplete), leaving
/// the types and lists untouched. Throws qz::vrx::FormatError "DRM version
/// <v>" for a version other than 19 and "implausible DRM header" past the
/// limits above.
uint64_t probeDrmHeader(std::span<const uint8_t> bytes, DrmSummary& summary);

/// A CDRM container unpacked. Throws qz::vrx::FormatError "not a CDRM
/// container" for other data, else as qz::vrx::unpackCdrm.
std::vector<uint8_t> unpackCdrm(std::span<const uint8_t> bytes);

/// A section file checked whole.
struct ValidatedDrm {
    uint32_t version = 0;       ///< 19
    uint32_t sectionCount = 0;  ///< sections of the file
    std::vector<uint8_t> bytes; ///< the file after unpacking
};

/// Unpacks a CDRM container when `bytes` is one, then checks the whole file
/// with qz::vrx::parseDrm (same checks, same messages). Throws
/// qz::vrx::FormatError.
ValidatedDrm validateDrm(std::vector<uint8_t> bytes);

} // namespace qz::importer
