// Fuzzes the effect runtime on object effects read from fuzzed bytes: the
// first six input bytes choose the event, effect and ObjectBase sections
// (as fx_parse_object does), the next two seed the commands, the rest is
// the section file. The object's automatic
// effects start, every command type runs on every definition index the
// effects hold (and one past), 200 ticks run with owner poses, and each
// tick's sprites and screen filter are built. Nothing may crash, and the
// particle count never passes the cap.
#include "Check.h"
#include "fx/ParseObjectFx.h"
#include "fx/Runtime.h"
#include "fx/frame/FilterAccumulator.h"
#include "render/RenderCommon.h"
#include "render/ScreenFilter.h"
#include "render/camera/Camera.h"
#include "vrx/FormatError.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using namespace qz;
using fuzz::check;

/// Section index -1 .. count - 1 from two input bytes.
int pick(const uint8_t* p, size_t count) { return int((p[0] | p[1] << 8) % (count + 1)) - 1; }

physics::ObjectPhysics model(const vrx::Drm& drm, int) {
    physics::ObjectPhysics m;
    m.segments.resize(drm.sections.size() % 4, glm::translate(glm::mat4(1.0f), glm::vec3(3.0f, 0.0f, 1.0f)));
    return m;
}

size_t definitionCount(const fx::ObjectFx& fx) {
    return std::max({fx.particles_.size(), fx.glows_.size(), fx.lights_.size(), fx.filters_.size(),
                     fx.trails_.size(), fx.bolts_.size(), fx.fades_.size(), size_t(16)});
}

void runCommands(fx::Runtime& rt, const std::shared_ptr<const fx::ObjectFx>& fx, uint8_t seed) {
    const glm::mat4 at = glm::translate(glm::mat4(1.0f), glm::vec3(100.0f, 0.0f, 0.0f));
    const std::vector<glm::mat4> bones(size_t(seed % 3), glm::mat4(1.0f));
    const size_t n = std::min<size_t>(definitionCount(*fx) + 1, 64);
    for (int16_t type = 0; type <= 48; ++type)
        for (size_t index = 0; index < n; ++index) {
            fx::Command c;
            c.type = type;
            c.index = uint16_t(index);
            c.segment = uint16_t((seed + index) % 7 == 0 ? 255 : (seed + index) % 5);
            c.count = uint16_t(type == 33 ? 0 : (seed >> 2) % 4);
            rt.runCommand(fx, c, at, int((index + seed) % 4) - 1, (seed & 1) != 0, bones);
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    if (size < 8) return 0;
    std::shared_ptr<const fx::ObjectFx> fx;
    try {
        const vrx::Drm drm = vrx::parseDrm(std::vector<uint8_t>(input + 8, input + size));
        const size_t count = drm.sections.size();
        std::vector<std::string> warnings;
        fx = std::make_shared<const fx::ObjectFx>(fx::parseObjectFx(
            drm, pick(input, count), pick(input + 2, count), pick(input + 4, count), &warnings, model));
    } catch (const vrx::FormatError&) {
        return 0;
    }
    const uint8_t* data = input + 6;
    fx::Runtime rt;
    rt.setCommandHook([](const fx::Command&, int, glm::vec3) {});
    rt.setEventHook([](const fx::ObjectFx&, const fx::Event&, glm::vec3, unsigned char) {});
    rt.setSlotSoundHook([](const fx::ObjectFx&, unsigned char, unsigned char, int, glm::vec3, unsigned char) {});
    rt.setUnderwater((data[0] & 0x80) != 0);
    rt.startObject(fx, glm::mat4(1.0f), 1, true);
    runCommands(rt, fx, data[1]);
    for (const auto& [name, events] : fx->animEvents_) rt.startSequence(fx, events, glm::mat4(1.0f), data[0] & 7, glm::vec3(5.0f), true);

    render::Camera camera;
    camera.position = glm::vec3(-200.0f, 0.0f, 50.0f);
    camera.fovDeg = 60.0f;
    camera.zNear = 1.0f;
    camera.zFar = 10000.0f;
    const glm::mat4 viewProjection = camera.projection(1.0f) * camera.view();
    std::vector<render::ParticleVertex> vertices;
    std::vector<render::ParticleBatch> batches;
    render::ScreenFilter filter;
    for (int tick = 0; tick < 200; ++tick) {
        if (tick % 3 != 0) rt.setOwnerPose(1, glm::translate(glm::mat4(1.0f), glm::vec3(float(tick), 0.0f, 0.0f)));
        if (tick == 120) rt.removeOwner(1);
        rt.tick(camera.position);
        check(rt.particles().size() <= fx::Runtime::kMaxParticles);
        if (tick % 20 == 0) {
            rt.buildSprites(camera, vertices, batches);
            check(vertices.size() % 6 == 0);
            size_t covered = 0;
            for (const render::ParticleBatch& b : batches) covered += b.vertexCount;
            check(covered == vertices.size());
            fx::FilterAccumulator acc;
            rt.composeScreenFilter(camera.position, glm::vec3(0.0f), filter, &viewProjection,
                                   [tick](glm::vec3) { return tick % 40 == 0; }, {}, &acc);
        }
    }
    return 0;
}
