/*
 * Looks up registered types and fields, fills C++ instances from JSON objects, and turns reference
 * strings into nodes, objects and components. ReadFields drives the reading: it finds each
 * member's FieldInfo along the base chain and calls its read function, which leads to codecs such
 * as the colour one here. The ReadContext handed along carries the JSON path, which Step extends
 * and restores, so that Fail names the exact spot. References serve two passes: with no built list
 * they are only validated against the template nodes, with one they yield live objects. Types must
 * be registered before a read looks them up.
 */
#include "engine/assets/reflection.h"

#include "engine/assets/asset_database.h"
#include "engine/assets/object_template.h"

namespace engine {

// ---- ReadContext --------------------------------------------------------------------------------

ReadContext::Step::Step(ReadContext& ctx, std::string_view member)
    : ctx_(ctx), length_(ctx.path.size()) {
    // The destructor restores the path by cutting it to length_, so JsonPath must only append to
    // the old path, and nested steps must end in reverse order.
    ctx.path = JsonPath(ctx.path, member);
}

ReadContext::Step::Step(ReadContext& ctx, size_t index) : ctx_(ctx), length_(ctx.path.size()) {
    ctx.path = JsonPath(ctx.path, index);
}

// Descends one name per segment: "/Picture/Cloud" looks for Picture among the root's children,
// then for Cloud among Picture's. For "/" nothing is left to look up and the root itself is
// returned.
const TemplateNode& ReadContext::FindNode(std::string_view objectPath) const {
    if (!root) Fail("an asset cannot refer to scene objects");
    if (objectPath.empty() || objectPath.front() != '/')
        Fail(fmt::format("expected an object path starting with '/', got '{}'", objectPath));
    const TemplateNode* node = root;
    std::string_view rest = objectPath.substr(1);
    while (!rest.empty()) {
        size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        // A trailing slash leaves an empty rest and ends the loop, so "/A/" finds the same node as
        // "/A", while "//A" yields an empty part and fails.
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty()) Fail(fmt::format("object path '{}' has an empty name in it", objectPath));
        const TemplateNode* next = nullptr;
        // Among siblings of the same name the first wins, and there is no going back to a later
        // one if the rest of the path is not found beneath it.
        for (const TemplateNode& child : node->children)
            if (child.name == part) {
                next = &child;
                break;
            }
        if (!next)
            Fail(fmt::format("no object at '{}' in this file ('{}' not found)", objectPath, part));
        node = next;
    }
    return *node;
}

// The built list must come from the same tree as the node, since the node's depth-first index is
// the only link between them.
GameObject* ReadContext::ObjectFor(const TemplateNode& node) const {
    return built ? (*built)[static_cast<size_t>(node.index)] : nullptr;
}

// ---- TypeInfo / TypeRegistry
// ----------------------------------------------------------------------

const FieldInfo* TypeInfo::FindField(std::string_view field) const {
    // A derived field hides a base field of the same name. The result points into the type's
    // vector, so it is valid only until that type gains fields or is registered again.
    for (const TypeInfo* t = this; t; t = t->base)
        for (const FieldInfo& f : t->fields)
            if (f.name == field) return &f;
    return nullptr;
}

// Compares addresses along the registered base chain, so C++ inheritance that was not declared
// with Base() does not count. A type is its own kind, and null matches nothing.
bool TypeInfo::IsA(const TypeInfo* other) const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == other) return true;
    return false;
}

std::string TypeInfo::FieldList() const {
    std::string list;
    for (const TypeInfo* t = this; t; t = t->base)
        for (const FieldInfo& f : t->fields) list += (list.empty() ? "" : ", ") + f.name;
    return list.empty() ? "none" : list;
}

TypeRegistry& TypeRegistry::Instance() {
    static TypeRegistry registry;
    return registry;
}

TypeInfo& TypeRegistry::Add(std::string name, TypeKind kind, std::type_index type) {
    auto it = byName_.find(name);
    if (it != byName_.end()) {
        if (it->second->type != type) throw std::logic_error("type name registered twice: " + name);
        // Registering again replaces the description (idempotent registration functions).
        it->second->fields.clear();
        it->second->base = nullptr;
        // The same object is handed back, so base pointers held by derived types stay valid. Its
        // fields and base must be declared anew.
        return *it->second;
    }
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    info->kind = kind;
    info->type = type;
    // Taken before the pointer is moved into the map; the TypeInfo stays where it is on the heap,
    // so byType_ and the builders can keep its address.
    TypeInfo& ref = *info;
    // A class registered under a second name is found by both names, but lookup by C++ type then
    // gives the newest entry.
    byType_[type] = &ref;
    byName_.emplace(std::move(name), std::move(info));
    return ref;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::Find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

// Matches the exact dynamic type: an object of an unregistered subclass gives null, not its
// registered base.
const TypeInfo* TypeRegistry::TypeOf(const engine::Component& component) const {
    return Find(std::type_index(typeid(component)));
}

// ---- reading fields -----------------------------------------------------------------------------

bool IsComment(std::string_view key) {
    return key.starts_with("//");
}

// The instance must really be of the described type, because the readers cast the bare pointer.
// Inherited readers cast the same address to the base, so the base must start where the object
// does. Members absent from the JSON keep their values, and a fault midway leaves the earlier ones
// set.
void ReadFields(const TypeInfo& type, const nlohmann::json& object, void* instance,
                ReadContext& ctx, std::initializer_list<std::string_view> skip) {
    if (!object.is_object())
        ctx.Fail(fmt::format("expected an object with the fields of '{}', got {}", type.name,
                             JsonKind(object)));
    for (auto& [key, value] : object.items()) {
        if (IsComment(key)) continue;
        bool skipped = false;
        for (std::string_view s : skip) skipped |= key == s;
        if (skipped) continue;
        // Entered before the lookup, so an unknown member is reported at its own path.
        ReadContext::Step step(ctx, key);
        const FieldInfo* field = type.FindField(key);
        if (!field)
            ctx.Fail(fmt::format("'{}' has no field '{}' (its fields: {})", type.name, key,
                                 type.FieldList()));
        field->read(value, instance, ctx);
    }
}

// ---- codecs -------------------------------------------------------------------------------------

void ReadFloats(const nlohmann::json& j, float* out, size_t minCount, size_t maxCount,
                ReadContext& ctx, const char* what) {
    // The caller's array needs room for maxCount floats. A shorter input leaves the tail
    // untouched, which is how a three-number colour keeps its alpha of 1.
    if (!j.is_array() || j.size() < minCount || j.size() > maxCount)
        ctx.Fail(fmt::format("expected {} (numbers), got {}", what, JsonKind(j)));
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) {
            ReadContext::Step step(ctx, i);
            ctx.Fail(fmt::format("expected a number, got {}", JsonKind(j[i])));
        }
        out[i] = static_cast<float>(j[i].get<double>());
    }
}

void FieldCodec<Color>::Read(const nlohmann::json& j, Color& out, ReadContext& ctx) {
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        auto hex = [&](size_t at) -> float {
            int v = 0;
            for (size_t k = at; k < at + 2; ++k) {
                char c = s[k];
                int d = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
                if (d < 0)
                    ctx.Fail(fmt::format(
                        "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got \"{}\"", s));
                v = v * 16 + d;
            }
            return static_cast<float>(v) / 255.0f;
        };
        // The length is checked before hex indexes the string. "#FF8000" has 7 characters: FF
        // gives 255/255 = 1, 80 gives 128/255, about 0.502, 00 gives 0, and alpha defaults to 1.
        if (s.size() != 7 && s.size() != 9)
            ctx.Fail(fmt::format("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got \"{}\"", s));
        if (s[0] != '#')
            ctx.Fail(fmt::format("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got \"{}\"", s));
        out = {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f};
        return;
    }
    float c[4] = {1, 1, 1, 1};
    ReadFloats(j, c, 3, 4, ctx, "a colour [r, g, b] or [r, g, b, a]");
    // Array components are taken as they are, neither divided by 255 nor clamped.
    out = {c[0], c[1], c[2], c[3]};
}

const ConfigAsset* LoadConfigForField(ReadContext& ctx, std::string_view key) {
    if (!ctx.assets) ctx.Fail("asset references need an asset database");
    try {
        return ctx.assets->GetConfig(key);
    } catch (const LoadError& e) {
        // Thrown again from this context, so the error names the referring file and field and
        // keeps the asset's own message inside. Exceptions other than LoadError pass through.
        ctx.Fail(fmt::format("asset '{}' could not be loaded: {}", key, e.what()));
    }
}

std::shared_ptr<const ObjectTemplate> LoadTemplateForField(ReadContext& ctx,
                                                           std::string_view path) {
    if (!ctx.assets) ctx.Fail("template references need an asset database");
    try {
        return ctx.assets->LoadTemplate(path);
    } catch (const LoadError& e) {
        ctx.Fail(fmt::format("template '{}' could not be loaded: {}", path, e.what()));
    }
}

// Splits "path#Type", finds the node, checks the type against the template, and only then touches
// live objects. JSON null gives an empty result, as does a successful check, so callers must
// accept one in both cases.
ResolvedRef ResolveReference(ReadContext& ctx, const nlohmann::json& j, bool wantComponent,
                             const TypeInfo* requiredType,
                             const std::function<Component*(GameObject*)>& pick) {
    ResolvedRef r;
    if (j.is_null()) return r;
    if (!j.is_string())
        ctx.Fail(fmt::format("expected an object path such as \"/Picture/Cloud{}\", got {}",
                             wantComponent ? "#Type" : "", JsonKind(j)));
    std::string_view text = j.get_ref<const std::string&>();
    std::string_view path = text, typeName;
    // The first '#' ends the path. With nothing after it, as in "/A#", the reference counts as
    // naming no type.
    if (auto hash = text.find('#'); hash != std::string_view::npos) {
        path = text.substr(0, hash);
        typeName = text.substr(hash + 1);
        if (!wantComponent)
            ctx.Fail(fmt::format("expected an object path without '#', got '{}'", text));
    }
    const TemplateNode& node = ctx.FindNode(path);
    const TypeInfo* named = nullptr;
    if (!typeName.empty()) {
        named = TypeRegistry::Instance().Find(typeName);
        if (!named) ctx.Fail(fmt::format("unknown component type '{}' in '{}'", typeName, text));
        if (requiredType && !named->IsA(requiredType))
            ctx.Fail(fmt::format("'{}' is not a {}", typeName, requiredType->name));
    }
    if (wantComponent) {
        // The node must carry a matching component.
        const TypeInfo* want = named ? named : requiredType;
        // Position, rotation and scale belong to the node itself rather than to its component
        // list, so a Transform is not searched for there. With no named or required type, the
        // decision is left to pick.
        if (want && want->name != "Transform") {
            bool found = false;
            for (const TemplateComponent& c : node.components) found |= c.type->IsA(want);
            if (!found)
                ctx.Fail(fmt::format("the object at '{}' has no {} component", path, want->name));
        }
    }
    // Everything below needs built objects, which do not exist during a check.
    if (ctx.Checking()) return r;
    r.object = ctx.ObjectFor(node);
    // An empty result would read as a JSON null, so a node without an object has to fail instead.
    if (!r.object) ctx.Fail(fmt::format("'{}' names no object", path));
    if (wantComponent) {
        if (named) {
            // The first component of the named type or one derived from it wins; unregistered ones
            // are passed over. The pointer is borrowed, and the object keeps ownership.
            for (const auto& c : r.object->Components()) {
                const TypeInfo* t = TypeRegistry::Instance().TypeOf(*c);
                if (t && t->IsA(named)) {
                    r.component = c.get();
                    break;
                }
            }
        } else {
            // Only a reference without a type name gets here, so pick is never asked to honour
            // one.
            r.component = pick(r.object);
        }
        if (!r.component)
            ctx.Fail(fmt::format("the object at '{}' has no matching component", path));
    }
    return r;
}

}  // namespace engine
