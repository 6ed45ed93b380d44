#include "importer/PartFiles.h"

#include "vrx/FormatError.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qz::importer {
namespace {

/// Where an entry's bytes start: its part number and the offset inside it.
struct PartPosition {
    uint64_t part;
    uint64_t offset;
};

PartPosition locate(uint32_t sector, uint64_t partSize) {
    const uint64_t start = uint64_t(sector) * vrx::Archive::kSectorSize;
    return PartPosition{uint32_t(start / partSize), start % partSize};
}

std::string partMessage(const PartFiles& parts, uint32_t size, uint32_t sector) {
    const PartPosition at = locate(sector, parts.partSize());
    const std::string part = std::to_string(at.part);
    if (!parts.present(at.part)) return "part " + part + " missing";
    const uint64_t end = at.offset + size;
    if (parts.size(at.part) < end)
        return "record extends past end of part " + part + " (ends at " + std::to_string(end) + ", part size " +
               std::to_string(parts.size(at.part)) + ")";
    return {};
}

} // namespace

PartFiles::~PartFiles() { close(); }

PartFiles::PartFiles(PartFiles&& other) noexcept
    : descriptors_(std::move(other.descriptors_)), sizes_(std::move(other.sizes_)), partSize_(other.partSize_) {
    other.descriptors_.clear();
    other.sizes_.clear();
}

PartFiles& PartFiles::operator=(PartFiles&& other) noexcept {
    if (this != &other) {
        close();
        descriptors_ = std::move(other.descriptors_);
        sizes_ = std::move(other.sizes_);
        partSize_ = other.partSize_;
        other.descriptors_.clear();
        other.sizes_.clear();
    }
    return *this;
}

void PartFiles::close() noexcept {
    for (int fd : descriptors_)
        if (fd >= 0) ::close(fd);
    descriptors_.clear();
    sizes_.clear();
}

PartFiles openPartFiles(const ArchiveIndex& index, uint64_t partCount) {
    PartFiles parts;
    parts.partSize_ = index.partSize;
    const uint64_t count = std::min(partCount, kMaxPartFiles);
    parts.descriptors_.reserve(count);
    parts.sizes_.reserve(count);
    for (uint64_t part = 0; part < count; ++part) {
        int fd = ::open(index.partPath(unsigned(part)).c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        if (fd >= 0 && ::fstat(fd, &info) != 0) {
            ::close(fd);
            fd = -1;
        }
        parts.descriptors_.push_back(fd);
        parts.sizes_.push_back(fd >= 0 ? uint64_t(info.st_size) : 0);
    }
    return parts;
}

std::string checkEntryParts(const PartFiles& parts, const vrx::ArchiveEntry& entry) {
    return partMessage(parts, entry.size, entry.sector);
}

std::vector<uint8_t> readEntryRange(const PartFiles& parts, uint32_t size, uint32_t sector, uint64_t start,
                                    uint64_t maximum) {
    if (start >= size) return {};
    // The range is checked against the part's real size before anything is allocated.
    if (const std::string problem = partMessage(parts, size, sector); !problem.empty())
        throw vrx::FormatError(problem);
    const PartPosition at = locate(sector, parts.partSize());
    std::vector<uint8_t> bytes(std::min<uint64_t>(maximum, size - start));
    const int fd = parts.descriptor(at.part);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::pread(fd, bytes.data() + done, bytes.size() - done, off_t(at.offset + start + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) throw vrx::FormatError("read error in part " + std::to_string(at.part));
        done += size_t(got);
    }
    return bytes;
}

} // namespace qz::importer
