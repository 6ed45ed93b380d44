// A .mul file played as a cinematic with the game's empty world, a renderer
// that draws nothing and a mixer without a device, for at most four frames:
// the set-up and the loop may only raise FormatError, and the music and
// sound-effect buses are given back on every way out.
#include "ScratchDirectory.h"

#include "app/cine/CinematicPlayer.h"
#include "audio/Mixer.h"
#include "collision/CollisionMesh.h"
#include "game/world/World.h"
#include "render/Renderer.h"
#include "vrx/BigfileSet.h"
#include "vrx/FormatError.h"

#include <cstddef>
#include <cstdint>

namespace {

class QuietRenderer : public qz::render::Renderer {
public:
    uint64_t windowFlags() const override { return 0; }
    bool prepare(std::string&) override { return true; }
    bool init(SDL_Window*, std::string&) override { return true; }
    std::vector<std::string> uploadScene(const qz::scene::SceneData&) override { return {}; }
    void retainSource(uint64_t, std::shared_ptr<const void>) override {}
    void releaseSource(uint64_t) override {}
    size_t residentCount() const override { return 0; }
    bool updateVertices(size_t, const qz::scene::Vertex*, size_t) override { return true; }
    void invalidateSwapchain() override {}
    void drawFrame(const qz::render::Camera&, qz::render::Viewport, const qz::render::FrameOptions&) override {}
    qz::render::Image screenshot(qz::render::Viewport) override { return {}; }
    void present() override {}
    bool setVsync(bool) override { return true; }
    const std::string& describe() const override {
        static const std::string line = "quiet";
        return line;
    }
    void shutdown() override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const qz::testkit::TempDir& dir = qz::fuzz::scratchDirectory();
    qz::testkit::writeArchive(dir / "bigfile.000", {{"pc-w\\cinstream\\fuzz.mul", std::vector<uint8_t>(data, data + size)}});
    const qz::vrx::BigfileSet archives(dir.path(), 1u);
    qz::game::World world(qz::collision::CollisionMesh{}, nullptr, qz::game::Spawn{}, qz::game::PlayerTuning{});
    QuietRenderer renderer;
    qz::audio::Mixer mixer;
    qz::app::CinematicView view;
    view.archives = &archives;
    view.world = &world;
    view.renderer = &renderer;
    view.mixer = &mixer;
    view.viewport = {64, 48};
    view.renderHz = 30.0;
    view.frameLimit = 4;
    view.musicVolume = 0.25f;
    view.sfxVolume = 0.75f;
    try {
        const qz::app::CinematicResult result = qz::app::playCinematic("fuzz", view);
        if (result.frames < 1 || result.frames > 4) __builtin_trap();
    } catch (const qz::vrx::FormatError&) {
    }
    std::lock_guard<std::mutex> lock(mixer.mutex);
    const bool untouched = mixer.busGain[0] == 1.0f && mixer.busGain[2] == 1.0f;
    const bool restored = mixer.busGain[0] == 0.75f && mixer.busGain[2] == 0.25f;
    if (!untouched && !restored) __builtin_trap();
    return 0;
}
