// The particle simulation without drawing: a stopped emitter with nothing alive rests, and one
// played again emits over distance only along the path it moves after the Play; one that keeps
// no transparent particles emits the others as one that keeps them all.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/game_object.h"
#include "engine/render/particle_system.h"
#include "tests/engine/core/core_test_support.h"

namespace engine {
namespace {

using ParticleSimulation = coretest::CoreTest;

TEST_F(ParticleSimulation, AnEmitterPlayedAgainEmitsOnlyForTheDistanceMovedSinceThePlay) {
    auto* ps = GameObject::Create("Brush")->AddComponent<ParticleSystem>();
    ps->main.startLifetime = 0.5f;
    ps->emission.rateOverTime = 0;
    ps->emission.rateOverDistance = 10;  // one particle a tenth of a unit
    ps->shape.enabled = false;
    ps->Simulate(0.1f);
    ps->transform()->SetLocalPosition({1, 0, 0});
    ps->Simulate(0.1f);
    EXPECT_EQ(ps->ParticleCount(), 10) << "a unit moved while playing";

    ps->Stop();
    for (int i = 0; i < 6; ++i) ps->Simulate(0.1f);
    EXPECT_EQ(ps->ParticleCount(), 0) << "stopped, the live ones die";
    EXPECT_FALSE(ps->IsAlive());
    ps->transform()->SetLocalPosition({5, 0, 0});  // moved while stopped
    ps->Simulate(0.1f);
    ps->Play();
    ps->Simulate(0.1f);
    EXPECT_EQ(ps->ParticleCount(), 0) << "the way moved while stopped emits nothing";
    ps->transform()->SetLocalPosition({5.5f, 0, 0});
    ps->Simulate(0.1f);
    EXPECT_EQ(ps->ParticleCount(), 5);
    EXPECT_FLOAT_EQ(ps->Particles().front().position.x, 5.1f);
}

// Two emitters from the same seed, one keeping every particle and one not keeping those of colour
// (0, 0, 0, 0), emit in a first colour and then in red: the second keeps only what can draw, and
// its red particles are where the first one's are (the same random draws went before them).
TEST_F(ParticleSimulation, TransparentParticlesNotKeptLeaveTheOthersAsTheyWere) {
    struct Case {
        const char* name;
        Color first;
        bool kept;  // by the emitter that does not keep transparent ones
    };
    const Case cases[] = {
        {"colour (0, 0, 0, 0)", {0, 0, 0, 0}, false},
        {"white with no alpha (adds under additive blending)", {1, 1, 1, 0}, true},
        {"black and opaque", {0, 0, 0, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleSystem* ps[2];
        for (int i = 0; i < 2; ++i) {
            ps[i] = GameObject::Create("Brush")->AddComponent<ParticleSystem>();
            ps[i]->main.keepTransparent = i == 0;
            ps[i]->main.startLifetime = 5;
            ps[i]->main.startColor = c.first;
            ps[i]->emission.rateOverTime = 20;
            ps[i]->shape.radius = 1;  // draws two randoms a particle
        }
        for (int frame = 0; frame < 12; ++frame)
            for (ParticleSystem* each : ps) each->Simulate(0.05f);
        ASSERT_GT(ps[0]->ParticleCount(), 0);
        EXPECT_EQ(ps[1]->ParticleCount(), c.kept ? ps[0]->ParticleCount() : 0);

        for (ParticleSystem* each : ps) each->main.startColor = {1, 0, 0, 1};
        for (int frame = 0; frame < 6; ++frame)
            for (ParticleSystem* each : ps) each->Simulate(0.05f);
        std::vector<Vector3> red[2];
        for (int i = 0; i < 2; ++i)
            for (const ParticleSystem::Particle& p : ps[i]->Particles())
                if (p.color.r == 1) red[i].push_back(p.position);
        EXPECT_FALSE(red[0].empty());
        EXPECT_EQ(red[1], red[0]);
    }
}

}  // namespace
}  // namespace engine
