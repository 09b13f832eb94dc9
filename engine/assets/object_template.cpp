/*
 * Builds live objects from a JSON description in two phases. FromJson parses the file into a tree
 * of numbered nodes and checks all component fields against it, before any object exists.
 * Instantiate and InstantiateInto then create the objects, add their components, read the fields
 * and finally attach and wake the result, in that order. The `built` vector joins the phases: a
 * node's index is the slot of its object. A failure while components are added or fields are read
 * deletes the new objects before they join a scene or parent.
 */
#include "engine/assets/object_template.h"

#include <fmt/format.h>

#include "engine/assets/json.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"

namespace engine {
namespace {

// Text for the unknown-key message; it has to be kept in step with the branches of ParseNode by
// hand.
constexpr const char* kNodeKeys =
    "name, active, layer, position, rotation, scale, components, children";

struct Parser {
    std::string file;
    // The next free node index, shared by the whole file. After parsing it equals the number of
    // nodes and so the size `built` needs.
    int count = 0;

    [[noreturn]] void Fail(const std::string& path, const std::string& problem) const {
        throw LoadError(file, path, problem);
    }

    template <class T>
    void ReadValue(const nlohmann::json& j, const std::string& path, T& out, AssetDatabase* db) {
        // This context has neither the node tree nor built objects, which is enough for the plain
        // values of a node. Component fields may hold references, so they wait for CheckNode.
        ReadContext ctx;
        ctx.file = file;
        ctx.path = path;
        ctx.assets = db;
        FieldCodec<T>::Read(j, out, ctx);
    }

    void ParseNode(const nlohmann::json& j, const std::string& path, TemplateNode& node,
                   AssetDatabase* db) {
        if (!j.is_object()) Fail(path, fmt::format("expected an object node, got {}", JsonKind(j)));
        // Taken before the children are parsed, so numbering goes parent first: a root is 0, its
        // first child 1, that child's own child 2, the root's second child 3.
        node.index = count++;
        node.jsonPath = path;
        // Stands when the JSON has no name. An explicit empty name overwrites it and fails at the
        // end of this method.
        node.name = "GameObject";
        for (auto& [key, value] : j.items()) {
            std::string at = JsonPath(path, key);
            // Tested first, so that a comment key does not end up as an unknown key.
            if (IsComment(key)) {
                continue;
            } else if (key == "name") {
                ReadValue(value, at, node.name, db);
            } else if (key == "active") {
                ReadValue(value, at, node.active, db);
            } else if (key == "layer") {
                ReadValue(value, at, node.layer, db);
                if (node.layer < 0 || node.layer > 31) Fail(at, "expected a layer from 0 to 31");
            } else if (key == "position") {
                ReadValue(value, at, node.position, db);
            } else if (key == "rotation") {
                ReadValue(value, at, node.rotation, db);
            } else if (key == "scale") {
                ReadValue(value, at, node.scale, db);
            } else if (key == "components") {
                if (!value.is_array())
                    Fail(at, fmt::format("expected a list of components, got {}", JsonKind(value)));
                for (size_t i = 0; i < value.size(); ++i)
                    node.components.push_back(ParseComponent(value[i], JsonPath(at, i)));
            } else if (key == "children") {
                if (!value.is_array())
                    Fail(at, fmt::format("expected a list of objects, got {}", JsonKind(value)));
                // Sized once and then filled in place: ParseNode holds a reference to its element,
                // which would dangle if the vector grew meanwhile.
                node.children.resize(value.size());
                for (size_t i = 0; i < value.size(); ++i)
                    ParseNode(value[i], JsonPath(at, i), node.children[i], db);
            } else {
                // A misspelt key such as "postion" stops the load here instead of quietly leaving
                // the default.
                Fail(at, fmt::format("unknown key '{}' (an object has {})", key, kNodeKeys));
            }
        }
        if (node.name.empty()) Fail(JsonPath(path, "name"), "an object's name must not be empty");
    }

    // Resolves the type and the field names now, but keeps the field values as JSON. Converting
    // them needs a component to write to, and that exists only during instantiation.
    TemplateComponent ParseComponent(const nlohmann::json& j, const std::string& path) {
        if (!j.is_object())
            Fail(path, fmt::format("expected a component object, got {}", JsonKind(j)));
        auto typeIt = j.find("type");
        if (typeIt == j.end() || !typeIt->is_string())
            Fail(path, "expected a component with a \"type\" string");
        const std::string& typeName = typeIt->get_ref<const std::string&>();
        if (typeName == "Transform")
            Fail(JsonPath(path, "type"),
                 "every object has its Transform already; set position, rotation and scale on the "
                 "object");
        const TypeInfo* type = TypeRegistry::Instance().Find(typeName);
        if (!type)
            Fail(JsonPath(path, "type"), fmt::format("unknown component type '{}'", typeName));
        // AddComponents calls makeComponent without testing it, so a type that lacks one has to be
        // refused here.
        if (type->kind != TypeKind::Component || !type->makeComponent)
            Fail(JsonPath(path, "type"),
                 fmt::format("'{}' is not a component type that can be created", typeName));
        TemplateComponent c;
        c.type = type;
        c.jsonPath = path;
        // nlohmann::json iterates an object's keys in sorted order, so fields are stored, and
        // later read, by name and not in the order they were written.
        for (auto& [key, value] : j.items()) {
            if (key == "type" || IsComment(key)) continue;
            const FieldInfo* field = type->FindField(key);
            if (!field)
                Fail(JsonPath(path, key), fmt::format("'{}' has no field '{}' (its fields: {})",
                                                      typeName, key, type->FieldList()));
            c.fields.emplace_back(field, value);
        }
        return c;
    }
};

// Runs each stored value through its field's check, depth first, without any component. One
// context serves the whole tree, so its path has to be set anew for each value or a message would
// name the wrong place.
void CheckNode(const TemplateNode& node, ReadContext& ctx) {
    for (const TemplateComponent& c : node.components)
        for (const auto& [field, value] : c.fields) {
            ctx.path = JsonPath(c.jsonPath, field->name);
            field->check(value, ctx);
        }
    for (const TemplateNode& child : node.children) CheckNode(child, ctx);
}

}  // namespace

std::shared_ptr<ObjectTemplate> ObjectTemplate::FromJson(const nlohmann::json& json,
                                                         const std::string& file,
                                                         AssetDatabase* assets, bool isScene) {
    std::shared_ptr<ObjectTemplate> t(new ObjectTemplate());
    t->file_ = file;
    t->isScene_ = isScene;
    t->assets_ = assets;
    Parser parser{file};
    if (isScene) {
        if (!json.is_object())
            parser.Fail("", fmt::format("expected a scene object, got {}", JsonKind(json)));
        // A scene's root node stands for the file and takes index 0, but no object is made for it.
        // With two childless objects the indices are 1 and 2 and the count is 3, and slot 0 of
        // `built` stays null.
        t->root_.index = parser.count++;
        for (auto& [key, value] : json.items()) {
            if (key == "name") {
                parser.ReadValue(value, "/name", t->root_.name, assets);
            } else if (key == "objects") {
                if (!value.is_array())
                    parser.Fail("/objects",
                                fmt::format("expected a list of objects, got {}", JsonKind(value)));
                t->root_.children.resize(value.size());
                for (size_t i = 0; i < value.size(); ++i)
                    parser.ParseNode(value[i], JsonPath("/objects", i), t->root_.children[i],
                                     assets);
            } else {
                parser.Fail(JsonPath("", key),
                            fmt::format("unknown key '{}' (a scene has name, objects)", key));
            }
        }
    } else {
        parser.ParseNode(json, "", t->root_, assets);
    }
    t->count_ = static_cast<size_t>(parser.count);

    // Checking waits until the whole tree is parsed, because a reference may point to an object
    // further down the file. `built` is left unset, as there are no objects yet.
    ReadContext ctx;
    ctx.file = t->file_;
    ctx.assets = assets;
    ctx.root = &t->root_;
    CheckNode(t->root_, ctx);
    return t;
}

// Creates the objects and their Transforms for a node and its descendants, without components, and
// enters them in `built` by index. The fields are written directly, so nothing is notified while
// the tree is incomplete.
GameObject* ObjectTemplate::LinkTree(const TemplateNode& node, GameObject* parent,
                                     std::vector<GameObject*>& built) {
    auto* go = new GameObject(node.name);
    built[static_cast<size_t>(node.index)] = go;
    go->activeSelf_ = node.active;
    go->layer_ = node.layer;
    go->transform_->localPosition_ = node.position;
    go->transform_->localEuler_ = node.rotation;
    go->transform_->localScale_ = node.scale;
    // The local values above were assigned straight to the members, so the change count is raised
    // by hand.
    ++go->transform_->changes_;
    if (parent) {
        go->transform_->parent_ = parent->transform_;
        parent->transform_->children_.push_back(go->transform_);
    } else {
        // Set on the root alone; it stays set until the tree has been attached and is about to be
        // woken.
        go->building_ = true;
    }
    go->transform_->children_.reserve(node.children.size());
    for (const TemplateNode& child : node.children) LinkTree(child, go, built);
    return go;
}

// Both passes cover the whole tree of one root. A scene has several roots, so InstantiateInto runs
// the two passes itself, each across all of them.
void ObjectTemplate::ReadAll(const TemplateNode& node, ReadContext& ctx) const {
    AddComponents(node, *ctx.built);  // every component exists before any reference resolves
    ReadComponentFields(node, ctx);
}

void ObjectTemplate::AddComponents(const TemplateNode& node,
                                   const std::vector<GameObject*>& built) {
    GameObject* go = built[static_cast<size_t>(node.index)];
    // One extra slot for the Transform, which already sits at index 0. Component i of the node
    // therefore lands at i + 1, and ReadComponentFields relies on that position.
    go->components_.reserve(1 + node.components.size());
    for (const TemplateComponent& c : node.components)
        go->Attach(c.type->makeComponent());  // asleep
    for (const TemplateNode& child : node.children) AddComponents(child, built);
}

void ObjectTemplate::ReadComponentFields(const TemplateNode& node, ReadContext& ctx) const {
    GameObject* go = (*ctx.built)[static_cast<size_t>(node.index)];
    for (size_t i = 0; i < node.components.size(); ++i) {
        const TemplateComponent& c = node.components[i];
        Component* component = go->components_[i + 1].get();  // after the Transform
        // A field the JSON does not mention is not touched and keeps the value makeComponent gave
        // it.
        for (const auto& [field, value] : c.fields) {
            ctx.path = JsonPath(c.jsonPath, field->name);
            field->read(value, component, ctx);
        }
    }
    for (const TemplateNode& child : node.children) ReadComponentFields(child, ctx);
}

// Takes apart a tree that was never attached, children before parents. The child list is emptied
// before the object goes, because its pointers refer to Transforms that were just deleted.
void ObjectTemplate::DeleteTree(GameObject* go) {
    for (Transform* child : go->transform_->children_) DeleteTree(child->gameObject());
    go->transform_->children_.clear();
    delete go;
}

void ObjectTemplate::AttachRoot(GameObject* root, Transform* parent, Scene* scene) {
    // With a parent the `scene` argument is not used. Without one the object becomes a scene root,
    // in the active scene when none is given.
    if (parent) {
        root->transform_->parent_ = parent;
        parent->children_.push_back(root->transform_);
    } else {
        if (!scene) scene = &World::Current().Scenes().ActiveScene();
        root->scene_ = scene;
        scene->roots_.push_back(root);
    }
    // Cleared before the notification, so that code run on waking finds a finished object. The
    // links above come first because whether the root is active depends on where it hangs.
    root->building_ = false;
    Transform::NoteChange();
    if (root->ActiveInHierarchy()) World::Current().NotifyActivated(root);
}

GameObject* ObjectTemplate::Instantiate(Transform* parent) const {
    if (isScene_) throw LoadError(file_, "", "a scene file cannot be instantiated as an object");
    // One slot for each node, null until LinkTree fills it.
    std::vector<GameObject*> built(count_, nullptr);
    GameObject* root = LinkTree(root_, nullptr, built);
    try {
        ReadContext ctx;
        ctx.file = file_;
        ctx.assets = assets_;
        ctx.root = &root_;
        ctx.built = &built;
        ReadAll(root_, ctx);
    } catch (...) {
        // The tree is not linked to a scene or parent yet, so deleting it leaves no trace there;
        // the caller receives the original exception.
        DeleteTree(root);
        throw;
    }
    // Stays outside the try block: once attached, the root is listed in a scene or parent, and
    // DeleteTree would leave that entry dangling.
    AttachRoot(root, parent, nullptr);
    return root;
}

void ObjectTemplate::InstantiateInto(Scene& scene) const {
    if (!isScene_) throw LoadError(file_, "", "an object template is not a scene file");
    std::vector<GameObject*> built(count_, nullptr);
    std::vector<GameObject*> roots;
    // Starts at the children because the scene's own root node has no object.
    for (const TemplateNode& node : root_.children) roots.push_back(LinkTree(node, nullptr, built));
    try {
        ReadContext ctx;
        ctx.file = file_;
        ctx.assets = assets_;
        ctx.root = &root_;
        ctx.built = &built;
        // Finishes components for all roots before reading any field, so a field of the first
        // object can refer to a component of the last one.
        for (const TemplateNode& node : root_.children) AddComponents(node, built);
        for (const TemplateNode& node : root_.children) ReadComponentFields(node, ctx);
    } catch (...) {
        for (GameObject* r : roots) DeleteTree(r);
        throw;
    }
    // Attach all first so that wake-up code finds its siblings, then wake in file order.
    for (GameObject* r : roots) {
        r->scene_ = &scene;
        scene.roots_.push_back(r);
    }
    for (GameObject* r : roots) {
        Ref<GameObject> alive(r);
        if (!alive) continue;
        // Cleared one root at a time, so roots later in the file are still marked as building
        // while this one wakes.
        r->building_ = false;
        if (r->ActiveInHierarchy()) World::Current().NotifyActivated(r);
    }
}

}  // namespace engine
