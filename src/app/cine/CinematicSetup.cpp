#include "app/cine/CinematicMath.h"
#include "app/cine/CinematicSession.h"

#include "audio/Mixer.h"
#include "audio/Mul.h"
#include "cine/ActorScene.h"
#include "cine/CineStream.h"
#include "formats/ObjectList.h"
#include "fx/Runtime.h"
#include "game/anim/AnimLibrary.h"
#include "game/scene/MeshTags.h"
#include "game/world/World.h"
#include "render/Renderer.h"
#include "vrx/BigfileSet.h"
#include "vrx/FormatError.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace qz::app {
namespace {

/// A loaded unit with its intros, in search order.
struct UnitIntros {
    std::string unit;
    glm::vec3 offset{0.0f};
    std::shared_ptr<const formats::Level> level; ///< never null
    std::shared_ptr<const formats::ObjectNames> objectNames;
};

/// The world matrix of an intro: its placement with the unit's offset added.
struct FoundIntro {
    const formats::Intro* intro = nullptr;
    glm::mat4 world{1.0f};
};

std::string lowered(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::optional<FoundIntro> findIntro(const std::vector<UnitIntros>& units, int32_t uid) {
    for (const UnitIntros& unit : units)
        for (const formats::Intro& intro : unit.level->intros)
            if (intro.uid == uid) {
                FoundIntro found{&intro, intro.transform()};
                found.world[3] += glm::vec4(unit.offset, 0.0f);
                return found;
            }
    return std::nullopt;
}

std::vector<UnitIntros> unitIntros(const game::World& world, const std::string& streamUnit) {
    std::vector<UnitIntros> units;
    for (const game::UnitRef& ref : world.units().loadedUnits()) {
        if (!ref.drm || !ref.level) continue;
        units.push_back(UnitIntros{ref.unit, ref.offset, ref.level, ref.objectNames});
    }
    const std::string wanted = lowered(streamUnit);
    std::stable_partition(units.begin(), units.end(),
                          [&](const UnitIntros& u) { return lowered(u.unit) == wanted; });
    return units;
}

/// Appends the actor model `model` to the session's scene, keeping the
/// first texture, material and shader of every key.
struct SceneKeys {
    std::set<uint32_t> textures;
    std::set<uint32_t> materials;
    std::set<uint64_t> programs;
};

void mergeActorScene(scene::SceneData& into, SceneKeys& keys, scene::SceneData& model, CinematicActor& actor) {
    const int32_t base = int32_t(into.skeletons.size());
    for (scene::Skeleton& s : model.skeletons) into.skeletons.push_back(std::move(s));
    for (scene::Mesh& mesh : model.meshes) {
        if (mesh.skeleton >= 0) {
            mesh.skeleton += base;
            actor.skeletonIndex = mesh.skeleton;
        }
        actor.meshes.push_back(into.meshes.size());
        into.meshes.push_back(std::move(mesh));
    }
    if (model.meshes.empty()) actor.skeletonIndex = base;
    for (scene::Texture& t : model.textures)
        if (keys.textures.insert(t.id).second) into.textures.push_back(std::move(t));
    for (scene::Material& m : model.materials)
        if (keys.materials.insert(m.id).second) into.materials.push_back(std::move(m));
    for (scene::ShaderProgram& p : model.programs)
        if (keys.programs.insert(p.key).second) into.programs.push_back(std::move(p));
}

void placeActors(CinematicSession& s, const std::vector<UnitIntros>& units) {
    CinematicView& view = *s.view;
    const formats::ObjectNames none;
    const formats::ObjectNames* listed = &none;
    for (const UnitIntros& unit : units)
        if (unit.objectNames) {
            listed = unit.objectNames.get();
            break;
        }
    const formats::ObjectNames& objects = *listed;
    SceneKeys keys;
    for (const scene::Texture& t : s.scene.textures) keys.textures.insert(t.id);
    for (const scene::Material& m : s.scene.materials) keys.materials.insert(m.id);
    for (const scene::ShaderProgram& p : s.scene.programs) keys.programs.insert(p.key);
    const char* name = s.name.c_str();

    for (const formats::Cine::Actor& track : s.cine.actors) {
        CinematicActor actor;
        actor.track = &track;
        if (track.introUid == formats::Cine::Actor::kPlayer) {
            if (view.world->anims()) actor.skeleton = &view.world->anims()->skeleton;
            if (view.playerMeshes) actor.meshes = *view.playerMeshes;
            s.actors.push_back(std::move(actor));
            continue;
        }
        const int32_t uid = int32_t(track.introUid);
        actor.uid = uid;
        const std::optional<FoundIntro> found = findIntro(units, uid);
        if (!found) {
            std::fprintf(stderr, "qz-game: cinematic %s: intro %d not loaded\n", name, uid);
            continue;
        }
        s.actorUids.insert(uid);
        const auto object = objects.find(found->intro->objectId);
        if (object == objects.end()) {
            std::fprintf(stderr, "qz-game: cinematic %s: intro %d: object %u not in objectlist\n", name, uid,
                         unsigned(found->intro->objectId));
            continue;
        }
        scene::SceneData model;
        try {
            model = loadCinematicActorScene(*view.archives, object->second, track.boneCount);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "qz-game: cinematic %s: %s: %s\n", name, object->second.c_str(), e.what());
            continue;
        }
        const bool live = view.fx && view.fx->hasLiveEffects(uid);
        const bool keep = !model.meshes.empty() || (!model.skeletons.empty() && (!track.lights.empty() || live));
        if (!keep) {
            std::fprintf(stderr, "qz-game: cinematic %s: intro %d (%s) has no model\n", name, uid,
                         object->second.c_str());
            continue;
        }
        if (live) {
            actor.hasEffects = true;
            actor.effectsStart = actor.effectsAt = glm::vec3(found->world[3]);
        }
        mergeActorScene(s.scene, keys, model, actor);
        s.actors.push_back(std::move(actor));
    }
}

void resolveActors(CinematicSession& s) {
    std::set<uint32_t> colourMaterials;
    for (const scene::Material& m : s.scene.materials)
        if (m.indexedVertexColor != 0) colourMaterials.insert(m.id);
    for (CinematicActor& actor : s.actors) {
        if (actor.skeletonIndex >= 0 && size_t(actor.skeletonIndex) < s.scene.skeletons.size())
            actor.skeleton = &s.scene.skeletons[size_t(actor.skeletonIndex)];
        const bool player = actor.track->introUid == formats::Cine::Actor::kPlayer;
        // The actor block's third channel of the first frame: the texture
        // every mesh of the actor takes for its substitutable stages.
        const auto substitute = uint32_t(int32_t(roundedSlot(s.next, actor.track->channel + 2)));
        for (size_t index : actor.meshes) {
            if (index >= s.scene.meshes.size()) continue;
            scene::Mesh& mesh = s.scene.meshes[index];
            mesh.substituteTexture = substitute;
            for (const scene::SubMesh& sub : mesh.subMeshes)
                if (player || colourMaterials.count(sub.material) != 0) actor.tinted = true;
        }
    }
}

void addActorLights(CinematicSession& s) {
    for (CinematicActor& actor : s.actors) {
        actor.firstLight = s.lights.size();
        for (const formats::Cine::Light& light : actor.track->lights) {
            scene::Light made = defaultCinematicLight();
            if (light.table < GlobalAnimInfo::kLightCount && s.animInfo.lights[light.table])
                made = *s.animInfo.lights[light.table];
            made.position = glm::vec3(kParkedLight);
            made.colour = glm::vec3(0.0f);
            s.lights.push_back(std::move(made));
        }
    }
    if (!s.scene.environment.present) {
        s.lights.clear();
    } else if (!s.lights.empty()) {
        std::vector<scene::Light>& own = s.scene.environment.lights;
        own.insert(own.begin(), s.lights.begin(), s.lights.end());
    }
}

void hideMeshes(CinematicSession& s, size_t worldMeshes) {
    render::Renderer& renderer = *s.view->renderer;
    auto hide = [&](size_t index) {
        if (index >= s.scene.meshes.size()) return;
        const std::vector<scene::Vertex> points = collapsedVertices(s.scene.meshes[index].vertices);
        renderer.updateVertices(index, points.data(), points.size());
    };
    for (size_t index : s.view->hiddenMeshes) hide(index);
    for (size_t i = 0; i < worldMeshes; ++i)
        if (std::optional<IntroTag> tag = findIntroTag(s.scene.meshes[i].name))
            if (s.actorUids.count(tag->intro) != 0) hide(i);
}

void startSound(CinematicSession& s) {
    audio::Mixer* mixer = s.view->mixer;
    if (!mixer) return;
    try {
        audio::Mul mul = audio::Mul::parse(s.mulBytes.data(), s.mulBytes.size());
        auto pcm = std::make_shared<const audio::Pcm>(std::move(mul.pcm));
        {
            std::lock_guard<std::mutex> lock(mixer->mutex);
            mixer->busGain[audio::bus::kMusic] = 0.0f;
            mixer->busGain[audio::bus::kEffects] = 0.0f;
            s.busesSilenced = true;
        }
        audio::VoiceParams params;
        params.bus = audio::bus::kDialogue;
        params.world = true;
        s.voice = mixer->playPcm(std::move(pcm), params);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qz-game: cinematic %s audio: %s\n", s.name.c_str(), e.what());
    }
}

int countFrames(const CinematicSession& s) {
    formats::CineReader reader(s.stream.data(), s.stream.size(), s.cine);
    int frames = 0;
    while (reader.next()) ++frames;
    return frames;
}

} // namespace

void readChannelValues(const formats::CineReader& reader, std::vector<float>& out) {
    out.resize(reader.values.size());
    for (size_t i = 0; i < out.size(); ++i) out[i] = std::bit_cast<float>(reader.values[i]);
}

void setUpCinematic(CinematicSession& s) {
    CinematicView& view = *s.view;
    const std::string path = "pc-w\\cinstream\\" + s.name + ".mul";
    std::optional<std::vector<uint8_t>> bytes = view.archives->read(path);
    if (!bytes) throw std::runtime_error(path + " not in bigfile");
    s.mulBytes = std::move(*bytes);
    s.stream = formats::mulCinematicData(reinterpret_cast<const char*>(s.mulBytes.data()), s.mulBytes.size());
    s.cine = formats::parseCine(s.stream.data(), s.stream.size());
    s.reader.emplace(s.stream.data(), s.stream.size(), s.cine);
    if (!s.reader->next()) throw vrx::FormatError("cine: no frames");
    readChannelValues(*s.reader, s.next);
    s.current = s.next;
    s.blend.current = s.current.data();
    s.blend.next = s.next.data();
    if (s.reader->text) formats::parseTextCues(std::string_view(s.reader->text, s.reader->textLength), 0, s.cues);

    const std::vector<UnitIntros> units = unitIntros(*view.world, s.cine.unit);
    for (const formats::Cine::Marker& marker : s.cine.markers)
        if (std::optional<FoundIntro> found = findIntro(units, int32_t(marker.introUid))) {
            s.hasMarker = true;
            s.markerMatrix = found->world;
            s.markerChannel = marker.channel;
            s.blend.origin = found->world;
            break;
        }
    if (!s.hasMarker)
        std::fprintf(stderr, "qz-game: cinematic %s: no area marker loaded (unit %s); origin at 0\n", s.name.c_str(),
                     s.cine.unit.c_str());

    if (view.scene) s.scene = *view.scene;
    const size_t worldMeshes = s.scene.meshes.size();
    placeActors(s, units);
    resolveActors(s);
    s.animInfo = GlobalAnimInfo(*view.archives);
    const game::HairSim& worldHair = view.world->pose().hair();
    if (!worldHair.segments.empty() && view.world->anims())
        s.hair = game::HairSim(worldHair.segments, worldHair.links, view.world->anims()->skeleton, game::HairSettings{});
    addActorLights(s);

    for (const std::string& w : view.renderer->uploadScene(s.scene))
        std::fprintf(stderr, "qz-game: cinematic upload: %s\n", w.c_str());
    hideMeshes(s, worldMeshes);
    startSound(s);
    std::fprintf(stderr, "qz-game: cinematic %s (unit %s): %zu actors, %zu cameras, %u channels\n", s.name.c_str(),
                 s.cine.unit.c_str(), s.actors.size(), s.cine.cameras.size(), s.cine.channelCount);
    if (view.shotCount > 0) s.streamFrames = countFrames(s);
}

} // namespace qz::app
