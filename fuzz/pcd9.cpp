// Fuzzes the texture section parser and the RGBA8 decoder: the input is
// parsed as a texture section, every face of every parsed level is decoded,
// and the input is also decoded directly as one level whose format and size
// come from its first five bytes.
#include "Check.h"
#include "scene/Pcd9.h"
#include "scene/TextureDecode.h"
#include "scene/model/Texture.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using qz::fuzz::check;
using namespace qz::scene;

/// A decoded image is empty or exactly width x height x 4 bytes.
void checkDecoded(const std::vector<uint8_t>& rgba, unsigned width, unsigned height, bool mustDecode) {
    const uint64_t full = uint64_t(width) * height * 4;
    check(rgba.empty() ? !mustDecode || full == 0 : rgba.size() == full);
}

void parseAndDecode(const uint8_t* data, size_t size) {
    qz::vrx::Drm::Section section;
    section.type = qz::vrx::section::kTexture;
    section.id = 17;
    section.data = {data, size};
    std::string error;
    const auto texture = parsePcd9(section, &error);
    if (!texture) {
        check(!error.empty());
        return;
    }
    check(texture->id == 17 && texture->format >= 1 && texture->format <= 4);
    check(!texture->levels.empty() && texture->levels.size() <= 256);
    const uint64_t faces = texture->cube ? 6 : 1;
    for (const TextureLevel& level : texture->levels) {
        const uint64_t face = faceBytes(texture->format, level.width, level.height);
        check(level.data.size() == faces * face);
        for (uint64_t f = 0; f < faces; ++f) {
            const auto rgba = decodeRgba8(texture->format, level.width, level.height,
                                          level.data.data() + f * face, face);
            checkDecoded(rgba, level.width, level.height, true);
        }
    }
}

void decodeDirectly(const uint8_t* data, size_t size) {
    if (size < 5) return;
    const uint8_t format = data[0] % 6; // the five formats and one unknown
    const unsigned width = unsigned(data[1] | data[2] << 8);
    const unsigned height = unsigned(data[3] | data[4] << 8);
    const auto rgba = decodeRgba8(format, width, height, data + 5, size - 5);
    checkDecoded(rgba, width, height, false);
    if (format < 5 && width && height) check(rgba.empty() == (faceBytes(format, width, height) > size - 5));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    parseAndDecode(data, size);
    decodeDirectly(data, size);
    return 0;
}
