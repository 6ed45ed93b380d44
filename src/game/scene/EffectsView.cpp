#include "game/scene/EffectsView.h"

#include <algorithm>

namespace qz::app {

namespace {

constexpr uint64_t kFnvPrime = 1099511628211ull;
const glm::vec3 kParked(1e9f, 1e9f, 1e9f);

} // namespace

scene::Light EffectsView::defaultLight() {
    scene::Light light;
    light.position = kParked;
    light.radius = 1.0f;
    light.groups = 0xFFFFFFFFu;
    light.cookieParams = {1.0f, 0.0f, 0.0f, 0.0f};
    light.enabled = 1;
    light.ramp.resize(256);
    for (size_t i = 0; i < 256; ++i) light.ramp[i] = uint8_t(255 - i);
    return light;
}

void EffectsView::refill() {
    runtime_.collectLights(scratch);
}

uint64_t EffectsView::refreshHash() {
    refill();
    uint64_t h = 0;
    for (const fx::FxLight& light : scratch) {
        if (!sceneBound(light)) continue;
        h = (h * kFnvPrime) ^ uint64_t(reinterpret_cast<uintptr_t>(light.templateLight)) ^
            (uint64_t(int64_t(light.owner)) << 20);
    }
    return h;
}

std::vector<scene::Light> EffectsView::sceneLights() {
    refill();
    std::vector<scene::Light> lights;
    for (const fx::FxLight& record : scratch) {
        if (!sceneBound(record)) continue;
        scene::Light light = defaultLight();
        if (const scene::Light* t = record.templateLight) {
            light.kind = t->kind;
            light.params = t->params;
            light.rampScale = t->rampScale;
            light.curve = t->curve;
            if (t->ramp.size() == 256) light.ramp = t->ramp;
        }
        light.position = record.position;
        light.axisZ = record.direction;
        light.colour = record.colour;
        light.radius = std::max(1.0f, record.radius);
        lights.push_back(std::move(light));
    }
    return lights;
}

void EffectsView::updateSceneLights(const std::vector<scene::Light>& base, std::vector<scene::Light>& frameLights) {
    frameLights.resize(base.size() + kSpareLights, defaultLight());
    for (size_t i = 0; i < base.size(); ++i) frameLights[i] = base[i];

    refill();
    if (flash.enabled && flash.radius > 0.0f) {
        fx::FxLight record;
        record.position = flash.position;
        record.direction = glm::vec3(0.0f, 0.0f, -1.0f);
        record.colour = flash.colour * flash.intensity;
        record.radius = flash.radius;
        record.owner = -1;
        scratch.insert(scratch.begin(), record);
    }

    size_t slot = base.size();
    for (const fx::FxLight& record : scratch) {
        if (slot >= frameLights.size()) break;
        if (sceneBound(record)) continue;
        scene::Light& light = frameLights[slot++];
        light.position = record.position;
        light.colour = record.colour;
        light.radius = std::max(1.0f, record.radius);
        if (record.templateLight) {
            light.rampScale = record.templateLight->rampScale;
            light.curve = record.templateLight->curve;
        } else {
            light.rampScale = 0.0f;
        }
    }
    for (; slot < frameLights.size(); ++slot) {
        frameLights[slot].position = kParked;
        frameLights[slot].colour = glm::vec3(0.0f);
    }
}

} // namespace qz::app
