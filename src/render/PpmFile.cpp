#include "render/PpmFile.h"

#include "base/AtomicWrite.h"

#include <stdexcept>
#include <string>

namespace qz::render {

bool writePpm(const std::filesystem::path& path, const Image& image) {
    return writePpm(path, image.width, image.height, image.rgb);
}

bool writePpm(const std::filesystem::path& path, int32_t width, int32_t height, std::span<const uint8_t> rgb) {
    try {
        AtomicFile file(path);
        file.write("P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n");
        file.write(rgb);
        file.commit();
    } catch (const std::runtime_error&) {
        return false; // AtomicFile removed what it had written
    }
    return true;
}

} // namespace qz::render
