#pragma once

// A back end for the viewer's tests that draws nothing and records what the
// viewer hands it.

#include "NullRenderer.h"
#include "scene/model/SceneData.h"

#include <map>
#include <string>
#include <vector>

namespace qz::viewer::test {

/// One drawFrame call, with copies of what its spans pointed at.
struct DrawnFrame {
    render::Camera camera;
    render::Viewport viewport;
    render::FrameOptions options;        ///< its spans are cleared
    std::vector<std::string> overlay;
    std::vector<render::LineSegment> lines;
};

/// One updateVertices call.
struct VertexUpdate {
    size_t mesh = 0;
    std::vector<scene::Vertex> vertices;
};

/// What a RecordingRenderer is told to do and what it saw; kept by the test,
/// since the viewer destroys its renderer.
struct Recording {
    // What the test sets.
    uint64_t flags = 0;             ///< windowFlags
    std::string prepareError;       ///< non-empty: prepare fails with it
    std::string initError;          ///< non-empty: init fails with it
    bool vsyncWorks = true;         ///< setVsync's answer
    bool acceptUpdates = true;      ///< false: every updateVertices is refused
    std::vector<std::string> uploadWarnings;

    // What the viewer did.
    std::vector<size_t> vertexCounts; ///< per mesh of the last upload
    int uploads = 0;
    std::vector<VertexUpdate> updates;
    std::vector<DrawnFrame> frames;
    int presents = 0;
    std::vector<bool> vsyncCalls;
    int shutdowns = 0;
    int destroyed = 0;
};

/// Records into a Recording and accepts vertex updates as a real back end
/// does: for a mesh index of the uploaded scene with its vertex count.
class RecordingRenderer : public render::fakes::NullRenderer {
public:
    explicit RecordingRenderer(Recording& r) : r_(r) {}
    ~RecordingRenderer() override { ++r_.destroyed; }

    uint64_t windowFlags() const override { return r_.flags; }
    bool prepare(std::string& error) override {
        error = r_.prepareError;
        return r_.prepareError.empty();
    }
    bool init(SDL_Window*, std::string& error) override {
        error = r_.initError;
        return r_.initError.empty();
    }
    std::vector<std::string> uploadScene(const scene::SceneData& scene) override {
        r_.vertexCounts.clear();
        for (const scene::Mesh& m : scene.meshes) r_.vertexCounts.push_back(m.vertices.size());
        ++r_.uploads;
        return r_.uploadWarnings;
    }
    bool updateVertices(size_t meshIndex, const scene::Vertex* vertices, size_t count) override {
        r_.updates.push_back({meshIndex, {vertices, vertices + count}});
        return r_.acceptUpdates && meshIndex < r_.vertexCounts.size() && r_.vertexCounts[meshIndex] == count;
    }
    void drawFrame(const render::Camera& camera, render::Viewport viewport,
                   const render::FrameOptions& options) override {
        DrawnFrame f{camera, viewport, options, {options.overlayLines.begin(), options.overlayLines.end()},
                     {options.lineSegments.begin(), options.lineSegments.end()}};
        f.options.overlayLines = {};
        f.options.lineSegments = {};
        r_.frames.push_back(std::move(f));
    }
    /// A viewport-sized image of a fixed byte pattern (byte i is 7 i mod 256).
    render::Image screenshot(render::Viewport viewport) override {
        render::Image image{viewport.width, viewport.height, {}};
        for (int32_t i = 0; i < viewport.width * viewport.height * 3; ++i) image.rgb.push_back(uint8_t(i * 7));
        return image;
    }
    void present() override { ++r_.presents; }
    bool setVsync(bool on) override {
        r_.vsyncCalls.push_back(on);
        return r_.vsyncWorks;
    }
    const std::string& describe() const override {
        static const std::string line = "recording renderer";
        return line;
    }
    void shutdown() override { ++r_.shutdowns; }

private:
    Recording& r_;
};

} // namespace qz::viewer::test
