#include "cine/movie/Ppm.h"

#include <fstream>
#include <string>

namespace qz::app {

bool writePpm(const std::filesystem::path& path, int width, int height, std::span<const uint8_t> rgb) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    out.write(header.data(), std::streamsize(header.size()));
    out.write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
    out.flush();
    return bool(out);
}

} // namespace qz::app
