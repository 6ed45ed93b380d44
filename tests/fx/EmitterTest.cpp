// Emitters and particles of the effect runtime.

#include "RuntimeFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace qz::fx::test {
namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

std::shared_ptr<const ObjectFx> oneParticle(const ParticleDef& d) {
    ObjectFx o;
    o.particles_ = {d};
    return share(o);
}

Runtime started(const ParticleDef& d, glm::vec3 where = glm::vec3(0.0f), int owner = 1) {
    Runtime rt;
    EXPECT_TRUE(rt.runCommand(oneParticle(d), command(3), at(where), owner, false));
    return rt;
}

std::vector<size_t> newPerTick(Runtime& rt, int ticks) {
    std::vector<size_t> counts;
    size_t before = rt.particles().size();
    for (int i = 0; i < ticks; ++i) {
        rt.tick(glm::vec3(0.0f));
        counts.push_back(rt.particles().size() - before);
        before = rt.particles().size();
    }
    return counts;
}

TEST(EffectEmitters, BurstParticlesFollowTheGeneratorInDrawOrder) {
    ParticleDef d = particleDef(2.0f, 0, 10);
    d.radiusMax = 10.0f;
    d.offset = glm::vec3(1, 2, 3);
    d.velocity = glm::vec3(1, 0, 0);
    d.velocitySpread = glm::vec3(2, 4, 8);
    d.acceleration = glm::vec3(0, 0, -4);
    d.lifeSpread = 2;
    d.keys[0].sizeSpread = 1;
    ParticleKey second;
    second.size = -1.0f;
    second.time = 1.0f;
    d.keys.push_back(second);
    d.angle = 90.0f;
    d.angleSpread = 20.0f;
    d.spin = 6.0f;
    d.atlasColumns = 2;
    d.atlasRows = 2;
    const glm::vec3 origin(100, 200, 300);
    Runtime rt = started(d, origin);
    rt.tick(glm::vec3(0.0f));
    ASSERT_EQ(rt.particles().size(), 2u);
    EXPECT_TRUE(rt.emitters()[0].finished);

    ReferenceLcg lcg;
    for (const Particle& p : rt.particles()) {
        const double radius = 10.0 * lcg.uniform();
        const double a = lcg.signedValue(), b = lcg.signedValue(), c = lcg.signedValue();
        const double f = radius / std::max(0.0001, std::sqrt(a * a + b * b + c * c));
        const double along = lcg.uniform();
        (void)along; // pointA = pointB
        const double sz = lcg.signedValue(), sy = lcg.signedValue(), sx = lcg.signedValue();
        const int life = (10 + int(lcg.pick(5)) - 2) * 2;
        const double size0 = std::max(0.0, 4.0 + int(lcg.pick(3)) - 1);
        const double angle = ((lcg.uniform() - 0.5) * 20.0 + 90.0) * kDeg;
        const double spin = ((lcg.uniform() - 0.5) * 0.0 + 6.0) * kDeg * 0.5;
        const uint32_t frame = lcg.pick(4);

        EXPECT_NEAR(p.position.x, 100.0 + c * f + 1.0, 1e-3);
        EXPECT_NEAR(p.position.y, 200.0 + b * f + 2.0, 1e-3);
        EXPECT_NEAR(p.position.z, 300.0 + a * f + 3.0, 1e-3);
        EXPECT_NEAR(p.velocity.x, (1.0 + sx * 2.0) * 0.5, 1e-5);
        EXPECT_NEAR(p.velocity.y, (sy * 4.0) * 0.5, 1e-5);
        EXPECT_NEAR(p.velocity.z, (sz * 8.0) * 0.5, 1e-5);
        EXPECT_EQ(p.acceleration, glm::vec3(0, 0, -1));
        EXPECT_EQ(p.life, life);
        EXPECT_FLOAT_EQ(p.keyValues[0], float(size0));
        EXPECT_FLOAT_EQ(p.keyValues[1], -1.0f);
        EXPECT_FLOAT_EQ(p.keyValues[2], 0.0f);
        EXPECT_NEAR(p.angle, angle, 1e-5);
        EXPECT_NEAR(p.spin, spin, 1e-6);
        EXPECT_EQ(p.frame, frame);
        EXPECT_EQ(p.age, 0);
    }
    EXPECT_EQ(rt.randomState(), lcg.x);
    EXPECT_EQ(rt.particles()[0].id + 1, rt.particles()[1].id);
}

TEST(EffectEmitters, RatesBecomeParticlesPerTickWithCarry) {
    Runtime three = started(particleDef(3.0f, -1));
    EXPECT_EQ(newPerTick(three, 4), (std::vector<size_t>{1, 2, 1, 2}));

    // Below half a particle a tick: one draw each tick, a particle when its
    // 15-bit value is at most r x 32767.
    struct Case {
        float rate;
        double perTick;
    };
    for (const Case c : {Case{0.5f, 0.25}, Case{-4.0f, 0.125}}) {
        Runtime rt = started(particleDef(c.rate, -1, 100));
        ReferenceLcg lcg;
        for (int t = 0; t < 20; ++t) {
            const size_t before = rt.particles().size();
            rt.tick(glm::vec3(0.0f));
            const bool expected = double(lcg.bits15()) <= c.perTick * 32767.0;
            EXPECT_EQ(rt.particles().size() - before, expected ? 1u : 0u) << c.rate << " tick " << t;
            if (expected) {
                // The spawn's own draws (radius, position, velocity, life, angles, frame).
                for (int i = 0; i < 8; ++i) lcg.next();
            }
        }
    }
}

TEST(EffectEmitters, BurstsEmitTheirWholeRateOnce) {
    for (const auto& [rate, count] : {std::pair{0.7f, 1u}, std::pair{12.9f, 12u}}) {
        Runtime rt = started(particleDef(rate, 0));
        EXPECT_EQ(newPerTick(rt, 3), (std::vector<size_t>{count, 0, 0})) << rate;
        EXPECT_TRUE(rt.emitters()[0].finished);
    }
}

TEST(EffectEmitters, DistanceAndMediumLimitEmission) {
    ParticleDef far = particleDef(1.0f, 0);
    far.farDistance = 100.0f;
    Runtime rt = started(far, glm::vec3(100.5f, 0, 0));
    rt.tick(glm::vec3(0.0f));
    rt.tick(glm::vec3(0.0f));
    EXPECT_TRUE(rt.particles().empty());
    EXPECT_FALSE(rt.emitters()[0].finished); // a burst waits
    rt.tick(glm::vec3(1.0f, 0, 0));
    EXPECT_EQ(rt.particles().size(), 1u);

    ParticleDef underWater = particleDef(1.0f, 0);
    underWater.medium = 1;
    Runtime dry = started(underWater);
    dry.tick(glm::vec3(0.0f));
    EXPECT_TRUE(dry.particles().empty());
    EXPECT_TRUE(dry.emitters().empty()); // finished without emitting, and nothing holds it
    Runtime wet = started(underWater);
    wet.setUnderwater(true);
    wet.tick(glm::vec3(0.0f));
    EXPECT_EQ(wet.particles().size(), 1u);
}

TEST(EffectEmitters, ShapesLivesAndAges) {
    ParticleDef upper = particleDef(50.0f, 0);
    upper.shape = 1;
    upper.radiusMin = upper.radiusMax = 5.0f;
    Runtime rt = started(upper);
    rt.tick(glm::vec3(0.0f));
    for (const Particle& p : rt.particles()) EXPECT_GE(p.position.z, 0.0f);

    ParticleDef spread = particleDef(200.0f, 0, 10);
    spread.lifeSpread = 2;
    Runtime lives = started(spread);
    lives.tick(glm::vec3(0.0f));
    int lowest = 1000, highest = 0;
    for (const Particle& p : lives.particles()) {
        lowest = std::min(lowest, p.life);
        highest = std::max(highest, p.life);
        EXPECT_EQ(p.life % 2, 0);
    }
    EXPECT_EQ(lowest, 16);
    EXPECT_EQ(highest, 24);

    ParticleDef brief = particleDef(1.0f, 0, 0);
    Runtime shortLived = started(brief);
    shortLived.tick(glm::vec3(0.0f));
    ASSERT_EQ(shortLived.particles().size(), 1u);
    EXPECT_EQ(shortLived.particles()[0].life, 2);
    EXPECT_EQ(shortLived.particles()[0].age, 0);
    shortLived.tick(glm::vec3(0.0f));
    EXPECT_EQ(shortLived.particles()[0].age, 1);
    shortLived.tick(glm::vec3(0.0f));
    EXPECT_TRUE(shortLived.particles().empty());
    EXPECT_TRUE(shortLived.emitters().empty());
}

TEST(EffectEmitters, SingleParticleModeKeepsItsParticleAtHalfLife) {
    ParticleDef d = particleDef(0.0f, -1, 5);
    d.mode = 2;
    Runtime rt = started(d);
    rt.tick(glm::vec3(0.0f));
    ASSERT_EQ(rt.particles().size(), 1u);
    const uint32_t id = rt.particles()[0].id;
    for (int i = 0; i < 30; ++i) rt.tick(glm::vec3(0.0f));
    ASSERT_EQ(rt.particles().size(), 1u);
    EXPECT_EQ(rt.particles()[0].id, id);
    EXPECT_EQ(rt.particles()[0].age, 5); // life 10, held at 10 / 2
}

TEST(EffectEmitters, TheParticleCapStopsEmission) {
    ObjectFx o;
    o.particles_ = {particleDef(19999.0f, 0, 100), particleDef(5.0f, 0, 100), particleDef(25000.0f, 0, 100)};
    const auto fx = share(o);
    Runtime rt;
    rt.runCommand(fx, command(3, 0), glm::mat4(1.0f), 1, false);
    rt.tick(glm::vec3(0.0f));
    EXPECT_EQ(rt.particles().size(), 19999u);
    rt.runCommand(fx, command(3, 1), glm::mat4(1.0f), 1, false);
    rt.tick(glm::vec3(0.0f));
    EXPECT_EQ(rt.particles().size(), 20000u);

    Runtime capped;
    capped.runCommand(fx, command(3, 2), glm::mat4(1.0f), 1, false);
    capped.tick(glm::vec3(0.0f));
    EXPECT_EQ(capped.particles().size(), Runtime::kMaxParticles);
}

TEST(EffectEmitters, AFinishedEmitterWaitsForEveryParticleOfItsDefinition) {
    ObjectFx o;
    o.particles_ = {particleDef(1.0f, 0, 2), particleDef(1.0f, -1, 50)};
    const auto fx = share(o);
    Runtime rt;
    rt.runCommand(fx, command(3, 0), glm::mat4(1.0f), 1, false);
    rt.tick(glm::vec3(0.0f)); // tick 1: the first burst, a particle of 4 ticks
    rt.tick(glm::vec3(0.0f));
    rt.tick(glm::vec3(0.0f));
    rt.runCommand(fx, command(3, 0), glm::mat4(1.0f), 2, false);
    rt.tick(glm::vec3(0.0f)); // tick 4: the second burst
    rt.tick(glm::vec3(0.0f)); // tick 5: the first particle is gone
    EXPECT_EQ(rt.particles().size(), 1u);
    EXPECT_EQ(rt.emitters().size(), 2u);
    for (int i = 0; i < 3; ++i) rt.tick(glm::vec3(0.0f));
    EXPECT_TRUE(rt.particles().empty());
    EXPECT_TRUE(rt.emitters().empty());

    // moveOwner moves emitters, never particles.
    Runtime moving;
    moving.runCommand(fx, command(3, 1), glm::mat4(1.0f), 7, false);
    moving.tick(glm::vec3(0.0f));
    moving.tick(glm::vec3(0.0f)); // 0.5 a tick: the second tick's carry makes one
    ASSERT_EQ(moving.particles().size(), 1u);
    moving.moveOwner(7, glm::vec3(10, 0, 0));
    EXPECT_EQ(moving.emitters()[0].pointA, glm::vec3(10, 0, 0));
    EXPECT_EQ(moving.particles()[0].position, glm::vec3(0.0f));
}

} // namespace
} // namespace qz::fx::test
