// ParticleSystem: a world-space emitter of camera-facing quads, simulated once a frame on the
// game clock by the scene renderer (before the cameras draw). Its modules mirror the usual
// particle editor: main (start colour, size, lifetime, speed, max particles), emission (rate
// over time and over distance), shape (a circle of directions), texture-sheet animation, and
// its renderer (material, sorting order). A fixed pool of maxParticles: nothing allocates while
// it runs.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/render/material.h"

namespace engine {

class ParticleSystem : public Behaviour {
  public:
    struct MainModule {
        Color startColor{1, 1, 1, 1};
        float startSize = 1;      // world units (quad side)
        float startLifetime = 5;  // seconds
        float startSpeed = 5;     // world units per second
        int maxParticles = 1000;
        bool loop = true;
        float duration = 5;  // seconds of one loop
        bool playOnAwake = true;
        float gravityModifier = 0;  // times 9.81 units/s^2 downwards
        // Whether a particle emitted with the colour (0, 0, 0, 0) is kept: no module changes a
        // particle's colour, so it would add nothing under any blending. Not kept, it costs
        // nothing while it would live, and the emission goes on as if it were (the same random
        // draws, the same counts); the cap counts the kept particles only.
        bool keepTransparent = true;
    };
    struct EmissionModule {
        bool enabled = true;
        float rateOverTime = 10;     // particles per second
        float rateOverDistance = 0;  // particles per world unit the emitter moves
    };
    struct ShapeModule {
        bool enabled = true;
        float radius = 0;  // particles start within this circle (world units)
        float arc = 360;   // degrees of directions, centred on +y
    };
    struct TextureSheetAnimationModule {
        bool enabled = false;
        int numTilesX = 1, numTilesY = 1;  // frames left to right, top to bottom, over a lifetime
    };
    struct RendererModule {
        std::shared_ptr<engine::Material> material;  // nullptr = the default particle material
        int sortingOrder = 0;
        bool enabled = true;
    };

    // ---- editor fields ------------------------------------------------------------------------
    MainModule main;
    EmissionModule emission;
    ShapeModule shape;
    TextureSheetAnimationModule textureSheetAnimation;
    RendererModule renderer;
    uint32_t randomSeed = 1;

    struct Particle {
        Vector3 position, velocity;
        float age = 0, lifetime = 1, size = 1;
        Color color;
    };

    void Play();
    // Stops emitting; live particles finish their lives.
    void Stop();
    // Removes every live particle.
    void Clear();
    bool IsPlaying() const { return playing_; }
    bool IsAlive() const { return playing_ || !particles_.empty(); }
    // Emits `count` particles now (even when stopped), at the emitter's position.
    void Emit(int count);
    int ParticleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& Particles() const { return particles_; }

    // Advances `dt` seconds of game time (the scene renderer calls this once a frame).
    void Simulate(float dt);

    // Every enabled system on an active object, in creation order.
    static const std::vector<ParticleSystem*>& All();

  public:
    ~ParticleSystem() override;

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    float Random01();
    void EmitOne(Vector3 at);

    std::vector<Particle> particles_;
    bool playing_ = false;
    float time_ = 0, emitDebt_ = 0;
    Vector3 lastPosition_;
    bool hasLastPosition_ = false;
    uint32_t rng_ = 1;
};

}  // namespace engine
