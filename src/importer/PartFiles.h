#pragma once

#include "importer/ArchiveIndex.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qz::importer {

/// Part numbers the three-digit part naming can give (000 to 999). Parts
/// numbered 1000 and above have no file of their own and count as missing.
inline constexpr uint64_t kMaxPartFiles = 1000;

/// The opened part files of one archive set, kept open for positional reads
/// from any number of threads at once. Closes its descriptors when destroyed.
class PartFiles {
public:
    PartFiles() = default;
    ~PartFiles();
    PartFiles(PartFiles&& other) noexcept;
    PartFiles& operator=(PartFiles&& other) noexcept;
    PartFiles(const PartFiles&) = delete;
    PartFiles& operator=(const PartFiles&) = delete;

    /// Number of part slots held: part numbers 0 to count() - 1.
    uint64_t count() const { return descriptors_.size(); }
    /// True when part `part` was opened.
    bool present(uint64_t part) const { return part < count() && descriptors_[part] >= 0; }
    /// The open descriptor of part `part`, or -1 when it is not present.
    int descriptor(uint64_t part) const { return present(part) ? descriptors_[part] : -1; }
    /// Size in bytes of part `part` when it was opened, else 0.
    uint64_t size(uint64_t part) const { return present(part) ? sizes_[part] : 0; }
    /// Bytes per part file.
    uint64_t partSize() const { return partSize_; }

private:
    friend PartFiles openPartFiles(const ArchiveIndex& index, uint64_t partCount);
    void close() noexcept;

    std::vector<int> descriptors_; ///< one per part number; negative when opening failed
    std::vector<uint64_t> sizes_;  ///< parallel to descriptors_; 0 when opening failed
    uint64_t partSize_ = 0x7FF00000;
};

/// Opens parts 0 to partCount - 1 of the set (Archive::partPath names them)
/// read-only; a part that cannot be opened is only marked absent. Parts from
/// kMaxPartFiles on are never opened.
PartFiles openPartFiles(const ArchiveIndex& index, uint64_t partCount);

/// Empty when the entry's bytes lie wholly inside one opened part, else
/// "part P missing" or "record extends past end of part P (ends at E, part
/// size S)". Entries never continue into the next part.
std::string checkEntryParts(const PartFiles& parts, const vrx::ArchiveEntry& entry);

/// At most `maximum` bytes of the entry of `size` bytes at `sector`, from
/// `start` (relative to the entry); empty when `start` is not below `size`.
/// Reads with positional reads only, so threads may share `parts`. Throws
/// qz::vrx::FormatError with the checkEntryParts message when the entry does
/// not lie inside its part, and "read error in part P" when a read hits the
/// end of the file or fails.
std::vector<uint8_t> readEntryRange(const PartFiles& parts, uint32_t size, uint32_t sector, uint64_t start,
                                    uint64_t maximum);

} // namespace qz::importer
