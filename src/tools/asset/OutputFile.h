#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <span>

namespace qz::tools::asset {

/// One output file of the asset tool, opened for binary writing and
/// truncated. Every failure is reported: a file that cannot be created, and a
/// failed or short write found when the file is closed, throw
/// std::runtime_error "cannot write <path>". A file that was never closed
/// (an exception left the command) is closed by the destructor without a
/// report.
class OutputFile {
public:
    /// Creates or truncates `path`; throws when it cannot be opened.
    explicit OutputFile(std::filesystem::path path);

    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    /// The stream to write to; valid until close().
    std::ostream& stream() { return stream_; }

    /// Writes `bytes` as they are.
    void write(std::span<const uint8_t> bytes);

    /// Flushes and closes the file, throwing when any write since the open
    /// failed or the flush or close does. Call once, after the last write.
    void close();

    const std::filesystem::path& path() const { return path_; }

private:
    [[noreturn]] void fail() const;

    std::filesystem::path path_;
    std::ofstream stream_;
};

/// Writes `bytes` to `path` as a whole file through OutputFile.
void writeWholeFile(const std::filesystem::path& path, std::span<const uint8_t> bytes);

} // namespace qz::tools::asset
