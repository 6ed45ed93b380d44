#pragma once

// Models flattened for the PDA's software previews: every mesh of a model
// file in model space, with its texture coordinates, triangle draws and
// decoded textures. Loaded by object name ("pc-w\<name>.drm") on first use
// and kept.

#include "formats/RawImage.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qz::scene {
struct SceneData;
}
namespace qz::vrx {
class BigfileSet;
}

namespace qz::app {

/// A model as the preview rasteriser draws it.
struct MapModel {
    /// A range of `indices` drawn with one texture.
    struct Draw {
        uint32_t firstIndex = 0;
        uint32_t indexCount = 0;
        int32_t texture = -1; ///< index into `textures`; -1 untextured
    };
    /// A decoded texture: R, G, B, A a texel, rows top first.
    struct Texture {
        std::vector<uint8_t> rgba;
        int32_t width = 0;
        int32_t height = 0;
    };
    std::vector<glm::vec3> positions; ///< every mesh's vertices in model space
    std::vector<glm::vec2> uvs;       ///< parallel to `positions`
    std::vector<uint32_t> indices;    ///< three a triangle, into `positions`
    std::vector<Draw> draws;
    std::vector<Texture> textures;
    glm::vec3 boundsMin{1e30f};
    glm::vec3 boundsMax{-1e30f};
};

/// The model of a render scene: its meshes in order, each vertex moved by
/// its mesh's matrix; sub-meshes that blend without an alpha reference are
/// left out; each texture id's first 2D texture with a level is decoded
/// once.
MapModel flattenModel(const scene::SceneData& scene);

/// The preview models by object name.
class MapModels {
public:
    explicit MapModels(const vrx::BigfileSet& archives) : archives_(archives) {}

    /// The model "pc-w\<name>.drm". Throws vrx::FormatError when the file is
    /// missing or cannot be loaded; nothing is kept then, so a later call
    /// tries again.
    const MapModel* get(const std::string& name);

private:
    const vrx::BigfileSet& archives_;
    std::map<std::string, MapModel> cache_;
};

/// Draws `model` into the rectangle of `canvas` whose top-left pixel is
/// (x, y) and whose size is w x h: the background (border, side rules and a
/// 9-pixel grid), then the model framed to fill 88 % of the view from 225
/// degrees azimuth and 10 degrees above, lit, depth tested and textured
/// (texels with alpha below 96 cut out). Only the part of the rectangle
/// inside the canvas is written; triangles naming a vertex the model lacks
/// are skipped.
void renderMapImage(formats::RawImage& canvas, int32_t x, int32_t y, int32_t w, int32_t h, const MapModel& model);

} // namespace qz::app
