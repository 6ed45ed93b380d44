// The sample course's traversal corner: a block with ledges to hang from,
// a balance beam to a second block and a low wall to vault.
#include "support/sample/SampleTraversal.h"

#include "support/sample/SampleCourse.h"

#include <functional>

namespace qz::testkit {
namespace {

constexpr float kFrame = 1.0f / 30.0f;

/// A clip of 30 frames whose root channels hold f(t) at t = (i + 1) / 30;
/// `channels` lists (channel, f).
AnimSection rootClip(std::vector<std::pair<int, std::function<float(float)>>> channels) {
    AnimSection a;
    a.frameCount = 30;
    a.bones.resize(1);
    for (const auto& [channel, f] : channels) {
        std::vector<float> values;
        for (uint16_t i = 0; i < 30; ++i) values.push_back(f(float(i + 1) * kFrame));
        a.bones[0].channels[size_t(channel)] = AnimChannel::raw(std::move(values));
    }
    return a;
}

/// The low vault: 450 forward (local -y), up 330 at the middle and 250 up
/// at the end.
AnimSection lowOver() {
    return rootClip({{7, [](float t) { return -450.0f * t; }},
                     {8, [](float t) { return t <= 0.5f ? 660.0f * t : 330.0f - 160.0f * (t - 0.5f); }}});
}

MarkupItemRecord item(uint8_t kind, uint16_t id, std::vector<glm::vec3> points) {
    MarkupItemRecord r;
    r.kind = kind;
    r.id = id;
    r.points = std::move(points);
    return r;
}

} // namespace

std::vector<std::pair<std::string, AnimSection>> traversalClips() {
    return {
        {"ledgeb_climbup_fast",
         rootClip({{7, [](float t) { return -250.0f * t; }}, {8, [](float t) { return 495.0f * t; }}})},
        {"ledgeb_right", rootClip({{6, [](float t) { return -sample::kShimmySpeed * t; }}})},
        {"bbeam_walk", rootClip({{7, [](float t) { return -sample::kBeamWalkSpeed * t; }}})},
        {"hurdle_low_over", lowOver()},
        {"hurdle_low_over_100", lowOver()},
    };
}

void addTraversalCourse(CollisionMeshRecord& mesh) {
    using namespace sample;
    addBox(mesh, {kBlockX0, kBlockY0, 0.0f}, {kBlockX1, kBlockY1, kBlockZ});
    addBox(mesh, {kFarBlockX0, kBlockY0, 0.0f}, {kFarBlockX1, -1600.0f, kBlockZ});
    addBox(mesh, {kHurdleX0, kHurdleY0, 0.0f}, {kHurdleX1, kHurdleY1, kHurdleZ});
}

std::vector<MarkupItemRecord> traversalItems() {
    using namespace sample;
    return {
        item(1, kBlockLedgeId, {{kBlockX0, -1600.0f, kBlockZ}, {kBlockX0, kBlockY0, kBlockZ}, {200.0f, kBlockY0, kBlockZ}}),
        item(1, kSideLedgeId, {{kBlockX0, kBlockY1, kBlockZ}, {kBlockX0, -1000.0f, kBlockZ}}),
        item(14, kBeamId, {{kBeamX0, kBeamY, kBlockZ}, {kBeamX1, kBeamY, kBlockZ}}),
        item(1, kHurdleLedgeId, {{kHurdleX0, kHurdleY1, kHurdleZ}, {kHurdleX0, kHurdleY0, kHurdleZ}}),
    };
}

} // namespace qz::testkit
