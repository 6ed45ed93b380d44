#include "render/vk/Warnings.h"

#include "scene/model/Mesh.h"
#include "scene/model/Texture.h"

#include <string>

namespace qz::render::vk {

void meshWarning(std::vector<std::string>& warnings, const qz::scene::Mesh& mesh, std::string_view text) {
    std::string w = "mesh (";
    w += mesh.name;
    w += "): ";
    w += text;
    warnings.push_back(std::move(w));
}

void textureWarning(std::vector<std::string>& warnings, const qz::scene::Texture& texture, std::string_view text) {
    std::string w = "texture " + std::to_string(texture.id) + " (";
    w += texture.name;
    w += "): ";
    w += text;
    warnings.push_back(std::move(w));
}

}  // namespace qz::render::vk
