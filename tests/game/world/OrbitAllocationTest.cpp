// The orbit camera's tick allocates nothing after its first call: counted
// by replacing the global allocation functions of this test program.

#include "CameraHarness.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void* allocate(std::size_t n) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace qz::game {
namespace {

using namespace camtest;

TEST(OrbitAllocation, TicksAllocateNothingAfterTheFirst) {
    Room room;
    wallY(room.triangles, -250.0f, -100.0f, 900.0f);
    wallY(room.triangles, 250.0f, -100.0f, 900.0f);
    wallX(room.triangles, -700.0f);
    ceilingAt(room.triangles, 600.0f);
    formats::MarkupItem ledge;
    ledge.kind = 1;
    ledge.points = {{0, 0, 0}, {1000, 0, 0}};
    ledge.camera = formats::MarkupCamera{};
    ledge.camera->firstPoints = {{0, -200, 300}, {1000, -200, 300}};
    ledge.camera->secondPoints = {{0, 0, 0}, {0, 0, 0}};
    ledge.camera->params = {60.0f, 100.0f, 50.0f};
    ledge.camera->firstFlag = true;
    ledge.camera->secondFlag = true;
    room.markups = {ledge};
    CameraWorld w(room);
    World& world = w.world;
    world.pose().playerBonesForTest() = pose({0, 0, 100}, {0, 10, 160});
    w.place({0, 0, 0}, 0.0f, 2.0f);
    w.tick();

    counting = true;
    for (int i = 0; i < 400; ++i) {
        world.player().current.position = {std::sin(i * 0.04f) * 400.0f, std::cos(i * 0.05f) * 150.0f, 0.0f};
        world.player().current.state = (i / 80) % 2 ? 9 : 0;
        world.player().current.attachMarkup = (i / 80) % 2 ? 0 : -1;
        world.player().current.attachParam = float(i);
        world.combat().state().manualAim = (i / 100) % 2 == 1;
        world.cameras().setZoomForTest(i > 350 && i < 360, world.cameras().zoomBlend());
        Actions a;
        a.lookX = (i / 40) % 3 == 1 ? 1.5f : 0.0f;
        a.lookY = (i / 60) % 2 ? -0.5f : 0.0f;
        a.forward = 1.0f;
        w.tick(a);
    }
    counting = false;
    EXPECT_EQ(allocations.load(), 0);

    // The counter does see the allocations of this program.
    counting = true;
    auto probe = std::make_unique<std::vector<float>>(64);
    counting = false;
    EXPECT_GE(allocations.load(), 2);
}

} // namespace
} // namespace qz::game
