// How templates and data assets name rendering things, for the asset loader's field reflection:
//   sprite     "sprite:art/level03/cloud"  (assets/art/level03/cloud.png, whole image, pivot at the
//              centre, 100 pixels per unit)
//   texture    "texture:art/x"             (assets/art/x.png)
//   material   "material:erasing"          (assets/materials/erasing.json, see material.h)
//   wrap modes "Clamp" | "Loop" | "PingPong";  camera clear flags "SolidColor" | "Nothing"
// null means none for the three references. Include this where such fields are registered.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/assets/reflection.h"
#include "engine/render/animation_curve.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/sprite.h"

namespace engine {

// The two art sets the build rasterises from each SVG: art/x.png at 200 pixels per world unit
// (for back buffers at least kFullArtMinWidth wide, and for the null device, whose progress grids
// and trace are defined on it) and 1x/art/x.png at 100 (for smaller back buffers on a GPU, where
// it is drawn one texel to a pixel). A texture from the 1x set has ArtScale 0.5, so its sprites
// keep the full set's rect and world size. The file the current device loads for `path`: the 1x
// file when the device wants that set and it exists, else the full set's, else the 1x file (a
// package that carries the 1x set alone).
constexpr int kFullArtMinWidth = 1080;
bool WantsHalfResolutionArt();
std::filesystem::path ArtFileOf(const AssetDatabase& db, const std::string& path);

// Teaches `assets` to load textures (PNG), sprites and materials by asset path (idempotent).
void RegisterRenderResources(AssetDatabase& assets);
// Registers the rendering components and structs (called by RegisterEngineTypes).
void RegisterRenderTypes();

std::shared_ptr<Sprite> LoadSpriteForField(ReadContext& ctx, const nlohmann::json& j);
std::shared_ptr<Texture> LoadTextureForField(ReadContext& ctx, const nlohmann::json& j);
std::shared_ptr<Material> LoadMaterialForField(ReadContext& ctx, const nlohmann::json& j);

template <>
struct FieldCodec<std::shared_ptr<Sprite>> {
    static void Read(const nlohmann::json& j, std::shared_ptr<Sprite>& out, ReadContext& ctx) {
        out = LoadSpriteForField(ctx, j);
    }
};

template <>
struct FieldCodec<std::shared_ptr<Texture>> {
    static void Read(const nlohmann::json& j, std::shared_ptr<Texture>& out, ReadContext& ctx) {
        out = LoadTextureForField(ctx, j);
    }
};

template <>
struct FieldCodec<std::shared_ptr<Material>> {
    static void Read(const nlohmann::json& j, std::shared_ptr<Material>& out, ReadContext& ctx) {
        out = LoadMaterialForField(ctx, j);
    }
};

template <>
struct FieldCodec<WrapMode> {
    static void Read(const nlohmann::json& j, WrapMode& out, ReadContext& ctx);
};

template <>
struct FieldCodec<CameraClearFlags> {
    static void Read(const nlohmann::json& j, CameraClearFlags& out, ReadContext& ctx);
};

}  // namespace engine
