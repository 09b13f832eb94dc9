#include "engine/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/transform.h"

namespace engine {
namespace {
std::vector<ParticleSystem*>& Registry() {
    static auto* all = new std::vector<ParticleSystem*>();  // never destroyed
    return *all;
}
constexpr float kGravity = 9.81f;
}  // namespace

const std::vector<ParticleSystem*>& ParticleSystem::All() {
    return Registry();
}

ParticleSystem::~ParticleSystem() {
    auto& all = Registry();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void ParticleSystem::Awake() {
    rng_ = randomSeed ? randomSeed : 1;
    particles_.reserve(static_cast<size_t>(std::max(main.maxParticles, 0)));
    if (main.playOnAwake) Play();
}

void ParticleSystem::OnEnable() {
    auto& all = Registry();
    auto at = std::lower_bound(
        all.begin(), all.end(), this,
        [](ParticleSystem* a, ParticleSystem* b) { return a->InstanceId() < b->InstanceId(); });
    all.insert(at, this);
    hasLastPosition_ = false;
}

void ParticleSystem::OnDisable() {
    auto& all = Registry();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void ParticleSystem::Play() {
    if (!playing_) {
        time_ = 0;
        emitDebt_ = 0;
        hasLastPosition_ = false;
    }
    playing_ = true;
}

void ParticleSystem::Stop() {
    playing_ = false;
}

void ParticleSystem::Clear() {
    particles_.clear();
}

float ParticleSystem::Random01() {
    // xorshift32: deterministic per system, no allocation.
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return static_cast<float>(rng_ >> 8) / static_cast<float>(1u << 24);
}

void ParticleSystem::EmitOne(Vector3 at) {
    if (static_cast<int>(particles_.size()) >= main.maxParticles) return;
    if (particles_.capacity() < static_cast<size_t>(main.maxParticles))
        particles_.reserve(static_cast<size_t>(main.maxParticles));
    float angle = 0, radius = 0;
    if (shape.enabled) {
        angle = (Random01() - 0.5f) * shape.arc * mathf::kDeg2Rad;
        radius = shape.radius * std::sqrt(Random01());
    }
    if (!main.keepTransparent && main.startColor == Color{0, 0, 0, 0}) return;
    Vector3 dir{-std::sin(angle), std::cos(angle), 0};
    Particle p;
    p.position = at + dir * radius;
    p.velocity = dir * main.startSpeed;
    p.lifetime = std::max(main.startLifetime, 1e-4f);
    p.size = main.startSize;
    p.color = main.startColor;
    particles_.push_back(p);
}

void ParticleSystem::Emit(int count) {
    Vector3 at = transform()->Position();
    for (int i = 0; i < count; ++i) EmitOne(at);
}

void ParticleSystem::Simulate(float dt) {
    // Stopped with nothing alive: nothing moves, and the position kept for emission over
    // distance is not read again before a Play, which starts it afresh.
    if (!playing_ && particles_.empty()) return;
    if (dt < 0) dt = 0;
    // Age and move the live particles; drop the dead ones in place (order kept).
    size_t keep = 0;
    Vector3 gravity{0, -kGravity * main.gravityModifier * dt, 0};
    for (size_t i = 0; i < particles_.size(); ++i) {
        Particle p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) continue;
        p.velocity = p.velocity + gravity;
        p.position = p.position + p.velocity * dt;
        particles_[keep++] = p;
    }
    particles_.resize(keep);

    Vector3 here = transform()->Position();
    if (playing_) {
        float span = dt;
        if (!main.loop && time_ + dt > main.duration) span = std::max(0.0f, main.duration - time_);
        time_ += dt;
        if (emission.enabled) {
            float moved = hasLastPosition_ ? (here - lastPosition_).Magnitude() : 0.0f;
            emitDebt_ += emission.rateOverTime * span + emission.rateOverDistance * moved;
            int n = static_cast<int>(emitDebt_);
            emitDebt_ -= static_cast<float>(n);
            // Particles emitted over distance are spread along the path moved this frame.
            for (int i = 0; i < n; ++i) {
                float t = n > 1 ? static_cast<float>(i + 1) / static_cast<float>(n) : 1.0f;
                EmitOne(hasLastPosition_ ? Vector3::Lerp(lastPosition_, here, t) : here);
            }
        }
        if (!main.loop && time_ >= main.duration) playing_ = false;
    }
    lastPosition_ = here;
    hasLastPosition_ = true;
}

}  // namespace engine
