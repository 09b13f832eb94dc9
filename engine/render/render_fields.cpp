#include "engine/render/render_fields.h"

#include <fmt/format.h>

#include "engine/assets/asset_database.h"
#include "engine/render/device.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/text.h"
#include "engine/render/texture_cache.h"

namespace engine {
namespace {

// "prefix:path" -> path; fails naming the expected form.
std::string PathAfter(ReadContext& ctx, const nlohmann::json& j, std::string_view prefix,
                      const char* example) {
    if (!j.is_string() || !j.get_ref<const std::string&>().starts_with(prefix))
        ctx.Fail(fmt::format("expected {} or null, got {}", example,
                             j.is_string() ? j.dump() : JsonKind(j)));
    std::string path = j.get<std::string>().substr(prefix.size());
    if (!ctx.assets) ctx.Fail("references to art need an asset database");
    RegisterRenderResources(*ctx.assets);
    return path;
}

template <class T>
std::shared_ptr<T> Load(ReadContext& ctx, const std::string& path) {
    try {
        return ctx.assets->LoadResource<T>(path);
    } catch (const std::exception& e) {
        ctx.Fail(e.what());
    }
}

const std::string kHalfResolutionArt = "1x/";

}  // namespace

bool WantsHalfResolutionArt() {
    return GraphicsDevice::HasGpu() &&
           WantsHalfResolutionArt(true, GraphicsDevice::Current()->BackBuffer().Width());
}

bool WantsHalfResolutionArt(bool gpu, int width) {
    return gpu && width < kFullArtMinWidth;
}

std::filesystem::path ArtFileOf(const AssetDatabase& db, const std::string& path) {
    return ArtFileOf(db, path, WantsHalfResolutionArt());
}

std::filesystem::path ArtFileOf(const AssetDatabase& db, const std::string& path,
                                bool halfResolution) {
    // The 1x file when the asset manifests list it (a phone has no folder to look in) and the
    // device wants it, or when it is the only one: a phone package for small screens carries
    // the 1x set alone (tools/phone_assets.py) and still plays on a larger one.
    const std::string half = kHalfResolutionArt + path;
    if (db.HasFile(half + ".png") && (halfResolution || !db.HasFile(path + ".png")))
        return db.FileOf(half, ".png");
    return db.FileOf(path, ".png");
}

void RegisterRenderResources(AssetDatabase& assets) {
    assets.RegisterResourceType<Texture>([](AssetDatabase& db, const std::string& path) {
        const std::filesystem::path file = ArtFileOf(db, path);
        auto t = TextureCache::Instance().Load(file);
        t->SetName(path);
        t->SetArtScale(file == db.FileOf(path, ".png") ? 1.0f : 0.5f);
        return t;
    });
    // A template about to load gets its art decoded on the cache's worker meanwhile.
    for (const char* prefix : {"sprite:", "texture:"})
        assets.RegisterPrefetch(prefix, [](AssetDatabase& db, const std::string& path) {
            TextureCache::Instance().Prefetch(ArtFileOf(db, path));
        });
    assets.RegisterResourceType<Sprite>([](AssetDatabase& db, const std::string& path) {
        return Sprite::Create(db.LoadResource<Texture>(path));
    });
    assets.RegisterResourceType<Material>(
        [](AssetDatabase& db, const std::string& path) { return Material::Load(db, path); });
}

std::shared_ptr<Sprite> LoadSpriteForField(ReadContext& ctx, const nlohmann::json& j) {
    if (j.is_null()) return nullptr;
    return Load<Sprite>(ctx, PathAfter(ctx, j, "sprite:", "a sprite \"sprite:path/of/png\""));
}

std::shared_ptr<Texture> LoadTextureForField(ReadContext& ctx, const nlohmann::json& j) {
    if (j.is_null()) return nullptr;
    return Load<Texture>(ctx, PathAfter(ctx, j, "texture:", "a texture \"texture:path/of/png\""));
}

std::shared_ptr<Material> LoadMaterialForField(ReadContext& ctx, const nlohmann::json& j) {
    if (j.is_null()) return nullptr;
    return Load<Material>(ctx, PathAfter(ctx, j, "material:", "a material \"material:name\""));
}

void FieldCodec<WrapMode>::Read(const nlohmann::json& j, WrapMode& out, ReadContext& ctx) {
    static const std::pair<const char*, WrapMode> names[] = {
        {"Clamp", WrapMode::Clamp}, {"Loop", WrapMode::Loop}, {"PingPong", WrapMode::PingPong}};
    ReadNamed(j, out, ctx, names);
}

void FieldCodec<CameraClearFlags>::Read(const nlohmann::json& j, CameraClearFlags& out,
                                        ReadContext& ctx) {
    static const std::pair<const char*, CameraClearFlags> names[] = {
        {"SolidColor", CameraClearFlags::SolidColor}, {"Nothing", CameraClearFlags::Nothing}};
    ReadNamed(j, out, ctx, names);
}

void RegisterRenderTypes() {
    TypeRegistry& r = TypeRegistry::Instance();
    RegisterTextTypes();
    r.Struct<Keyframe>("Keyframe")
        .Field("time", &Keyframe::time)
        .Field("value", &Keyframe::value)
        .Field("inTangent", &Keyframe::inTangent)
        .Field("outTangent", &Keyframe::outTangent);
    r.Struct<AnimationCurve>("AnimationCurve")
        .Field("keys", &AnimationCurve::keys)
        .Field("preWrapMode", &AnimationCurve::preWrapMode)
        .Field("postWrapMode", &AnimationCurve::postWrapMode);

    r.Component<SpriteRenderer>("SpriteRenderer")
        .Field("sprite", &SpriteRenderer::sprite)
        .Field("color", &SpriteRenderer::color)
        .Field("sortingOrder", &SpriteRenderer::sortingOrder)
        .Field("flipX", &SpriteRenderer::flipX)
        .Field("flipY", &SpriteRenderer::flipY)
        .Field("material", &SpriteRenderer::material)
        .Enabled();

    r.Component<Camera>("Camera")
        .Field("orthographicSize", &Camera::orthographicSize)
        .Field("depth", &Camera::depth)
        .Field("cullingMask", &Camera::cullingMask)
        .Field("clearFlags", &Camera::clearFlags)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Field("main", &Camera::main)
        .Enabled();

    using PS = ParticleSystem;
    r.Struct<PS::MainModule>("ParticleSystem.MainModule")
        .Field("startColor", &PS::MainModule::startColor)
        .Field("startSize", &PS::MainModule::startSize)
        .Field("startLifetime", &PS::MainModule::startLifetime)
        .Field("startSpeed", &PS::MainModule::startSpeed)
        .Field("maxParticles", &PS::MainModule::maxParticles)
        .Field("loop", &PS::MainModule::loop)
        .Field("duration", &PS::MainModule::duration)
        .Field("playOnAwake", &PS::MainModule::playOnAwake)
        .Field("gravityModifier", &PS::MainModule::gravityModifier)
        .Field("keepTransparent", &PS::MainModule::keepTransparent);
    r.Struct<PS::EmissionModule>("ParticleSystem.EmissionModule")
        .Field("enabled", &PS::EmissionModule::enabled)
        .Field("rateOverTime", &PS::EmissionModule::rateOverTime)
        .Field("rateOverDistance", &PS::EmissionModule::rateOverDistance);
    r.Struct<PS::ShapeModule>("ParticleSystem.ShapeModule")
        .Field("enabled", &PS::ShapeModule::enabled)
        .Field("radius", &PS::ShapeModule::radius)
        .Field("arc", &PS::ShapeModule::arc);
    r.Struct<PS::TextureSheetAnimationModule>("ParticleSystem.TextureSheetAnimationModule")
        .Field("enabled", &PS::TextureSheetAnimationModule::enabled)
        .Field("numTilesX", &PS::TextureSheetAnimationModule::numTilesX)
        .Field("numTilesY", &PS::TextureSheetAnimationModule::numTilesY);
    r.Struct<PS::RendererModule>("ParticleSystem.RendererModule")
        .Field("material", &PS::RendererModule::material)
        .Field("sortingOrder", &PS::RendererModule::sortingOrder)
        .Field("enabled", &PS::RendererModule::enabled);
    r.Component<PS>("ParticleSystem")
        .Field("main", &PS::main)
        .Field("emission", &PS::emission)
        .Field("shape", &PS::shape)
        .Field("textureSheetAnimation", &PS::textureSheetAnimation)
        .Field("renderer", &PS::renderer)
        .Field("randomSeed", &PS::randomSeed)
        .Enabled();
}

}  // namespace engine
