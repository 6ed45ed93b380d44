#include "app/game/ObjectReport.h"

#include "game/world/World.h"
#include "script/Object.h"

#include <glm/geometric.hpp>

#include <cstdio>

namespace qz::app {
namespace {

constexpr int kReportedJoints = 32;
constexpr float kBodyThreshold = 0.05f; ///< world units a body must have moved to be reported

/// The receiver an object sits in; 0 when it is not inserted.
int32_t receiverOf(const game::World& world, int32_t uid) {
    auto it = world.portables().insertions().find(uid);
    return it == world.portables().insertions().end() ? 0 : it->second.receiverUid;
}

std::string printed(const char* format, double a, double b, double c) {
    char text[128];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

/// " uber" with the sections' last set states and the joints' values.
std::string uberPart(const game::World& world, int32_t uid) {
    std::string text = " uber";
    if (auto states = world.uber().setStates().find(uid); states != world.uber().setStates().end()) {
        for (size_t i = 0; i < states->second.size(); ++i) {
            text += i == 0 ? " " : ",";
            text += states->second[i] < 0 ? "-" : std::to_string(states->second[i]);
        }
    }
    if (auto uber = world.uber().states().find(uid); uber != world.uber().states().end()) {
        for (const auto& [joint, state] : uber->second.joints) {
            if (joint < 0 || joint >= kReportedJoints) continue;
            char part[64];
            std::snprintf(part, sizeof part, " j%d %.3f", joint, double(state.amount));
            text += part;
        }
    }
    return text;
}

} // namespace

std::string portablesReport(const game::World& world) {
    std::string inserted;
    for (const script::Object& o : world.script().objects())
        if (const int32_t receiver = receiverOf(world, o.uid); receiver != 0)
            inserted += " " + std::to_string(o.uid) + ">" + std::to_string(receiver);
    if (inserted.empty()) inserted = " none";
    return "qz-game: portables held " + std::to_string(world.portables().held()) + " inserted" + inserted + "\n";
}

std::string objectReport(const game::World& world, int32_t uid) {
    const script::Object* o = world.script().findObject(uid);
    if (!o) return "qz-game: object " + std::to_string(uid) + " absent\n";
    std::string line = "qz-game: object " + std::to_string(uid) + " " + o->name;
    const glm::vec3 at = world.uber().uberObjectPosition(uid, world.uberView()).value_or(o->position);
    line += printed(" pos %.1f %.1f %.1f", at.x, at.y, at.z);
    if (o->graph && o->graph->set) line += " graph " + std::to_string(o->graph->state);
    if (o->joint) {
        char part[64];
        std::snprintf(part, sizeof part, " joint %.1f", double(o->joint->value));
        line += part;
    }
    if (world.uber().block(uid)) line += uberPart(world, uid);
    if (const int32_t receiver = receiverOf(world, uid); receiver != 0) line += " in " + std::to_string(receiver);
    const glm::vec3 body(o->motion[3]);
    if (glm::length(body) > kBodyThreshold) line += printed(" body %.1f %.1f %.1f", body.x, body.y, body.z);
    return line + "\n";
}

} // namespace qz::app
