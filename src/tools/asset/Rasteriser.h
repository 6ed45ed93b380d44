#pragma once

#include "scene/model/SceneData.h"

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace qz::tools::asset {

/// The largest image width and height in pixels: its depth buffer and pixels
/// take 7 bytes a pixel, about 1.9 GB at this size.
constexpr int32_t kMaxImageSize = 16384;

/// An orthographic view along one world axis (0 x, 1 y, 2 z; the world is
/// Z-up): `u` grows to the image's right, `v` upwards, and the depth value
/// `depthSign` x p[depth] is larger for nearer points.
struct ViewAxes {
    int u = 0;
    int v = 2;
    int depth = 1;
    float depthSign = -1.0f;
};

/// "top" (x, y, +z), "side" (y, z, +x), anything else the front view (x, z,
/// -y). Compared exactly: "TOP" is the front view.
ViewAxes viewAxes(std::string_view view);

/// A square RGB image, rows from the top.
struct Image {
    uint32_t size = 0;        ///< width and height in pixels
    std::vector<uint8_t> rgb; ///< size x size x 3 bytes: red, green, blue
};

/// Draws the baked triangles of every sub-mesh of `scene` into a
/// `size` x `size` image over a background of (32, 32, 32): the scene's
/// bounding box is fitted into the image (its larger extent fills 1/1.02),
/// both windings are drawn with a depth buffer (an equal depth keeps the
/// earlier pixel), each pixel is shaded by a fixed directional term of the
/// interpolated normal, and its base colour is (200, 200, 200) or, with
/// `textured`, the texel of the sub-mesh's texture (level 0, repeating).
/// Triangles with an index outside their mesh's vertices, or with a corner
/// whose screen position is not finite, are not drawn; a texture without
/// decodable texels gives the untextured colour.
/// Throws std::invalid_argument "image size <n> is out of range
/// (0..16384)" for `size` outside 0..kMaxImageSize.
Image rasteriseScene(const scene::SceneData& scene, std::string_view view, int32_t size, bool textured);

/// Writes `image` to `path` (truncating) as a binary PPM: "P6\n<size>
/// <size>\n255\n" and the pixels. Throws std::runtime_error "cannot write
/// <path>" when the file cannot be created or written whole.
void writePpm(const std::filesystem::path& path, const Image& image);

/// The `render` command after the scene is loaded: rasteriseScene, then
/// writePpm to `output`.
void renderScene(const scene::SceneData& scene, std::string_view view, int32_t size, bool textured,
                 const std::filesystem::path& output);

} // namespace qz::tools::asset
