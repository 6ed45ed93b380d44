#include "app/frame/SubjectShot.h"

#include "game/ai/Enemy.h"
#include "game/ai/EnemyType.h"
#include "game/world/World.h"
#include "script/Object.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace qz::app {

namespace {

constexpr float kBesideSpan = 1200.0f;

const game::ai::Enemy* enemyOf(const game::World& world, int32_t uid, size_t* index = nullptr) {
    const auto& live = world.enemies().enemies;
    for (size_t i = 0; i < live.size(); ++i) {
        if (live[i]->uid != uid) continue;
        if (index) *index = i;
        return live[i].get();
    }
    return nullptr;
}

struct Bounds {
    glm::vec3 lo{FLT_MAX};
    glm::vec3 hi{-FLT_MAX};
    bool empty() const { return lo.x > hi.x; }
};

Bounds boundsOf(const scene::SceneData& scene, const std::vector<size_t>& meshes) {
    Bounds b;
    for (size_t m : meshes) {
        if (m >= scene.meshes.size()) continue;
        for (const scene::Vertex& v : scene.meshes[m].vertices) {
            b.lo = glm::min(b.lo, v.position);
            b.hi = glm::max(b.hi, v.position);
        }
    }
    return b;
}

} // namespace

std::vector<size_t> subjectMeshes(const RenderSceneState& scene, const game::World& world,
                                  const StepSubject& subject) {
    std::vector<size_t> out;
    switch (subject.kind) {
    case StepSubject::Kind::Enemy: {
        size_t i = 0;
        if (!enemyOf(world, subject.uid, &i)) break;
        const EnemyMeshes& e = scene.enemies;
        if (i < e.bodyMeshes.size()) out = e.bodyMeshes[i];
        if (i < e.gunMeshes.size() && e.gunMeshes[i] >= 0) out.push_back(size_t(e.gunMeshes[i]));
        if (i < e.sectionMeshes.size())
            for (const SectionMesh& part : e.sectionMeshes[i]) out.push_back(part.mesh);
        break;
    }
    case StepSubject::Kind::Object: {
        const ObjectMeshes& o = scene.objects;
        if (const auto it = o.introMeshes.find(subject.uid); it != o.introMeshes.end()) out = it->second;
        for (const auto& [key, meshes] : o.sections)
            if (key.uid == subject.uid) out.insert(out.end(), meshes.begin(), meshes.end());
        for (const PieceMeshes& piece : scene.streamed.breakablePieces)
            if (piece.uid == subject.uid) out.insert(out.end(), piece.meshes.begin(), piece.meshes.end());
        break;
    }
    case StepSubject::Kind::Bike:
        for (const BikeMeshes& bike : scene.streamed.bikes)
            if (bike.uid == subject.uid) out.insert(out.end(), bike.meshes.begin(), bike.meshes.end());
        break;
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::optional<SubjectPlace> subjectPlace(const game::World& world, const scene::SceneData& scene,
                                         const std::vector<size_t>& meshes, const StepSubject& subject) {
    SubjectPlace place;
    const Bounds bounds = boundsOf(scene, meshes);
    if (!bounds.empty()) place.radius = 0.5f * glm::length(bounds.hi - bounds.lo);
    switch (subject.kind) {
    case StepSubject::Kind::Enemy: {
        const game::ai::Enemy* e = enemyOf(world, subject.uid);
        if (!e) return std::nullopt;
        place.centre = e->state.pos + glm::vec3(0.0f, 0.0f, 0.5f * e->type->height);
        return place;
    }
    case StepSubject::Kind::Object: {
        // Its origin where the World has moved it (its first body: a broken
        // breakable's first piece, also once its object is gone), raised by
        // half its meshes' height.
        const script::Object* o = world.script().findObject(subject.uid);
        const std::map<int, std::vector<glm::mat4>> moving = dynamicObjects(world.dynamicObjectsView());
        const auto it = moving.find(subject.uid);
        const bool moved = it != moving.end() && !it->second.empty();
        if (!o && !moved) return std::nullopt;
        place.centre = moved ? glm::vec3(it->second.front()[3]) : o->position;
        if (!bounds.empty()) place.centre.z += 0.5f * (bounds.hi.z - bounds.lo.z);
        return place;
    }
    case StepSubject::Kind::Bike: {
        const std::optional<glm::mat4> t = world.bikes().bikeTransform(subject.uid, 1.0, world.bikeView());
        if (!t) return std::nullopt;
        place.centre = glm::vec3((*t)[3]);
        return place;
    }
    }
    return std::nullopt;
}

ViewValues subjectView(const SubjectPlace& place, glm::vec3 player, glm::vec3 eye, float riseDegrees) {
    glm::vec2 side(player.x - place.centre.x, player.y - place.centre.y);
    const float span = glm::length(side);
    const bool beside = span >= 0.5f * place.radius && span <= kBesideSpan;
    if (span < 0.5f * place.radius) side = glm::vec2(eye.x - place.centre.x, eye.y - place.centre.y);
    side = glm::length(side) > 1e-3f ? glm::normalize(side) : glm::vec2(-1.0f, 0.0f);
    const float turn = glm::radians(90.0f);
    side = {side.x * std::cos(turn) - side.y * std::sin(turn), side.x * std::sin(turn) + side.y * std::cos(turn)};
    float distance = std::max(3.2f * place.radius, 300.0f);
    ViewValues view;
    view.target = place.centre;
    if (beside) {
        // A third of the way toward the player, far enough to hold both.
        view.target += glm::vec3(glm::vec2(player - place.centre) / 3.0f, 0.0f);
        distance = std::max(distance, 0.8f * span);
    }
    const float rise = glm::radians(riseDegrees);
    view.eye = view.target + glm::vec3(side * (distance * std::cos(rise)), distance * std::sin(rise));
    return view;
}

ViewValues framedView(const collision::CollisionMesh& collision, const SubjectPlace& place, glm::vec3 player,
                      glm::vec3 eye) {
    ViewValues view;
    for (float rise : {25.0f, 45.0f, 65.0f, 80.0f}) {
        view = subjectView(place, player, eye, rise);
        const glm::vec3 along = view.target - view.eye;
        const float length = glm::length(along);
        if (!(length > 1e-3f)) break;
        // Clear when nothing stands between the eye and a point a quarter
        // of the subject's radius short of its centre (a thin subject's own
        // collision is not in the way; a wall beside it is).
        const float reach = std::max(0.0f, length - 0.25f * place.radius);
        const collision::CollisionHit hit = collision.raycastDefault(view.eye, along / length, reach);
        if (!hit.hit) break;
    }
    return view;
}

ChangedPixels changedPixels(const render::Image& shown, const render::Image& hidden) {
    ChangedPixels out;
    if (shown.width != hidden.width || shown.height != hidden.height || shown.rgb.size() != hidden.rgb.size() ||
        shown.width <= 0 || shown.height <= 0 || shown.rgb.size() != size_t(shown.width) * size_t(shown.height) * 3)
        return out;
    size_t changed = 0;
    out.box = {shown.width, shown.height, -1, -1};
    for (int32_t y = 0; y < shown.height; ++y) {
        for (int32_t x = 0; x < shown.width; ++x) {
            const size_t i = (size_t(y) * size_t(shown.width) + size_t(x)) * 3;
            bool differs = false;
            for (size_t c = 0; c < 3; ++c) differs |= std::abs(int(shown.rgb[i + c]) - int(hidden.rgb[i + c])) > 8;
            if (!differs) continue;
            ++changed;
            out.box = {std::min(out.box[0], x), std::min(out.box[1], y), std::max(out.box[2], x),
                       std::max(out.box[3], y)};
        }
    }
    out.share = double(changed) / (double(shown.width) * double(shown.height));
    if (changed == 0) out.box = {};
    return out;
}

std::optional<glm::vec2> pixelOf(const render::Camera& camera, render::Viewport viewport, glm::vec3 p) {
    const float aspect = float(viewport.width) / float(viewport.height > 0 ? viewport.height : 1);
    const glm::vec4 clip = camera.viewProjectionZeroOne(aspect) * glm::vec4(p, 1.0f);
    if (!(clip.w > 0.0f)) return std::nullopt;
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    return glm::vec2((ndc.x + 1.0f) * 0.5f * float(viewport.width), (1.0f - ndc.y) * 0.5f * float(viewport.height));
}

bool withinChanged(const ChangedPixels& changed, render::Viewport viewport, glm::vec2 pixel) {
    if (!(changed.share > 0.0)) return false;
    const float grow = 0.02f * float(viewport.width);
    return pixel.x >= float(changed.box[0]) - grow && pixel.x <= float(changed.box[2]) + 1.0f + grow &&
           pixel.y >= float(changed.box[1]) - grow && pixel.y <= float(changed.box[3]) + 1.0f + grow;
}

} // namespace qz::app
