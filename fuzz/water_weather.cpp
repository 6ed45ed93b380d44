// Fuzzes the water code on water volume records of 0 to 300 bytes read
// from the input (NaN and infinities included): wave heights and currents
// at points taken from the input, the World's water members and damage
// step on a world holding the volume, and ripple-field ticks with the
// player at input points, the light rays of an environment from the input
// set up, animated and drawn. Nothing may crash, and every wave height and
// current of a finite record at a finite point is finite.
#include "Check.h"
#include "game/anim/AnimLibrary.h"
#include "game/scene/Precipitation.h"
#include "game/scene/WaterRays.h"
#include "game/world/World.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using namespace qz;
using fuzz::check;

struct Input {
    const uint8_t* p;
    size_t n;
    float f() {
        uint32_t v = 0;
        const size_t k = std::min<size_t>(4, n);
        std::memcpy(&v, p, k);
        p += k;
        n -= k;
        return std::bit_cast<float>(v);
    }
    int i() { return int(std::bit_cast<uint32_t>(f()) % 2048) - 1024; }
};

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    Input in{data + 1, size - 1};
    const size_t bytes = std::min<size_t>(300, size_t(data[0]) * 2) / 12 * 12;
    formats::MarkupItem volume;
    volume.kind = 10;
    volume.id = 5;
    volume.points.resize(bytes / 12);
    bool recordFinite = true;
    for (glm::vec3& p : volume.points) {
        p = {in.f(), in.f(), in.f()};
        recordFinite = recordFinite && finite(p) && std::fabs(p.x) < 1e6f && std::fabs(p.y) < 1e6f &&
                       std::fabs(p.z) < 1e6f;
    }
    for (int k = 0; k < 4; ++k) {
        const glm::vec3 at(in.f(), in.f(), in.f());
        const double time = double(in.f());
        const float h = game::WaterVolume::waveHeight(volume, glm::vec2(at), time);
        const glm::vec3 c = game::WaterVolume::currentAt(volume, glm::vec2(at), at.z);
        if (recordFinite && finite(at) && std::fabs(at.x) < 1e6f && std::fabs(at.y) < 1e6f && std::isfinite(time)) {
            check(std::isfinite(h));
            check(finite(c));
        }
    }

    game::AnimLibrary library;
    game::World w(collision::CollisionMesh{}, &library, game::Spawn{}, game::PlayerTuning{});
    game::LoadedUnit unit;
    unit.name = "fuzz";
    unit.collision.markups = {volume};
    unit.placements = {{.uid = 1, .introId = 2, .position = {in.f(), in.f(), in.f()}}};
    w.units().loadedForTest() = {unit};
    w.rebuildCollision();
    w.combat().health().health = 100.0f;
    for (int k = 0; k < 6 && in.n > 0; ++k) {
        std::vector<int> args = {in.i(), in.i(), in.i()};
        args.resize(size_t(in.i() & 3));
        const unsigned member = unsigned(in.i() & 7);
        unsigned out = 0;
        const char* cls = (k % 3 == 0) ? "modifiable" : (k % 3 == 1) ? "watervolumebase" : "vessrabase";
        w.water().waterMember(5, cls, member, args, out, w.waterUnits(), w.waterPlayer());
        w.player().current.position = {in.f(), in.f(), in.f()};
        w.water().tickWaterDamage(1.0f / 60.0f, w.waterUnits(), w.waterPlayer(), w.enemies(), w.waterPlayerDamage());
        w.water().tickWater(w.waterTickView(), 1.0f / 60.0f);
        w.setTicks(w.ticks() + 1);
        w.previousPlayerForTest() = w.player().current;
    }
    check(w.water().sim().droplets_.size() <= 256);

    app::PrecipitationState rain;
    fx::WeatherParams params;
    for (float& t : params.bandThresholds) t = in.f();
    params.minWidth = in.f(), params.width = in.f(), params.streak = in.f(), params.nearLimit = in.f();
    params.fadeDistance = in.f();
    params.baseColour = std::bit_cast<uint32_t>(in.f()), params.depthColour = std::bit_cast<uint32_t>(in.f());
    params.bandTextures[0] = 1, params.bandTextures[1] = 2, params.bandTextures[2] = 3;
    rain.intensity = in.i() * 4;
    rain.cameraDelta = {in.f(), in.f(), in.f()};
    for (app::PrecipitationState::Drop& d : rain.drops) {
        if (in.n == 0) break;
        d.x = in.i(), d.y = in.i(), d.z = in.i();
        d.vx = int16_t(in.i()), d.vy = int16_t(in.i()), d.vz = int16_t(in.i());
        d.life = int16_t(in.i() & 31);
        d.variant = uint8_t(in.i());
        rain.liveCount += d.life != 0 ? 1 : 0;
    }
    render::BillboardBasis basis;
    basis.right = {0, -1, 0}, basis.up = {0, 0, 1}, basis.forward = {1, 0, 0}, basis.aspect = 1.5f;
    std::vector<render::ParticleVertex> vertices;
    std::vector<render::ParticleBatch> batches;
    app::buildPrecipitationQuads(rain, params, basis, vertices, batches);
    bool settingsFinite = std::isfinite(params.minWidth) && std::isfinite(params.width) &&
                          std::isfinite(params.streak) && finite(rain.cameraDelta) &&
                          std::fabs(params.minWidth) < 1e6f && std::fabs(params.width) < 1e6f &&
                          std::fabs(params.streak) < 1e6f && std::fabs(params.fadeDistance) < 1e30f;
    for (const render::ParticleVertex& v : vertices)
        if (settingsFinite) check(!std::isnan(v.position.x) && !std::isnan(v.position.y) && !std::isnan(v.position.z));

    scene::Environment env;
    env.waterGridSize = int32_t(in.i() & 15) - 2;
    env.waterGrid.resize(size_t(in.i() & 255), 1);
    env.waterVector64 = {in.f(), in.f(), in.f()};
    env.waterFlag240 = (in.i() & 1) != 0;
    env.waterValue140 = in.f(), env.waterValue80 = in.f();
    env.waterOrigin = {in.f(), in.f(), in.f()};
    env.waterHeightA = in.f(), env.waterHeightB = in.f();
    for (float& v : env.waterValues) v = in.f();
    env.waterSecondConstant = in.f();
    render::UnderwaterRays rays;
    app::setUpRays(rays, env, {in.f(), in.f(), in.f()});
    const size_t columns = env.waterGridSize > 0 ? size_t(env.waterGridSize) * size_t(env.waterGridSize) : 0;
    check(rays.phases.size() == columns && rays.timers.size() == columns);
    render::Camera camera;
    camera.position = {in.f(), in.f(), in.f()};
    std::array<float, 16> waves{};
    for (float& v : waves) v = in.f();
    std::array<uint8_t, 2500> image{};
    for (int k = 0; k < 3; ++k) {
        app::animateRays(rays, in.f());
        rays.rasterize(camera, waves, image, 1.5f);
    }
    check(rays.cursor < std::max<size_t>(1, columns));
    return 0;
}
