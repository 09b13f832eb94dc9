// Object templates (stage and prefab files) and scene files: a validated tree of object
// descriptions, checked completely when the file loads (structure, component types, field
// types, references), then instantiated any number of times. Instantiating builds the whole tree
// with no callbacks, reads every field, and only then attaches it and wakes its components, so a
// fault never leaves a half-built object in the scene.
//
// File format (JSON):
//   template: one object node
//   scene:    {"name": "Game", "objects": [node, ...]}
//   node:     {"name": "Cloud", "active": true, "layer": 0, "position": [x, y, z],
//              "rotation": [x, y, z] (Euler degrees), "scale": [x, y, z],
//              "components": [{"type": "SpriteRenderer", ...fields}], "children": [node, ...]}
// References to objects of the same file are paths from the template's root ("/" is the root,
// "/Picture/Cloud" a grandchild) or, in a scene, from the scene ("/Canvas/Button"), with an
// optional "#ComponentType".
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/assets/reflection.h"

namespace engine {

class Scene;

struct TemplateComponent {
    const TypeInfo* type = nullptr;
    std::vector<std::pair<const FieldInfo*, nlohmann::json>> fields;
    std::string jsonPath;
};

struct TemplateNode {
    std::string name;
    bool active = true;
    int layer = 0;
    Vector3 position{};
    Vector3 rotation{};
    Vector3 scale{1, 1, 1};
    std::vector<TemplateComponent> components;
    std::vector<TemplateNode> children;
    std::string jsonPath;
    int index = 0;  // depth-first position in the file
};

class ObjectTemplate {
  public:
    // Parses and validates `json` read from `file`; throws LoadError on the first fault.
    // A scene file is a template whose root is virtual (its children are the scene's roots).
    static std::shared_ptr<ObjectTemplate> FromJson(const nlohmann::json& json,
                                                    const std::string& file, AssetDatabase* assets,
                                                    bool isScene = false);

    const std::string& File() const { return file_; }
    const std::string& Name() const { return root_.name; }
    const TemplateNode& Root() const { return root_; }
    bool IsScene() const { return isScene_; }
    // Objects one instance creates.
    size_t ObjectCount() const { return count_ - (isScene_ ? 1 : 0); }

    // A new instance under `parent` (nullptr: a root of the active scene). Awake/OnEnable run
    // before it returns when the result is active. Throws LoadError (nothing is left behind).
    GameObject* Instantiate(Transform* parent = nullptr) const;
    // A scene file's objects as roots of `scene`.
    void InstantiateInto(Scene& scene) const;

  private:
    ObjectTemplate() = default;
    // Creates the objects of `node` and beneath, linked to `parent`, asleep and without
    // components; the topmost is marked as being built.
    static GameObject* LinkTree(const TemplateNode& node, GameObject* parent,
                                std::vector<GameObject*>& built);
    // Adds the components beneath `node`, then reads every field.
    void ReadAll(const TemplateNode& node, ReadContext& ctx) const;
    static void AddComponents(const TemplateNode& node, const std::vector<GameObject*>& built);
    void ReadComponentFields(const TemplateNode& node, ReadContext& ctx) const;
    // Frees a tree that never woke.
    static void DeleteTree(GameObject* go);
    // Hangs a built tree under `parent` or into `scene`, then wakes it.
    static void AttachRoot(GameObject* root, Transform* parent, Scene* scene);

    std::string file_;
    TemplateNode root_;
    size_t count_ = 0;
    bool isScene_ = false;
    AssetDatabase* assets_ = nullptr;
};

// Shorthand: a new instance of `t` under `parent`.
inline GameObject* Instantiate(const ObjectTemplate& t, Transform* parent = nullptr) {
    return t.Instantiate(parent);
}

}  // namespace engine
