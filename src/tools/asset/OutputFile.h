#pragma once

#include "base/AtomicWrite.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <span>
#include <sstream>

namespace qz::tools::asset {

/// One output file of the asset tool, replacing the file at its path as a
/// whole (AtomicFile): the content is gathered in memory and written when
/// the file is closed, so an interrupted command leaves the old file (or
/// none), never part of a new one. Every failure is reported: a file that
/// cannot be created, and a failed or short write found when the file is
/// closed, throw std::runtime_error "cannot write <path>". A file that was
/// never closed (an exception left the command) is dropped by the destructor
/// without a report.
class OutputFile {
public:
    /// Starts the replacement of `path`; throws when it cannot be created.
    explicit OutputFile(std::filesystem::path path);

    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    /// The stream to write to; valid until close().
    std::ostream& stream() { return stream_; }

    /// Writes `bytes` as they are.
    void write(std::span<const uint8_t> bytes);

    /// Writes the content, syncs it and puts it in place of the file at the
    /// path, throwing when any of that fails. Call once, after the last write.
    void close();

    /// The path as given.
    const std::filesystem::path& path() const { return file_.target(); }

private:
    AtomicFile file_;
    /// The content written so far.
    std::ostringstream stream_;
};

/// Writes `bytes` to `path` as a whole file through OutputFile.
void writeWholeFile(const std::filesystem::path& path, std::span<const uint8_t> bytes);

} // namespace qz::tools::asset
