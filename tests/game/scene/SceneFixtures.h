#pragma once

// Small builders shared by the world scene tests: meshes and scenes by hand,
// a World with nothing loaded, an archive set in a temporary directory and a
// renderer that records what it is told.

#include "collision/CollisionMesh.h"
#include "game/world/World.h"
#include "render/NullRenderer.h"
#include "scene/model/SceneData.h"
#include "support/archive/Archive.h"
#include "vrx/BigfileSet.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qz::app::fixtures {

/// A mesh of `vertexCount` vertices at distinct positions with one triangle
/// per three vertices and one sub-mesh.
inline scene::Mesh mesh(std::string name, uint64_t uid = 0, size_t vertexCount = 3) {
    scene::Mesh m;
    m.name = std::move(name);
    m.uid = uid;
    for (size_t i = 0; i < vertexCount; ++i) {
        scene::Vertex v;
        v.position = glm::vec3(float(i), float(i) * 2.0f + 1.0f, 0.5f - float(i));
        m.vertices.push_back(v);
    }
    for (size_t i = 0; i + 2 < vertexCount; i += 3)
        for (uint32_t k = 0; k < 3; ++k) m.indices.push_back(uint32_t(i) + k);
    m.subMeshes.push_back(scene::SubMesh{0, uint32_t(m.indices.size())});
    return m;
}

inline scene::Texture texture(uint32_t id, uint64_t uid = 0, std::string name = {}) {
    scene::Texture t;
    t.id = id;
    t.uid = uid;
    t.name = name.empty() ? "texture " + std::to_string(id) : std::move(name);
    return t;
}

inline std::unique_ptr<game::World> emptyWorld() {
    return std::make_unique<game::World>(collision::CollisionMesh{}, nullptr, game::Spawn{}, game::PlayerTuning{});
}

/// Appends a loaded unit named `name` at `offset` carrying `scene`.
inline game::LoadedUnit& addUnit(game::World& world, const std::string& name, glm::vec3 offset,
                                 std::shared_ptr<const scene::SceneData> scene) {
    game::LoadedUnit unit;
    unit.name = name;
    unit.offset = offset;
    unit.scene = std::move(scene);
    world.units().loadedForTest().push_back(std::move(unit));
    return world.units().loadedForTest().back();
}

/// An archive set holding `records` (none: an install holding only an
/// unrelated file, since an archive of no records does not open).
class Install {
public:
    explicit Install(std::vector<testkit::ArchiveRecord> records = {}) {
        if (records.empty()) records.push_back({"pc-w\\unrelated.txt", {0}});
        testkit::writeArchive(dir_ / "bigfile.000", std::move(records));
        set_ = std::make_unique<vrx::BigfileSet>(dir_.path(), 1u);
    }
    /// An install of named files.
    static std::vector<testkit::ArchiveRecord> files(
        const std::vector<std::pair<std::string, std::vector<uint8_t>>>& named) {
        std::vector<testkit::ArchiveRecord> records;
        for (const auto& [name, bytes] : named) records.push_back({name, bytes});
        return records;
    }
    const vrx::BigfileSet& set() const { return *set_; }
    /// Removes the archive file: every later read fails.
    void removeArchive() { std::filesystem::remove(dir_ / "bigfile.000"); }

private:
    testkit::TempDir dir_;
    std::unique_ptr<vrx::BigfileSet> set_;
};

/// A renderer that records source registrations and vertex updates.
class RecordingRenderer : public render::fakes::NullRenderer {
public:
    struct Update {
        size_t mesh = 0;
        std::vector<scene::Vertex> vertices;
    };
    std::vector<std::pair<uint64_t, const void*>> retained;
    std::vector<uint64_t> released;
    std::vector<Update> updates;
    std::map<uint64_t, std::shared_ptr<const void>> held;

    void retainSource(uint64_t key, std::shared_ptr<const void> owner) override {
        retained.emplace_back(key, owner.get());
        held[key] = std::move(owner);
    }
    void releaseSource(uint64_t key) override {
        released.push_back(key);
        held.erase(key);
    }
    bool updateVertices(size_t meshIndex, const scene::Vertex* vertices, size_t count) override {
        updates.push_back({meshIndex, std::vector<scene::Vertex>(vertices, vertices + count)});
        return true;
    }
    /// Lets go of every owner, as after a finished upload.
    void finishUploads() { held.clear(); }
};

} // namespace qz::app::fixtures
