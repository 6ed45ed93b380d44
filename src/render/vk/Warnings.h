#pragma once
// Warnings that a scene upload returns to its caller.
#include <string>
#include <string_view>
#include <vector>

namespace qz::scene {
struct Mesh;
struct Texture;
}  // namespace qz::scene

namespace qz::render::vk {

/// Appends "mesh (" + mesh.name + "): " + text to `warnings`.
void meshWarning(std::vector<std::string>& warnings, const qz::scene::Mesh& mesh, std::string_view text);

/// Appends "texture " + texture.id in decimal + " (" + texture.name + "): " +
/// text to `warnings`.
void textureWarning(std::vector<std::string>& warnings, const qz::scene::Texture& texture, std::string_view text);

/// The same appenders under the names some callers use.
inline void appendMeshWarning(std::vector<std::string>& warnings, const qz::scene::Mesh& mesh, std::string_view text) {
    meshWarning(warnings, mesh, text);
}
inline void appendTextureWarning(std::vector<std::string>& warnings, const qz::scene::Texture& texture,
                                 std::string_view text) {
    textureWarning(warnings, texture, text);
}

}  // namespace qz::render::vk
