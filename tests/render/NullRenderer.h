#pragma once

#include "render/Renderer.h"

#include <memory>
#include <string>
#include <vector>

namespace qz::render::fakes {

/// A back end that does nothing: every operation the interface leaves to
/// the back ends succeeds without effect. Tests derive from it and override
/// what they observe.
class NullRenderer : public Renderer {
public:
    uint64_t windowFlags() const override { return kWindowOpenGl; }
    bool prepare(std::string&) override { return true; }
    bool init(SDL_Window*, std::string&) override { return true; }
    std::vector<std::string> uploadScene(const scene::SceneData&) override { return {}; }
    void retainSource(uint64_t, std::shared_ptr<const void>) override {}
    void releaseSource(uint64_t) override {}
    size_t residentCount() const override { return 0; }
    bool updateVertices(size_t, const scene::Vertex*, size_t) override { return false; }
    void invalidateSwapchain() override {}
    void drawFrame(const Camera&, Viewport, const FrameOptions&) override {}
    Image screenshot(Viewport) override { return {}; }
    void present() override {}
    bool setVsync(bool) override { return true; }
    const std::string& describe() const override {
        static const std::string line = "null";
        return line;
    }
    void shutdown() override {}
};

} // namespace qz::render::fakes
