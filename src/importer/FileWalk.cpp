#include "importer/FileWalk.h"

#include <algorithm>

namespace qz::importer {

std::vector<std::filesystem::path> listFiles(const std::filesystem::path& gameDir) {
    namespace fs = std::filesystem;
    const fs::path root = fs::weakly_canonical(gameDir);
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(gameDir)) {
        // The entry's own type, or for a link (or an untyped entry) its target's.
        std::error_code noTarget;
        if (!entry.is_regular_file(noTarget)) continue;
        files.push_back(fs::weakly_canonical(entry.path()).lexically_relative(root));
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace qz::importer
