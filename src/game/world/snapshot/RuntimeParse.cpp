// Reading the "runtime" part of a save or snapshot into plain records.

#include "game/anim/AnimLibrary.h"
#include "game/camera/JsonValues.h"
#include "game/world/World.h"
#include "game/world/snapshot/RuntimeState.h"

namespace qz::game {
namespace {

using nlohmann::json;

/// The elements of an array; the library's type error for another value.
const json::array_t& arrayOf(const json& value) { return value.get_ref<const json::array_t&>(); }

const anim::Clip* clipOf(const AnimLibrary* library, const json& name) {
    if (name.is_null()) return nullptr;
    const auto& text = name.get_ref<const json::string_t&>();
    return library ? library->findClip(text) : nullptr;
}

anim::BlendQueue::Entry layerOf(const AnimLibrary* library, const json& v) {
    anim::BlendQueue::Entry l;
    l.clip = clipOf(library, v.at(0));
    l.time = jsonDouble(v.at(1));
    l.speed = jsonFloat(v.at(2));
    l.fadeIn = jsonFloat(v.at(3));
    l.elapsed = jsonFloat(v.at(4));
    l.loop = jsonBool(v.at(5));
    l.additive = jsonBool(v.at(6));
    l.next = clipOf(library, v.at(7));
    l.nextWeight = jsonFloat(v.at(8));
    l.mirror = v.size() >= 10 && jsonBool(v.at(9));
    return l;
}

} // namespace

WaterAndHingeState parseWaterAndHingeState(const json& runtime) {
    WaterAndHingeState s;
    s.hinges = ObjectJoints::parseHingeLimits(runtime);
    s.water = Water::parseLevels(runtime);
    s.hinges.limitsOff = ObjectJoints::parseLimitsOff(runtime);
    return s;
}

RuntimeState parseRuntime(const World& world, const json& runtime) {
    RuntimeState s;
    s.camera =
        world.cameras().readSaved(runtime.at("camera"), SplineView{world.units().loaded(),
                                                                   world.player().current.position, {}},
                                  [&world](const std::string& ref, int index) { return world.findMarkup(ref, index); });
    for (const json& v : arrayOf(runtime.at("hair"))) s.pose.hair.push_back(jsonVec3(v));
    s.playerUnit = runtime.at("playerUnit").get<std::string>();
    s.air = jsonFloat(runtime.at("air"));
    s.submerged = jsonBool(runtime.at("submerged"));
    s.waterAndHinges = parseWaterAndHingeState(runtime);
    for (const json& v : arrayOf(runtime.at("anim"))) s.pose.layers.push_back(layerOf(world.anims(), v));
    s.pose.aimTime = jsonDouble(runtime.at("aimTime"));
    const json::array_t& bones = arrayOf(runtime.at("bones"));
    s.pose.bones.reserve(bones.size());
    for (const json& v : bones) s.pose.bones.push_back(jsonFloat(v));
    return s;
}

} // namespace qz::game
