#include "tools/asset/MeshExport.h"

#include "support/archive/Archive.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qz::tools::asset {
namespace {

std::string text(const std::filesystem::path& path) {
    const std::vector<uint8_t> bytes = testkit::readFile(path);
    return {bytes.begin(), bytes.end()};
}

scene::Vertex vertex(glm::vec3 position, glm::vec2 uv = {}, glm::vec3 normal = {0, 0, 1}) {
    scene::Vertex v;
    v.position = position;
    v.uv = uv;
    v.normal = normal;
    return v;
}

/// Two meshes of 3 and 4 vertices; the second has 13 indices, and its
/// sub-mesh from index 6 over 7 indices holds two whole triangles.
scene::SceneData twoMeshes() {
    scene::SceneData s;
    scene::Mesh a;
    a.name = "first";
    a.vertices = {vertex({0, 0, 0}, {0.25f, 0.75f}), vertex({1e-7f, -0.5f, 1234567.0f}), vertex({1, 2, 3}, {1, 1})};
    a.indices = {0, 1, 2};
    a.subMeshes = {scene::SubMesh{.firstIndex = 0, .indexCount = 3, .texture = 9}};
    scene::Mesh b;
    b.name = "second";
    b.vertices = {vertex({0, 0, 0}), vertex({1, 0, 0}), vertex({1, 1, 0}), vertex({0, 1, 0}, {}, {1, 0, 0})};
    b.indices = {0, 1, 2, 0, 2, 3, 3, 2, 1, 1, 0, 3, 2};
    b.subMeshes = {scene::SubMesh{.firstIndex = 0, .indexCount = 3, .texture = 0},
                   scene::SubMesh{.firstIndex = 6, .indexCount = 7, .texture = 4}};
    scene::Mesh none;
    none.name = "no vertices";
    s.meshes = {a, b, none};
    return s;
}

TEST(MeshExportTest, ObjNumbersVerticesAcrossMeshes) {
    const testkit::TempDir dir;
    writeObj(twoMeshes(), "pc-w\\two.drm", dir / "two.obj", false);
    EXPECT_EQ(text(dir / "two.obj"), "# pc-w\\two.drm\n"
                                     "mtllib two.mtl\n"
                                     "o mesh0\n"
                                     "# first\n"
                                     "v 0 0 0\n"
                                     "v 1e-07 -0.5 1.23457e+06\n"
                                     "v 1 2 3\n"
                                     "vt 0.25 0.25\n"
                                     "vt 0 1\n"
                                     "vt 1 0\n"
                                     "vn 0 0 1\n"
                                     "vn 0 0 1\n"
                                     "vn 0 0 1\n"
                                     "usemtl tex_9\n"
                                     "f 1/1/1 2/2/2 3/3/3\n"
                                     "o mesh1\n"
                                     "# second\n"
                                     "v 0 0 0\n"
                                     "v 1 0 0\n"
                                     "v 1 1 0\n"
                                     "v 0 1 0\n"
                                     "vt 0 1\n"
                                     "vt 0 1\n"
                                     "vt 0 1\n"
                                     "vt 0 1\n"
                                     "vn 0 0 1\n"
                                     "vn 0 0 1\n"
                                     "vn 0 0 1\n"
                                     "vn 1 0 0\n"
                                     "usemtl tex_0\n"
                                     "f 4/4/4 5/5/5 6/6/6\n"
                                     "usemtl tex_4\n"
                                     "f 7/7/7 6/6/6 5/5/5\n"
                                     "f 5/5/5 4/4/4 7/7/7\n"
                                     "o mesh2\n"
                                     "# no vertices\n");
    EXPECT_EQ(text(dir / "two.mtl"), "newmtl tex_0\n") << "a scene without textures";
}

TEST(MeshExportTest, TextureFilesGoBesideTheObjFile) {
    const testkit::TempDir dir;
    scene::SceneData s = twoMeshes();
    const auto texture = [](uint32_t id, std::vector<uint8_t> rgba) {
        scene::Texture t;
        t.id = id;
        t.format = scene::texture_format::kRgba8;
        t.levels = {scene::TextureLevel{1, 1, std::move(rgba)}};
        return t;
    };
    s.textures = {texture(4, {1, 2, 3, 4}), texture(9, {5, 6}), texture(4, {10, 20, 30, 40})};
    std::filesystem::create_directories(dir / "out");
    std::ostringstream out, err;
    s.warnings = {"careful"};
    dumpMeshes(s, "m", dir / "out" / "m.obj", true, out, err);
    EXPECT_EQ(out.str(), "3 meshes, 3 textures, 1 warnings\n");
    EXPECT_EQ(err.str(), "warning: careful\n");
    EXPECT_EQ(text(dir / "out" / "m.mtl"), "newmtl tex_4\nmap_Kd tex_4.tga\n"
                                            "newmtl tex_9\nmap_Kd tex_9.tga\n"
                                            "newmtl tex_4\nmap_Kd tex_4.tga\n"
                                            "newmtl tex_0\n");
    const std::vector<uint8_t> four = testkit::readFile(dir / "out" / "tex_4.tga");
    ASSERT_EQ(four.size(), 22u);
    EXPECT_EQ(std::vector<uint8_t>(four.begin() + 18, four.end()), (std::vector<uint8_t>{30, 20, 10, 40}))
        << "the later texture of the id, stored B, G, R, A";
    EXPECT_EQ(testkit::readFile(dir / "out" / "tex_9.tga").size(), 18u) << "too short to convert: the header alone";
    EXPECT_EQ(mtlPathFor("a/b.c.obj"), "a/b.c.mtl");
    EXPECT_EQ(mtlPathFor("noext"), "noext.mtl");
}

/// Runs `export` in a forked child under a file-size limit of `bytes` whose
/// SIGXFSZ ends it at the write that would pass the limit; true when it was
/// ended so, false when it finished.
bool killedPastBytes(rlim_t bytes, const std::function<void()>& exportFiles) {
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
        const rlimit size{bytes, bytes};
        ::setrlimit(RLIMIT_FSIZE, &size);
        std::signal(SIGXFSZ, SIG_DFL);
        exportFiles();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) || (WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ)) << status;
    return WIFSIGNALED(status);
}

// An export killed at any point of its output (in each of its files in turn)
// never leaves a new OBJ file beside an old MTL file or old textures: the OBJ
// file, which names the others, is put in place last. The fixture's MTL file
// is larger than its OBJ file, so that one limit lets the OBJ file through
// and ends the run inside the MTL file.
TEST(MeshExportTest, AKilledExportNeverLeavesANewObjBesideOldCompanions) {
    scene::SceneData s;
    scene::Mesh mesh;
    mesh.name = "m";
    mesh.vertices = {vertex({0, 0, 0}), vertex({1, 0, 0}), vertex({0, 1, 0})};
    mesh.indices = {0, 1, 2};
    mesh.subMeshes = {scene::SubMesh{.firstIndex = 0, .indexCount = 3, .texture = 1}};
    s.meshes = {mesh};
    std::vector<std::string> names = {"m.obj", "m.mtl"};
    for (uint32_t id = 1; id <= 6; ++id) {
        scene::Texture t;
        t.id = id;
        t.format = scene::texture_format::kRgba8;
        t.levels = {scene::TextureLevel{1, 1, {uint8_t(id), 2, 3, 4}}};
        s.textures.push_back(t);
        names.push_back("tex_" + std::to_string(id) + ".tga");
    }
    const testkit::TempDir dir;
    std::filesystem::create_directories(dir / "whole");
    writeObj(s, "m", dir / "whole" / "m.obj", true);
    ASSERT_GT(std::filesystem::file_size(dir / "whole" / "m.mtl"), std::filesystem::file_size(dir / "whole" / "m.obj"));

    std::set<rlim_t> limits = {0};
    for (const std::string& name : names) limits.insert(rlim_t(std::filesystem::file_size(dir / "whole" / name)) - 1);
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    for (const rlim_t limit : limits) {
        SCOPED_TRACE("killed past byte " + std::to_string(limit));
        const std::filesystem::path out = dir / ("killed-" + std::to_string(limit));
        for (const std::string& name : names) testkit::writeFile(out / name, old);
        EXPECT_TRUE(killedPastBytes(limit, [&] { writeObj(s, "m", out / "m.obj", true); }));
        for (const std::string& name : names) {
            const std::vector<uint8_t> left = testkit::readFile(out / name);
            EXPECT_TRUE(left == old || left == testkit::readFile(dir / "whole" / name)) << name << " is cut";
        }
        if (testkit::readFile(out / "m.obj") != old)
            for (const std::string& name : names)
                EXPECT_NE(testkit::readFile(out / name), old) << "a new m.obj beside an old " << name;
    }
}

} // namespace
} // namespace qz::tools::asset
