#include "tools/asset/MeshExport.h"

#include "tools/asset/OutputFile.h"
#include "tools/asset/Tga.h"
#include "tools/format/PrintfText.h"

#include <cstdint>

namespace qz::tools::asset {
namespace {

/// Three numbers after `tag`, each as the stream's default notation of the
/// value widened to double.
void vectorLine(std::ostream& out, const char* tag, float x, float y, float z) {
    out << tag << ' ' << double(x) << ' ' << double(y) << ' ' << double(z) << '\n';
}

/// The vertex, texture coordinate and normal blocks of one mesh.
void writeVertices(std::ostream& out, const scene::Mesh& mesh) {
    for (const scene::Vertex& v : mesh.vertices) vectorLine(out, "v", v.position.x, v.position.y, v.position.z);
    for (const scene::Vertex& v : mesh.vertices) out << "vt " << double(v.uv.x) << ' ' << double(1.0f - v.uv.y) << '\n';
    for (const scene::Vertex& v : mesh.vertices) vectorLine(out, "vn", v.normal.x, v.normal.y, v.normal.z);
}

/// The faces of one sub-mesh: whole triangles inside both its range and the
/// mesh's index list, vertex numbers counted from `base`.
void writeFaces(std::ostream& out, const scene::Mesh& mesh, const scene::SubMesh& sub, uint64_t base) {
    out << "usemtl tex_" << sub.texture << '\n';
    const uint64_t end = uint64_t(sub.firstIndex) + sub.indexCount;
    for (uint64_t i = sub.firstIndex; i + 2 < end && i + 2 < mesh.indices.size(); i += 3) {
        out << 'f';
        for (uint64_t k = i; k < i + 3; ++k) {
            const uint64_t number = base + mesh.indices[k];
            out << ' ' << number << '/' << number << '/' << number;
        }
        out << '\n';
    }
}

void writeMeshes(std::ostream& out, const scene::SceneData& scene) {
    uint64_t base = 1;
    for (size_t k = 0; k < scene.meshes.size(); ++k) {
        const scene::Mesh& mesh = scene.meshes[k];
        out << "o mesh" << k << "\n# " << mesh.name << '\n';
        writeVertices(out, mesh);
        for (const scene::SubMesh& sub : mesh.subMeshes) writeFaces(out, mesh, sub, base);
        base += mesh.vertices.size();
    }
}

/// The materials, writing each texture's TGA file when asked.
void writeMaterials(std::ostream& out, const scene::SceneData& scene, const std::filesystem::path& directory,
                    bool textureFiles) {
    for (const scene::Texture& texture : scene.textures) {
        const std::string name = "tex_" + std::to_string(texture.id);
        out << "newmtl " << name << "\nmap_Kd " << name << ".tga\n";
        if (!textureFiles) continue;
        const std::filesystem::path file = directory / (name + ".tga");
        if (texture.levels.empty()) {
            writeTga(file, 0, 0, {});
            continue;
        }
        const scene::TextureLevel& top = texture.levels.front();
        writeTextureTga(file, texture.format, top.width, top.height, top.data);
    }
    out << "newmtl tex_0\n";
}

} // namespace

std::filesystem::path mtlPathFor(const std::filesystem::path& obj) {
    std::filesystem::path mtl = obj;
    return mtl.replace_extension(".mtl");
}

void writeObj(const scene::SceneData& scene, const std::string& drmPath, const std::filesystem::path& obj,
              bool textureFiles) {
    const std::filesystem::path mtl = mtlPathFor(obj);
    OutputFile objFile(obj);
    OutputFile mtlFile(mtl);
    objFile.stream() << "# " << drmPath << "\nmtllib " << mtl.filename().string() << '\n';
    writeMeshes(objFile.stream(), scene);
    writeMaterials(mtlFile.stream(), scene, obj.parent_path(), textureFiles);
    // The OBJ file names the MTL file, which names the textures: put in place
    // last, it is new only once the files it leads to are, so that a run
    // killed in between never leaves a new OBJ file beside old materials.
    mtlFile.close();
    objFile.close();
}

void dumpMeshes(const scene::SceneData& scene, const std::string& drmPath, const std::filesystem::path& obj,
                bool textureFiles, std::ostream& out, std::ostream& err) {
    writeObj(scene, drmPath, obj, textureFiles);
    for (const std::string& warning : scene.warnings) err << "warning: " << warning << '\n';
    out << printfText("%zu meshes, %zu textures, %zu warnings\n", scene.meshes.size(), scene.textures.size(),
                      scene.warnings.size());
}

} // namespace qz::tools::asset
