// The particle simulation without drawing: a stopped emitter with nothing alive rests, and one
// played again emits over distance only along the path it moves after the Play.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace engine
