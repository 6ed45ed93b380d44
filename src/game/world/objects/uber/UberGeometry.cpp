// Where an uber section is and how it is posed: the model it shows, the
// joint or body that moves it, its transform relative to the object's
// placement, its bones, and breaking it off as a free body.

#include "formats/anim/BoneMatrices.h"
#include "formats/anim/ClipMatrices.h"
#include "game/world/objects/uber/UberMath.h"
#include "game/world/objects/uber/UberObjects.h"
#include "vrx/FormatError.h"

#include <glm/ext/matrix_transform.hpp>

#include <algorithm>

namespace qz::game {
namespace {

constexpr int kMaxBodyPasses = 8;

bool linksChild(const formats::UberJoint& j) { return j.kind == 0 || j.kind == 8; }

/// The root section: the first of static model 0; the section count when none.
size_t rootSection(const formats::UberObject& block) {
    for (size_t i = 0; i < block.sections.size(); ++i)
        if (block.sections[i].model == 0) return i;
    return block.sections.size();
}

const formats::UberObject* engaged(const std::map<int, std::optional<formats::UberObject>>& data, int uid) {
    const auto it = data.find(uid);
    return it != data.end() && it->second ? &*it->second : nullptr;
}

} // namespace

const physics::ObjectPhysics* UberObjects::uberModelPhysics(const script::Object& object, uint32_t model,
                                                            const UberContext& c) {
    if (!uberObject(object, c)) return nullptr;
    const auto drm = uberDrms_.find(object.name);
    if (drm == uberDrms_.end() || !drm->second) return nullptr;
    auto cached = uberModels_.find({object.name, model});
    if (cached == uberModels_.end()) {
        std::shared_ptr<const physics::ObjectPhysics> loaded;
        try {
            loaded = std::make_shared<const physics::ObjectPhysics>(physics::loadObjectPhysics(*drm->second, int(model)));
        } catch (const vrx::FormatError&) {
        }
        cached = uberModels_.emplace(std::pair{object.name, model}, std::move(loaded)).first;
    }
    return cached->second.get();
}

const physics::ObjectPhysics* UberObjects::uberSectionPhysics(const script::Object& object, int section,
                                                              const UberContext& c) {
    const formats::UberObject* block = uberObject(object, c);
    if (!block || section < 0 || size_t(section) >= block->sections.size()) return nullptr;
    return uberModelPhysics(object, block->sections[size_t(section)].model, c);
}

UberObjects::UberRecords UberObjects::uberRecords(int uid) const {
    const auto s = uberStates_.find(uid);
    return {s == uberStates_.end() ? nullptr : &s->second, engaged(uberData_, uid)};
}

int UberObjects::uberSectionModel(int uid, int section) const { return uberSectionModel(uberRecords(uid), section); }

int UberObjects::uberSectionModel(const UberRecords& u, int section) const {
    if (!u.state || !u.block || section < 0 || size_t(section) >= u.block->sections.size() ||
        size_t(section) >= u.state->sections.size())
        return -1;
    const int override = u.state->sections[size_t(section)].modelOverride;
    return override >= 0 ? override : int(u.block->sections[size_t(section)].model);
}

int UberObjects::uberSectionBody(int uid, int section) const { return uberSectionBody(uberRecords(uid), section); }

int UberObjects::uberSectionBody(const UberRecords& u, int section) const {
    if (!u.block || !u.state || u.state->joints3.empty() || section < 0) return -1;
    const formats::UberObject* block = u.block;
    for (int pass = 0; pass < kMaxBodyPasses; ++pass) {
        for (const auto& [key, body] : u.state->joints3)
            if (key >= 0 && size_t(key) < block->joints.size() && block->joints[size_t(key)].bodyB == section) return key;
        int parent = -1;
        bool found = false;
        for (const formats::UberJoint& j : block->joints)
            if (linksChild(j) && j.bodyB == section) {
                parent = j.bodyA;
                found = true;
            }
        if (!found || parent < 0) return -1;
        section = parent;
    }
    return -1;
}

int UberObjects::uberSectionParent(int uid, int section) const {
    const formats::UberObject* block = engaged(uberData_, uid);
    if (!block || section < 0 || size_t(section) >= block->sections.size()) return -1;
    return int(block->sections[size_t(section)].model);
}

const glm::vec3* UberObjects::uberRootOffset(int uid) const {
    return const_cast<UberObjects*>(this)->editRootOffset(uid);
}

glm::vec3* UberObjects::editRootOffset(int uid) {
    const auto s = uberStates_.find(uid);
    const formats::UberObject* block = engaged(uberData_, uid);
    if (s == uberStates_.end() || s->second.joints3.empty() || !block) return nullptr;
    const size_t root = rootSection(*block);
    if (root == block->sections.size()) return nullptr;
    const auto body = s->second.joints3.find(uberSectionBody(uid, int(root)));
    return body == s->second.joints3.end() ? nullptr : &body->second.offset;
}

int UberObjects::uberRootJoint(int uid, const UberView& view) const {
    const script::Object* object = view.script.findObject(uid);
    const auto s = uberStates_.find(uid);
    const formats::UberObject* block = engaged(uberData_, uid);
    if (!object || object->offset != glm::vec3(0.0f) || s == uberStates_.end() || !block ||
        view.objectJoints.contains(uid) || s->second.joints.empty())
        return -1;
    for (const auto& [key, joint] : s->second.joints) {
        if (key < 0 || size_t(key) >= block->joints.size()) continue;
        const int d = block->joints[size_t(key)].bodyB;
        if (d >= 0 && size_t(d) < block->sections.size() && block->sections[size_t(d)].model == 0) return key;
    }
    return -1;
}

std::optional<glm::mat4> UberObjects::uberSectionTransform(int uid, int section, bool* hidden,
                                                           const UberView& view) const {
    return uberSectionTransform(view.script.findObject(uid), uid, uberRecords(uid), section, hidden, view);
}

std::optional<glm::mat4> UberObjects::uberSectionTransform(const script::Object* object, int uid, const UberRecords& u,
                                                           int section, bool* hidden, const UberView& view) const {
    if (hidden)
        *hidden = u.state && section >= 0 && size_t(section) < u.state->sections.size() &&
                  u.state->sections[size_t(section)].hidden;
    if (!object || !u.state || !u.block) return std::nullopt;
    const UberState& state = *u.state;
    const formats::UberObject* block = u.block;
    if (section >= 0 && size_t(section) < state.sections.size() && state.sections[size_t(section)].detached) {
        const std::optional<glm::mat4> body = view.physics.bodyMatrix(int(~(uint32_t(uid) * 64u + uint32_t(section))));
        return glm::inverse(object->placementMatrix()) * body.value_or(state.sections[size_t(section)].detachMatrix);
    }
    const int k = uberSectionBody(u, section);
    const glm::mat4 j = k < 0 ? glm::mat4(1.0f) : glm::translate(glm::mat4(1.0f), state.joints3.at(k).offset);
    for (const auto& [key, joint] : state.joints)
        if (key >= 0 && size_t(key) < block->joints.size() && block->joints[size_t(key)].bodyB == section) {
            const glm::mat4 p = object->placementMatrix();
            return glm::inverse(p) * j * uberJointMatrix(joint) * p;
        }
    if (k < 0) return std::nullopt;
    const glm::mat4 p = object->placementMatrix();
    return glm::inverse(p) * j * p;
}

void UberObjects::detachUberSection(int uid, int section, const glm::mat4& local, glm::vec3 velocity,
                                    const UberContext& c) {
    UberState& s = uberStates_.at(uid);
    const formats::UberObject& block = *uberData_.at(uid);
    script::Object* object = c.script.findObject(uid);
    if (!object || section < 0 || size_t(section) >= block.sections.size() || size_t(section) >= s.sections.size() ||
        !s.sections[size_t(section)].jointed)
        return;
    for (const auto& [key, joint] : s.joints)
        if (key >= 0 && size_t(key) < block.joints.size() && block.joints[size_t(key)].bodyB == section) return;
    const size_t root = rootSection(block);
    if (size_t(section) == root || !uberSectionPhysics(*object, section, c)) return;

    UberSectionState& r = uberStates_.at(uid).sections[size_t(section)];
    r.detached = true;
    r.detachMatrix = c.script.findObject(uid)->placementMatrix() * local;
    r.detachVelocity = velocity;

    std::vector<std::pair<int, int>> children;
    for (const auto& [key, joint] : uberStates_.at(uid).joints)
        if (key >= 0 && size_t(key) < block.joints.size() && block.joints[size_t(key)].bodyA == section)
            children.emplace_back(key, block.joints[size_t(key)].bodyB);
    for (const auto& [key, child] : children) {
        const std::optional<glm::mat4> x = uberSectionTransform(uid, child, nullptr, c.view());
        UberState& now = uberStates_.at(uid);
        const auto found = now.joints.find(key);
        if (found == now.joints.end()) continue;
        const UberJointState joint = found->second;
        now.joints.erase(found);
        if (child >= 0 && size_t(child) == root) {
            script::Object* o = c.script.findObject(uid);
            if (!o || o->loose) continue;
            o->motion = x.value_or(glm::mat4(1.0f));
            o->loose = true;
            c.host.rebuildBodies();
        } else {
            if (!x || child < 0 || size_t(child) >= now.sections.size()) continue;
            detachUberSection(uid, child, *x, velocity, c);
            if (!uberStates_.at(uid).sections[size_t(child)].detached) continue;
        }
        if (!joint.hinge || child < 0 || size_t(child) >= uberStates_.at(uid).sections.size()) continue;
        UberSectionState& c = uberStates_.at(uid).sections[size_t(child)];
        c.hingeParent = section;
        c.hingePivot = joint.pivot;
        c.hingeAxis = joint.axis;
        c.hingeLower = joint.lower - joint.amount;
        c.hingeUpper = joint.upper - joint.amount;
        c.hingeLimited = joint.limited;
        c.hingeReserved = 0;
    }
}

namespace {

/// Computes `pose` from `in` (of the section's state `owner`): the clip
/// sampled on the skeleton, its bone matrices with the base applied, and
/// their skin matrices.
void computePose(UberPose& pose, const UberPoseInputs& in, const std::shared_ptr<UberAnims>& owner) {
    const std::shared_ptr<const scene::Skeleton>& skeleton = *in.skeleton;
    if (pose.skeleton != skeleton || pose.rest.size() != skeleton->bones.size()) pose.rest = anim::restPositions(*skeleton);
    // The same owners again (the common case) are not re-counted.
    if (pose.anims != owner) pose.anims = owner;
    if (pose.skeleton != skeleton) pose.skeleton = skeleton;
    pose.clip = in.clip;
    pose.time = in.time;
    pose.loop = in.loop;
    pose.base = in.base;
    const size_t clip = size_t(in.clip);
    const std::optional<anim::ChannelTable>* table = clip < in.anims->tables.size() ? &in.anims->tables[clip] : nullptr;
    if (table && *table && in.base == glm::mat4(1.0f)) {
        anim::sampleBoneMatrices(**table, *skeleton, in.loop, double(in.time), pose.rest, pose.bones, pose.skin);
        return;
    }
    if (table && *table) {
        anim::sampleBoneMatrices(**table, *skeleton, in.loop, double(in.time), pose.bones);
    } else {
        // Without its table the clip itself is sampled: the same bits.
        const anim::Pose sampled = in.anims->clips[clip].sample(*skeleton, in.loop, double(in.time));
        pose.bones = anim::boneMatrices(*skeleton, sampled.data(), sampled.size());
    }
    if (in.base != glm::mat4(1.0f))
        for (glm::mat4& b : pose.bones) b = in.base * b;
    anim::skinMatrices(pose.rest.data(), pose.rest.size(), pose.bones.data(), pose.bones.size(), pose.skin);
}

} // namespace

std::optional<UberPoseInputs> UberObjects::uberPoseInputs(int uid, int section) const {
    return uberPoseInputs(uberRecords(uid), section);
}

std::optional<UberPoseInputs> UberObjects::uberPoseInputs(const UberRecords& u, int section) const {
    if (!u.state || !u.state->anims || section < 0 || size_t(section) >= u.state->sections.size()) return std::nullopt;
    const formats::UberObject* block = u.block;
    if (!block || size_t(section) >= block->sections.size()) return std::nullopt;
    const UberAnims& anims = *u.state->anims;
    const UberSectionState& r = u.state->sections[size_t(section)];
    const int model = r.modelOverride >= 0 ? r.modelOverride : int(block->sections[size_t(section)].model);
    const auto skeleton = anims.skeletons.find(model);
    if (skeleton == anims.skeletons.end() || !skeleton->second || r.clip < 0 || size_t(r.clip) >= anims.clips.size())
        return std::nullopt;
    const bool rooted = size_t(r.clip) < anims.rootMotion.size() && anims.rootMotion[size_t(r.clip)];
    return UberPoseInputs{&anims, &skeleton->second, r.clip, r.clipTime, r.clipLoop && !rooted, r.baseMatrix};
}

const UberPose* UberObjects::keptUberPose(int uid, int section) const {
    return keptUberPose(uid, uberRecords(uid), section);
}

const UberPose* UberObjects::keptUberPose(int uid, const UberRecords& u, int section) const {
    const std::optional<UberPoseInputs> in = uberPoseInputs(u, section);
    if (!in) return nullptr;
    // One slot a section, made at once: a pose handed out stays where it is
    // while the others are computed.
    std::vector<UberPose>& poses = uberPoses_[uid];
    if (poses.size() < u.state->sections.size()) poses.resize(u.state->sections.size());
    UberPose& pose = poses[size_t(section)];
    if (!pose.from(*in)) computePose(pose, *in, u.state->anims);
    return &pose;
}

std::pair<std::shared_ptr<const scene::Skeleton>, std::vector<glm::mat4>> UberObjects::uberSectionBoneSet(int uid,
                                                                                                        int section) const {
    const UberPose* pose = keptUberPose(uid, section);
    if (!pose) return {};
    return {pose->skeleton, pose->bones};
}

std::optional<std::vector<glm::mat4>> UberObjects::uberSectionPose(int uid, int section) const {
    const UberPose* pose = keptUberPose(uid, section);
    if (!pose) return std::nullopt;
    return pose->skin;
}

const std::vector<glm::mat4>* UberObjects::keptUberSectionPose(int uid, int section) const {
    const UberPose* pose = keptUberPose(uid, section);
    return pose ? &pose->skin : nullptr;
}

} // namespace qz::game
