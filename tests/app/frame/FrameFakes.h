#pragma once

// A renderer that counts what the frame asks of it, on top of the scene
// tests' recording renderer.

#include "game/scene/SceneFixtures.h"
#include "render/ScreenFilter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qz::app::fixtures {

class FrameRenderer : public RecordingRenderer {
public:
    int uploads = 0;
    int draws = 0;
    int presents = 0;
    std::vector<std::string> uploadWarnings;
    render::Camera camera;
    render::Viewport viewport;
    size_t lineCount = 0;
    std::vector<render::LineSegment> lines; ///< the last frame's debug lines
    size_t lightCount = 0;
    std::vector<scene::Light> lights;
    uint8_t weather = 0;
    float weatherAmount = 0.0f;
    float screenFade = 0.0f;
    std::vector<render::CellRect> cellRects;
    std::optional<render::ShadeParams> shade;
    std::optional<render::ScreenFilter> screenFilter; ///< the last frame's, when it had one
    std::vector<render::ParticleBatch> particleBatches; ///< the last frame's effect sprite batches

    std::vector<uint32_t> substituteTextures; ///< per mesh of the last upload

    std::vector<std::string> uploadScene(const scene::SceneData& scene) override {
        ++uploads;
        substituteTextures.clear();
        for (const scene::Mesh& mesh : scene.meshes) substituteTextures.push_back(mesh.substituteTexture);
        return uploadWarnings;
    }
    void drawFrame(const render::Camera& c, render::Viewport v, const render::FrameOptions& options) override {
        ++draws;
        camera = c;
        viewport = v;
        lineCount = options.lineSegments.size();
        lines.assign(options.lineSegments.begin(), options.lineSegments.end());
        lightCount = options.lights.size();
        lights.assign(options.lights.begin(), options.lights.end());
        weather = options.weather;
        weatherAmount = options.weatherAmount;
        screenFade = options.screenFade;
        cellRects.assign(options.cellRects.begin(), options.cellRects.end());
        shade.reset();
        if (options.shade) shade = *options.shade;
        screenFilter.reset();
        if (options.screenFilter) screenFilter = *options.screenFilter;
        particleBatches.assign(options.particleBatches.begin(), options.particleBatches.end());
    }
    void present() override { ++presents; }
};

/// Collects diagnostic lines.
struct Lines {
    std::vector<std::string> lines;
    std::function<void(const std::string&)> sink() {
        return [this](const std::string& line) { lines.push_back(line); };
    }
    size_t count(const std::string& prefix) const {
        size_t n = 0;
        for (const std::string& line : lines) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
};

} // namespace qz::app::fixtures
