#include "game/scene/Gear.h"

#include "game/scene/ModelScenes.h"
#include "game/scene/Uids.h"
#include "formats/Light.h"
#include "formats/SectionReader.h"
#include "game/anim/AnimLibrary.h"
#include "game/world/World.h"
#include "scene/DrmScene.h"
#include "vrx/BigfileSet.h"
#include "vrx/FormatError.h"

#include <set>
#include <stdexcept>
#include <utility>

namespace qz::app {

namespace {

constexpr uint8_t kObjectSection = 11;
constexpr uint8_t kDtpSection = 7;
const glm::vec3 kFarAway(1e9f, 1e9f, 1e9f);

std::optional<unsigned> firstDtp(const vrx::Drm& drm, uint32_t id) {
    for (unsigned i = 0; i < drm.sections.size(); ++i)
        if (drm.sections[i].type == kDtpSection && drm.sections[i].id == id) return i;
    return std::nullopt;
}

/// A model's textures, materials and programs and `copies` rigid copies of
/// its first mesh; false when it has no mesh.
bool appendGear(const vrx::BigfileSet& archives, const char* path, scene::SceneData& into, int copies) {
    scene::SceneData scene;
    try {
        scene = scene::loadDrmScene(archives, path);
    } catch (const vrx::FormatError&) {
        return false; // a missing or broken gear file: the gear is not drawn
    }
    if (scene.meshes.empty()) return false;
    into.textures.insert(into.textures.end(), scene.textures.begin(), scene.textures.end());
    into.materials.insert(into.materials.end(), scene.materials.begin(), scene.materials.end());
    into.programs.insert(into.programs.end(), scene.programs.begin(), scene.programs.end());
    scene::Mesh mesh = scene.meshes.front();
    makeRigid(mesh);
    for (int i = 0; i < copies; ++i) into.meshes.push_back(mesh);
    return true;
}

} // namespace

std::vector<scene::Light> objectEffectLights(const vrx::Drm& drm) {
    std::vector<scene::Light> lights;
    const vrx::Drm::Section* object = nullptr;
    for (const vrx::Drm::Section& section : drm.sections)
        if (section.type == kObjectSection) {
            object = &section;
            break;
        }
    if (!object || object->data.size < 12 || object->resourceRefType(8) != kDtpSection) return lights;
    const uint32_t recordId = object->data.readU32(8);
    if (recordId == 0) return lights;
    const std::optional<unsigned> record = firstDtp(drm, recordId);
    if (!record) return lights;

    const formats::SectionReader reader = formats::SectionReader::make(drm, *record);
    const uint32_t count = reader.readU32(60);
    if (count == 0 || !reader.pointers.contains(64)) return lights;
    const vrx::Pointer list = reader.pointer(64, "object effect list");
    const formats::SectionReader effects = formats::SectionReader::make(drm, list.section);
    std::set<uint32_t> seen;
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t id = effects.readU32(size_t(list.offset) + 32 + 36 * size_t(k));
        if (id == 0 || !seen.insert(id).second) continue;
        if (const std::optional<unsigned> light = firstDtp(drm, id))
            if (std::optional<scene::Light> parsed = formats::parseLight(drm, *light))
                lights.push_back(std::move(*parsed));
    }
    return lights;
}

void GearMeshes::load(const vrx::BigfileSet& archives, StreamedScene& state, std::vector<std::string>& warnings) {
    std::vector<scene::Light> found;
    if (std::optional<std::vector<uint8_t>> bytes = archives.read("pc-w\\g_personal_light.drm")) {
        try {
            found = objectEffectLights(vrx::parseDrm(std::move(*bytes)));
        } catch (const vrx::FormatError&) {
            found.clear(); // an unreadable light file: the flashlight stays dark
        } catch (const std::out_of_range&) {
            found.clear(); // a pointer into a section the file does not have
        }
    }
    const scene::Light* spot = nullptr;
    const scene::Light* omni = nullptr;
    for (const scene::Light& light : found) {
        if (!spot && light.kind == 1) spot = &light;
        if (!omni && light.kind == 0) omni = &light;
    }
    if (!spot || !omni) {
        warnings.push_back("pc-w\\g_personal_light.drm: no spot / omni light decoded; the flashlight is dark");
    } else {
        lights = {*spot, *omni, *omni};
        lights[2].colour = glm::vec3(3.0f, 1.8f, 0.7f);
        lights[2].radius = 2500.0f;
        lights[2].rampScale = 0.0f;
        lights[2].curve.clear();
        for (scene::Light& light : lights) light.position = kFarAway;
        workingLights = lights;
        state.gearLights = lights;
    }

    if (!appendGear(archives, "pc-w\\pr_grapplinghook.drm", state.grappleHook, 1))
        warnings.push_back("pc-w\\pr_grapplinghook.drm: no mesh decoded; no grapple hook drawn");
    if (!appendGear(archives, "pc-w\\pr_grenade.drm", state.grenade, 5))
        warnings.push_back("pc-w\\pr_grenade.drm: no mesh decoded");
}

std::optional<vrx::Drm> loadOutfitModel(StreamedScene& state, const vrx::BigfileSet& archives, game::World& world,
                                        const std::function<void(const vrx::Drm&)>& loadOutfit,
                                        std::vector<std::string>& warnings) {
    if (world.appearance().outfit() == state.outfitName) return std::nullopt;
    std::string path = "pc-w\\" + world.appearance().outfit() + ".drm";
    std::optional<std::vector<uint8_t>> bytes = archives.read(path);
    if (!bytes) {
        warnings.push_back(path + " not in bigfile: Vessra wears vessra.drm");
        world.appearance().wearDefault();
        if (world.appearance().outfit() == state.outfitName) return std::nullopt;
        path = "pc-w\\vessra.drm";
        bytes = archives.read(path);
        if (!bytes) throw std::runtime_error("pc-w\\vessra.drm not in bigfile");
    }
    vrx::Drm drm = vrx::parseDrm(std::move(*bytes));
    loadOutfit(drm);
    world.pose().posePlayer(true, 0.0f, world.poseView(), world.poseRagdoll());

    scene::SceneData loaded = scene::loadDrmScene(archives, path);
    scene::SceneData outfit;
    outfit.textures = std::move(loaded.textures);
    outfit.skeletons = std::move(loaded.skeletons);
    outfit.materials = std::move(loaded.materials);
    outfit.programs = std::move(loaded.programs);
    for (const scene::Mesh& mesh : loaded.meshes)
        if (mesh.skeleton >= 0 && !mesh.indices.empty()) outfit.meshes.push_back(mesh);
    if (outfit.meshes.empty()) warnings.push_back(path + ": no skinned mesh decoded");
    warnings.insert(warnings.end(), loaded.warnings.begin(), loaded.warnings.end());
    assignUids(outfit);
    for (scene::Mesh& mesh : outfit.meshes) mesh.uid = 0;
    state.outfit = std::move(outfit);
    state.outfitName = world.appearance().outfit();
    return drm;
}

std::optional<vrx::Drm> loadOutfitModel(StreamedScene& state, const vrx::BigfileSet& archives, game::World& world,
                                        game::AnimLibrary& anims, std::vector<std::string>& warnings) {
    return loadOutfitModel(
        state, archives, world, [&](const vrx::Drm& drm) { anims.loadOutfit(drm); }, warnings);
}

} // namespace qz::app
