#pragma once
// A DrawnPlaces fixture whose renderer hands every upload and vertex update
// on to the real back ends: the Vulkan renderer (on lavapipe, the Vulkan
// test kit's window) and the OpenGL renderer (on llvmpipe, a hidden window
// of the same display). Skips when either cannot be had on this machine.

#include "DrawnPlaces.h"

#include "render/vk/GlOnDisplay.h"
#include "render/vk/VkRendererTestKit.h"

#include <memory>
#include <span>

namespace qz::app::drawn {

using render::vk::test::kTestViewport;

/// One frame of the uploaded scene drawn by `r` with `options`, read back.
inline render::Image shot(render::Renderer& r, const render::Camera& camera, const render::FrameOptions& options) {
    r.drawFrame(camera, kTestViewport, options);
    render::Image image = r.screenshot(kTestViewport);
    r.present();
    return image;
}

/// Every mesh of `count` faded out but those of `kept`.
inline std::vector<render::MeshFade> fadedBut(size_t count, std::span<const size_t> kept) {
    std::vector<render::MeshFade> out;
    for (size_t m = 0; m < count; ++m)
        if (std::find(kept.begin(), kept.end(), m) == kept.end()) out.push_back({uint32_t(m), 0.0f});
    return out;
}

template <class Base>
class OnBackEnds : public Base {
protected:
    void SetUp() override {
        vulkan_ = render::vk::test::makeTestRenderer();
        if (vulkan_.skip) GTEST_SKIP() << vulkan_.message;
        ASSERT_NE(vulkan_.renderer, nullptr) << vulkan_.message;
        gl_ = std::make_unique<render::vk::test::GlOnDisplay>();
        if (gl_->renderer() == nullptr && render::vk::test::glDriverMissing(gl_->why()))
            GTEST_SKIP() << "no OpenGL 4.6 renderer: " << gl_->why();
        ASSERT_NE(gl_->renderer(), nullptr) << gl_->why();
        this->renderer.backEnds = {vulkan_.renderer.get(), gl_->renderer()};
    }
    void TearDown() override {
        if (this->renderer.backEnds.empty()) return; // skipped
        EXPECT_TRUE(this->renderer.backEndRefusals.empty()) << this->renderer.backEndRefusals.front();
    }

    render::Renderer& vulkan() { return *vulkan_.renderer; }
    render::Renderer& opengl() { return *gl_->renderer(); }
    /// The name of back end `b` of renderer.backEnds.
    static const char* name(size_t b) { return b == 0 ? "Vulkan" : "OpenGL"; }

private:
    render::vk::test::TestRenderer vulkan_;
    std::unique_ptr<render::vk::test::GlOnDisplay> gl_;
};

} // namespace qz::app::drawn
