#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qz::testkit {

/// A cross-section pointer record: the slot in this section's data points
/// at `target` bytes into the data of section `section`.
struct CrossPointer {
    uint32_t slot = 0;    ///< byte offset, a multiple of 4
    uint32_t section = 0; ///< 14 bits
    uint32_t target = 0;  ///< 26 bits
};

/// An id reference: the word at `slot` holds the id of a section of `type`.
struct IdRef {
    uint32_t slot = 0; ///< byte offset, a multiple of 4
    uint8_t type = 0;  ///< 7 bits
};

/// One section of a synthetic section file.
struct DrmSection {
    uint8_t type = 0;
    uint8_t flags = 0;
    uint16_t extra = 0;
    uint8_t subtype = 0;          ///< bits 1-7 of the packed word
    uint32_t id = 0;
    uint32_t specMask = 0xFFFFFFFFu;
    std::vector<uint8_t> data{};
    std::vector<std::pair<uint32_t, uint32_t>> localPointers{}; ///< (slot, target) in data
    std::vector<CrossPointer> crossPointers{};
    std::vector<IdRef> thirdList{};  ///< resource references (third list)
    std::vector<uint32_t> fourthList{}; ///< raw words of the uninterpreted fourth list
    std::vector<IdRef> fifthList{};  ///< id references (fifth list)
    /// When set, written as the relocation block instead of the lists above.
    std::optional<std::vector<uint8_t>> relocationOverride{};
    /// When true the block is written even with no relocation at all (20 bytes
    /// of zero counts); by default such a section gets an empty block.
    bool alwaysWriteBlock = false;
};

/// A synthetic section file (version 19 layout).
struct DrmFile {
    uint32_t version = 19;
    std::vector<std::string> dependencies{};     ///< first list
    std::vector<std::string> secondDependencies{}; ///< second list
    std::vector<DrmSection> sections{};
};

/// The relocation block of `section` as the format lays it out.
std::vector<uint8_t> relocationBlock(const DrmSection& section);

/// The bytes of `file`: header, section table, both name lists, then each
/// section's relocation block and data, end to end.
std::vector<uint8_t> writeDrm(const DrmFile& file);

/// One block of a CDRM container.
struct CdrmBlock {
    uint8_t type = 1;          ///< 0 empty, 1 stored, 2 zlib
    uint32_t unpackedLength = 0;
    std::vector<uint8_t> stored{}; ///< the stored bytes as written
};

/// A stored block of `bytes`, followed by `slack` extra stored bytes that the
/// reader must not take.
CdrmBlock storedBlock(const std::vector<uint8_t>& bytes, size_t slack = 0);
/// A zlib block of `bytes` (zlib's compress2 at the given level).
CdrmBlock zlibBlock(const std::vector<uint8_t>& bytes, int level = 6);
/// An empty block (type 0, length 0) with `storedLength` bytes to pass over.
CdrmBlock emptyBlock(size_t storedLength = 0);

/// The container: header, block table, then each block's stored bytes at the
/// next multiple of 16.
std::vector<uint8_t> writeCdrm(const std::vector<CdrmBlock>& blocks);

/// `file` split into blocks of `blockSize` unpacked bytes, each zlib or stored.
std::vector<uint8_t> packCdrm(const std::vector<uint8_t>& file, size_t blockSize, bool zlib = true);

} // namespace qz::testkit
