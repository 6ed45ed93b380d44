// Where objects are: an object's placement, a marker on its model, an
// object hanging on another object's marker, the sections of uber objects,
// insertion points and the carriers of moving markup.

#include "game/world/objects/bodies/ObjectTransforms.h"

#include "formats/anim/BoneMatrices.h"
#include "transform/Transforms.h"

#include <glm/ext/matrix_transform.hpp>

namespace qz::game {
namespace {

constexpr int32_t kMaxAttachmentDepth = 7;
constexpr int32_t kGrappleModelKind = 34;
constexpr uint16_t kGrapplePointFlag = 0x4;

glm::mat4 translation(glm::vec3 v) { return glm::translate(glm::mat4(1.0f), v); }

glm::mat4 markerPlacement(const physics::ObjectPhysics::Marker& m) { return transform::placementMatrix(m.position, m.angles); }

/// The object at rest: T(offset) * placement.
glm::mat4 restTransform(const script::Object& o) { return translation(o.offset) * o.placementMatrix(); }

/// The model-space matrix of bone `bone` of the object's own animation, when
/// it plays one that has that bone.
std::optional<glm::mat4> ownAnimationBone(const script::Object& o, uint32_t bone) {
    if (!o.graph || !o.graph->set) return std::nullopt;
    const script::GraphState& g = *o.graph;
    const script::GraphSet& set = *g.set;
    if (g.clip < 0 || !set.skeleton || size_t(g.clip) >= set.clips.size() || bone >= set.skeleton->bones.size())
        return std::nullopt;
    const anim::Pose pose = set.clips[size_t(g.clip)].sample(*set.skeleton, g.loop, g.clipTime);
    const std::vector<glm::mat4> bones = anim::boneMatrices(*set.skeleton, pose.data(), pose.size());
    if (bone >= bones.size()) return std::nullopt;
    return bones[bone];
}

} // namespace

const physics::ObjectPhysics::Marker* findMarker(const physics::ObjectPhysics& model, int32_t markerId) {
    if (markerId < 0) return nullptr;
    for (const physics::ObjectPhysics::Marker& m : model.markers)
        if (int32_t(m.id) == markerId) return &m;
    return nullptr;
}

glm::mat4 segmentRest(const physics::ObjectPhysics& model, int32_t segment) {
    return uint32_t(segment) < model.segments.size() ? model.segments[uint32_t(segment)] : glm::mat4(1.0f);
}

glm::mat4 modelMarkerTransform(const physics::ObjectPhysics& model, const glm::mat4& objectTransform, int32_t markerId,
                               const std::vector<glm::mat4>* skin) {
    const physics::ObjectPhysics::Marker* m = findMarker(model, markerId);
    if (!m) return objectTransform;
    const uint32_t s = uint32_t(m->segment);
    const glm::mat4 posed = skin && s < skin->size() ? (*skin)[s] : glm::mat4(1.0f);
    return objectTransform * posed * segmentRest(model, m->segment) * markerPlacement(*m);
}

bool ObjectPlaces::hasGrappleRing(int uid) const {
    const script::Object* object = context_.script.findObject(uid);
    if (!object) return false;
    const physics::ObjectPhysics* model = models_.objectPhysics(object->name);
    if (!model || model->dataKind != kGrappleModelKind || model->dataFlag3) return false;
    for (const physics::ObjectPhysics::Point& p : model->points)
        if (p.flags & kGrapplePointFlag) return true;
    return false;
}

std::optional<glm::mat4> ObjectPlaces::objectMarkerTransform(const script::Object& object, int32_t markerId) const {
    const physics::ObjectPhysics* model = models_.objectPhysics(object.name);
    if (!model) return std::nullopt;
    const physics::ObjectPhysics::Marker* m = findMarker(*model, markerId);
    if (!m) return std::nullopt;
    return restTransform(object) * segmentRest(*model, m->segment) * markerPlacement(*m);
}

glm::mat4 ObjectPlaces::attachedTransform(const script::Object& object, int32_t depth) const {
    const script::Runtime& script = context_.script;
    const auto& links = script.markers();
    const auto link = links.find(object.uid);
    const script::Object* parent =
        depth <= kMaxAttachmentDepth && link != links.end() ? script.findObject(int(link->second.uid)) : nullptr;
    if (!parent || parent == &object || parent->uid == object.uid)
        return restTransform(object) * object.motion;

    const int32_t parentUid = parent->uid;
    const int32_t markerId = int32_t(link->second.handle);
    const glm::mat4 base = attachedTransform(*parent, depth + 1);
    // The recursion may not run handlers, but the parent is looked up again
    // all the same: nothing here keeps an object pointer across a call.
    parent = script.findObject(parentUid);
    if (!parent) return base;
    const physics::ObjectPhysics* model = models_.objectPhysics(parent->name);
    if (!model) return base;
    const physics::ObjectPhysics::Marker* m = findMarker(*model, markerId);
    if (!m) return base;

    const uint32_t s = uint32_t(m->segment);
    glm::mat4 bone = segmentRest(*model, m->segment);
    if (const formats::UberObject* uber = uber_.uberObject(*parent, context_)) {
        for (size_t i = 0; i < uber->sections.size(); ++i) {
            if (uber->sections[i].model != 0) continue;
            const std::vector<glm::mat4> bones = uber_.uberSectionBones(parentUid, int(i));
            if (s < bones.size()) bone = bones[s];
            break;
        }
        parent = script.findObject(parentUid);
        if (!parent) return base * bone * markerPlacement(*m);
    }
    if (const std::optional<glm::mat4> animated = ownAnimationBone(*parent, s)) bone = *animated;
    return base * bone * markerPlacement(*m);
}

std::optional<glm::mat4> ObjectPlaces::objectSectionTransform(const script::Object& object, int32_t section) const {
    const formats::UberObject* uber = uber_.uberObject(object, context_);
    if (!uber) return std::nullopt;
    const glm::mat4 base = restTransform(object);
    if (context_.objectJoints.contains(object.uid) && section >= 0 && size_t(section) < uber->sections.size() &&
        uber->sections[size_t(section)].model == 0)
        return base * object.motion;
    if (const std::optional<glm::mat4> r = uber_.uberSectionTransform(object.uid, section, nullptr, context_.view()))
        return base * *r;
    return base * object.motion;
}

std::optional<glm::mat4> ObjectPlaces::insertionPointTransform(const script::Object& receiver, int32_t section) const {
    const physics::ObjectPhysics* model = models_.objectPhysics(receiver.name);
    const auto hinfoAt = [&](int32_t h) -> const physics::ObjectPhysics::JointFrame* {
        return model && h >= 0 && size_t(h) < model->jointFrames.size() ? &model->jointFrames[size_t(h)] : nullptr;
    };
    if (section >= 0) {
        const formats::UberObject* uber = uber_.uberObject(receiver, context_);
        if (!uber || !model || size_t(section) >= uber->sections.size()) return std::nullopt;
        const int32_t h = uber->sections[size_t(section)].linkedByte;
        const std::optional<glm::mat4> t = objectSectionTransform(receiver, section);
        const physics::ObjectPhysics::JointFrame* frame = hinfoAt(h);
        if (t && frame) return *t * transform::placementMatrix(frame->position, frame->angles);
        return t;
    }
    // The object itself names no HInfo record for what is inserted into it:
    // that sits at the receiver's own transform, as in a section without one.
    if (!model) return std::nullopt;
    return restTransform(receiver) * receiver.motion;
}

} // namespace qz::game
