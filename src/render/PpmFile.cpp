#include "render/PpmFile.h"

#include <fstream>

namespace qz::render {

bool writePpm(const std::filesystem::path& path, const Image& image) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << "P6\n" << image.width << ' ' << image.height << "\n255\n";
    file.write(reinterpret_cast<const char*>(image.rgb.data()), std::streamsize(image.rgb.size()));
    file.close();
    return !file.fail();
}

} // namespace qz::render
