// What the tour draws, loaded from the sample install as the game loads it:
// every unit's render scene with its objects, the player's outfit, the gear,
// the weapons in hand, the enemies' bodies and the motorcycle. Each of them
// loads without a warning and draws through its materials' own programs, and
// the models with moving parts move. So does every other level unit of the
// sample install.

#include "game/scene/Gear.h"
#include "game/scene/ModelScenes.h"
#include "game/scene/SceneState.h"
#include "render/translated/ShaderTranslate.h"
#include "scene/DrmScene.h"
#include "scene/UnitScene.h"
#include "support/level/SamplePortables.h"
#include "support/sample/SampleCourse.h"
#include "support/sample/SampleEnemies.h"
#include "support/sample/SampleInstall.h"
#include "support/sample/SampleObjects.h"
#include "support/sample/SampleRange.h"
#include "support/sample/SampleTrack.h"
#include "vrx/BigfileSet.h"
#include "vrx/Drm.h"
#include "vrx/FormatError.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qz::app {
namespace {

/// The ignored-section report of the scene loader: it names the sections a
/// file carries for other readers (a unit's level data and scripts, an
/// object's base data and clips), which every level unit and object file
/// has. It tells what the loader leaves to others, not a fault of the data,
/// so these lines are listed, not failed.
bool information(const std::string& line) { return line.ends_with(" section(s) not used by the scene loader"); }

/// Splits `lines` (each naming its file) into `warnings` and `notes`.
void sort(const std::vector<std::string>& lines, std::vector<std::string>& warnings, std::vector<std::string>& notes) {
    for (const std::string& line : lines) (information(line) ? notes : warnings).push_back(line);
}

std::string listed(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += "\n  " + line;
    return out;
}

/// Every scene the tour draws, loaded as the game loads it, with the load's
/// warnings and information lines.
struct TourScenes {
    std::vector<std::pair<std::string, scene::SceneData>> scenes;
    std::vector<std::string> warnings, notes;
};

TourScenes loadTourScenes(const vrx::BigfileSet& archives) {
    TourScenes out;
    for (const char* unit : {testkit::sample::kCourse, testkit::sample::kRange, testkit::sample::kObjectsUnit,
                             testkit::sample::kArena, testkit::sample::kTrack}) {
        scene::SceneData built = scene::buildUnitScene(archives, unit);
        sort(built.warnings, out.warnings, out.notes);
        out.scenes.emplace_back(unit, std::move(built));
    }

    // The player's outfit, as the outfit loader reads it; its hair shares
    // the body model's id.
    scene::SceneData outfit = scene::loadDrmScene(archives, "pc-w\\vessra.drm");
    sort(outfit.warnings, out.warnings, out.notes);
    EXPECT_FALSE(outfit.meshes.empty());
    out.scenes.emplace_back("outfit", std::move(outfit));

    GearMeshes gear;
    StreamedScene state;
    std::vector<std::string> lines;
    gear.load(archives, state, lines);
    sort(lines, out.warnings, out.notes);
    EXPECT_EQ(state.grappleHook.meshes.size(), 1u);
    EXPECT_EQ(state.grenade.meshes.size(), 5u);
    out.scenes.emplace_back("grapple hook", std::move(state.grappleHook));
    out.scenes.emplace_back("grenade", std::move(state.grenade));

    for (const char* weapon : {"wp_handgun", "wp_uzi", "wp_shotgun", "wp_speargun", "wp_vuzovozivu",
                               "wp_assault_rifle", "wp_tranq"}) {
        lines.clear();
        scene::SceneData model = loadObjectScene(archives, weapon, lines);
        EXPECT_FALSE(model.meshes.empty()) << weapon;
        sort(lines, out.warnings, out.notes);
        out.scenes.emplace_back(weapon, std::move(model));
    }
    std::map<std::string, scene::SceneData> models;
    for (const char* skinned : {"sample_grunt", "sample_gunner", "motorcycle"}) {
        lines.clear();
        const scene::SceneData& model = loadSkinnedModel(models, archives, skinned, lines);
        EXPECT_FALSE(model.meshes.empty()) << skinned;
        sort(lines, out.warnings, out.notes);
        out.scenes.emplace_back(skinned, model);
    }
    return out;
}

/// The sample install's level units found by their data: its section files
/// whose section 0 is a general section pointing at a unit's data and cell
/// group data, the two parts every level holds.
std::vector<std::string> levelUnitsIn(const vrx::BigfileSet& archives) {
    std::vector<std::string> units;
    for (const testkit::ArchiveRecord& record : testkit::makeSampleInstall().bigfile) {
        if (!record.name.ends_with(".drm")) continue;
        try {
            const vrx::Drm drm = vrx::parseDrm(*archives.read(record.name));
            if (drm.sections.empty() || drm.sections[0].type != 0) continue;
            const auto pointers = drm.relocations(0);
            if (pointers.contains(116) && pointers.contains(144)) units.push_back(record.name);
        } catch (const vrx::FormatError&) {
            // Not a section file.
        }
    }
    return units;
}

/// Every submesh of `model` draws through programs of its material that
/// translate (and so not through the renderers' generic shading), and the
/// translated texts compile as the Vulkan renderer builds them.
void expectTranslatedPrograms(const scene::SceneData& model) {
    const render::original::ProgramSet set = render::original::translatePrograms(model, true);
    EXPECT_TRUE(set.notes.empty()) << listed(set.notes);
    EXPECT_EQ(set.fallbackCount, 0u);
    EXPECT_FALSE(set.programs.empty());
    for (const scene::Mesh& mesh : model.meshes)
        for (const scene::SubMesh& sub : mesh.subMeshes)
            EXPECT_TRUE(set.programByMaterial.contains(sub.material)) << mesh.name << " material " << sub.material;
    for (const render::original::Program& p : set.programs) {
        std::string error;
        EXPECT_FALSE(render::original::compileSpirv(p.vertex.glsl, false, error).empty()) << error;
        EXPECT_FALSE(render::original::compileSpirv(p.pixel.glsl, true, error).empty()) << error;
    }
}

struct TourScenesTest : ::testing::Test {
    vrx::BigfileSet archives{testkit::processSampleInstall(), 1u};
};

TEST_F(TourScenesTest, EverythingTheTourDrawsLoadsWithoutAWarning) {
    const TourScenes tour = loadTourScenes(archives);
    EXPECT_TRUE(tour.warnings.empty()) << tour.warnings.size() << " load warnings:" << listed(tour.warnings);
    if (!tour.notes.empty()) std::cout << tour.notes.size() << " information lines:" << listed(tour.notes) << "\n";
}

// Every submesh the tour draws has a material whose two programs translate,
// so the renderers draw it with them and not with their generic shading;
// and the translated texts compile (as the Vulkan renderer builds them).
TEST_F(TourScenesTest, EverythingTheTourDrawsHasTranslatedProgramsThatCompile) {
    const TourScenes tour = loadTourScenes(archives);
    for (const auto& [name, model] : tour.scenes) {
        SCOPED_TRACE(name);
        expectTranslatedPrograms(model);
    }
}

// Every level unit of the sample install (the tour's and the others: the
// sample unit and its neighbour, the water, sound and bedroom units, the
// cinematic units every world loads; the kit's list of them is the set its
// files hold) loads as the game and the viewer load it without a warning
// (every file it names is there, every object drawn or never drawn by its
// flags), has something to draw and draws it through its materials' own
// programs.
TEST_F(TourScenesTest, EveryLevelUnitOfTheSampleLoadsWithoutAWarningAndDrawsThroughItsPrograms) {
    std::vector<std::string> units = testkit::sampleLevelUnits(), found = levelUnitsIn(archives);
    std::sort(units.begin(), units.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, units);
    for (const std::string& unit : units) {
        SCOPED_TRACE(unit);
        const scene::SceneData scene = scene::buildUnitScene(archives, unit);
        std::vector<std::string> warnings, notes;
        sort(scene.warnings, warnings, notes);
        EXPECT_TRUE(warnings.empty()) << warnings.size() << " load warnings:" << listed(warnings);
        EXPECT_FALSE(scene.meshes.empty());
        expectTranslatedPrograms(scene);
    }
}

// The player's body is a box per limb, each corner's normal pointing out
// of its box, so the sun lights the sides that face it.
TEST_F(TourScenesTest, ThePlayersBodyIsLitFromOutside) {
    const scene::SceneData outfit = scene::loadDrmScene(archives, "pc-w\\vessra.drm");
    ASSERT_EQ(outfit.meshes.size(), 15u);
    for (const scene::Mesh& mesh : outfit.meshes) {
        ASSERT_EQ(mesh.vertices.size(), 8u) << mesh.name;
        glm::vec3 centre(0.0f);
        for (const scene::Vertex& v : mesh.vertices) centre += v.position / 8.0f;
        for (const scene::Vertex& v : mesh.vertices)
            EXPECT_GT(glm::dot(v.normal, v.position - centre), 0.0f) << mesh.name;
    }
}

// The motorcycle is drawn on its own 9-bone skeleton: the frame on the
// root, the handlebar on the steering head (bone 3) and each wheel on its
// hub (bones 5 and 8), which the ride turns.
TEST_F(TourScenesTest, TheMotorcyclesMovingPartsHangFromTheirBones) {
    std::map<std::string, scene::SceneData> models;
    std::vector<std::string> warnings;
    const scene::SceneData& bike = loadSkinnedModel(models, archives, "motorcycle", warnings);
    ASSERT_FALSE(bike.meshes.empty());
    std::set<unsigned> bones;
    for (const scene::Mesh& mesh : bike.meshes) {
        ASSERT_GE(mesh.skeleton, 0) << mesh.name;
        EXPECT_EQ(bike.skeletons.at(size_t(mesh.skeleton)).bones.size(), 9u);
        ASSERT_EQ(mesh.skinWeights.size(), mesh.vertices.size());
        for (const auto& w : mesh.skinWeights) bones.insert(w.bones[0]);
    }
    EXPECT_EQ(bones, (std::set<unsigned>{0, 3, 4, 5, 8}));
    // Steering turns the front wheel, not the rear one; a wheel's spin turns
    // nothing but itself.
    const scene::Skeleton& skeleton = bike.skeletons.at(size_t(bike.meshes.front().skeleton));
    auto hangsFrom = [&](int bone, int ancestor) {
        for (int b = bone; b >= 0; b = skeleton.bones.at(size_t(b)).parent)
            if (b == ancestor) return true;
        return false;
    };
    EXPECT_TRUE(hangsFrom(5, 3));
    EXPECT_FALSE(hangsFrom(8, 3));
    EXPECT_FALSE(hangsFrom(8, 5));
}

// The plank breaks into its two halves: each piece's model is drawn, in the
// object's space, over the half of the plank its body holds.
TEST_F(TourScenesTest, ThePlanksPiecesAreItsHalves) {
    std::map<std::string, scene::SceneData> models;
    std::vector<std::string> warnings;
    const float half = testkit::plank::kLength / 2.0f;
    const struct {
        int model;
        float x0, x1;
    } pieces[] = {{1, -half, 0.0f}, {2, 0.0f, half}};
    for (const auto& piece : pieces) {
        SCOPED_TRACE(piece.model);
        const scene::SceneData& model = loadSectionModel(models, archives, "sample_plank", piece.model, warnings);
        ASSERT_FALSE(model.meshes.empty());
        glm::vec3 lo(1e9f), hi(-1e9f);
        for (const scene::Mesh& mesh : model.meshes)
            for (const scene::Vertex& v : mesh.vertices) {
                lo = glm::min(lo, v.position);
                hi = glm::max(hi, v.position);
            }
        EXPECT_NEAR(lo.x, piece.x0, 1.0f);
        EXPECT_NEAR(hi.x, piece.x1, 1.0f);
        EXPECT_NEAR(hi.y - lo.y, testkit::plank::kWidth, 1.0f);
    }
    EXPECT_TRUE(warnings.empty()) << listed(warnings);
}

} // namespace
} // namespace qz::app
