// Archive indexes: the input becomes bigfile.000 of a private directory, is
// opened as an archive, and every record it lists is read. Malformed input
// may only ever raise FormatError, and never a huge allocation.
#include "vrx/BigfileSet.h"
#include "vrx/FormatError.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

/// A directory of this process, removed when the process exits normally.
class WorkDir {
public:
    WorkDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qz-fuzz-archive-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    ~WorkDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

const std::filesystem::path& archivePath() {
    static const WorkDir dir;
    static const std::filesystem::path path = dir.path() / "bigfile.000";
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path& path = archivePath();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        if (!out) std::abort();
    }
    try {
        const qz::vrx::Archive archive(path);
        for (const qz::vrx::ArchiveEntry& entry : archive.entries) {
            try {
                (void)archive.read(entry);
            } catch (const qz::vrx::FormatError&) {
            }
        }
    } catch (const qz::vrx::FormatError&) {
    }
    return 0;
}
