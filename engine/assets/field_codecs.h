// The field codecs the loader knows: scalars, text, vectors, colours, lists, weak references to
// objects and components of the same file ("/Path/To/Object#ComponentType"), configuration assets
// ("asset:Key"), object templates ("prefab:path") and registered structs (JSON objects).
// Included by reflection.h; do not include directly.
#pragma once

#include <fmt/format.h>

#include <limits>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/assets/json.h"

namespace engine {

// Turns one JSON value into one C++ field. The field's type picks a FieldCodec specialisation at
// compile time, and its static Read checks the JSON kind and writes `out`. Compound types hand on
// to simpler ones: a list to the codec of its element, an enum to its underlying type, an AssetPtr
// to the raw pointer, a registered struct to ReadFields. The same ReadContext goes down through
// these calls and receives the complaint about bad input; the statements after ctx.Fail count on
// it not returning.
const ConfigAsset* LoadConfigForField(ReadContext& ctx, std::string_view key);
std::shared_ptr<const ObjectTemplate> LoadTemplateForField(ReadContext& ctx, std::string_view path);
// Resolves "/A/B" or "/A/B#Type" to an object and, when `componentType` is set, a component of it
// that is `componentType` (nullptr = any registered type allowed by the #suffix).
struct ResolvedRef {
    GameObject* object = nullptr;
    Component* component = nullptr;
};
// `pick` fetches the component of the wanted C++ type from the object that was found. The Ref
// codec passes GetComponent<T> in it, so this function needs no template parameter of its own.
// `requiredType` is null for plain object references.
ResolvedRef ResolveReference(ReadContext& ctx, const nlohmann::json& j, bool wantComponent,
                             const TypeInfo* requiredType,
                             const std::function<Component*(GameObject*)>& pick);

// A value named by a JSON string, one of `names`; fails listing the names there are.
template <class T, size_t N>
void ReadNamed(const nlohmann::json& j, T& out, ReadContext& ctx,
               const std::pair<const char*, T> (&names)[N]) {
    // Collects the names passed over so far. A match returns at once, so when the loop runs out
    // the list holds all N names for the message, quoted and separated by commas.
    std::string list;
    for (const auto& [name, value] : names) {
        if (j.is_string() && j.get_ref<const std::string&>() == name) {
            out = value;
            return;
        }
        list += (list.empty() ? "\"" : ", \"") + std::string(name) + "\"";
    }
    ctx.Fail(fmt::format("expected one of {}, got {}", list, j.dump()));
}

// Anything else: a registered plain struct, read from a JSON object of its fields.
template <class T, class Enable>
struct FieldCodec {
    static void Read(const nlohmann::json& j, T& out, ReadContext& ctx) {
        static_assert(std::is_class_v<T> && !std::is_base_of_v<Object, T>,
                      "no field codec for this type");
        // Registration is a run-time matter: a class nobody registered still compiles here and
        // fails when a file first gives a value for such a field.
        const TypeInfo* info = TypeRegistry::Instance().Find<T>();
        if (!info) ctx.Fail("the loader cannot read fields of type " + ReadableTypeName(typeid(T)));
        ReadFields(*info, j, &out, ctx);
    }
};

template <>
struct FieldCodec<bool> {
    // bool is an integral type, so it needs its own codec and is excluded from the integer one
    // below; 0 and 1 are refused here.
    static void Read(const nlohmann::json& j, bool& out, ReadContext& ctx) {
        if (!j.is_boolean()) ctx.Fail(fmt::format("expected true or false, got {}", JsonKind(j)));
        out = j.get<bool>();
    }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static void Read(const nlohmann::json& j, T& out, ReadContext& ctx) {
        // A float without a fraction counts as whole: 3.0 is read as 3, while 3.5 is refused.
        if (!j.is_number_integer() && !(j.is_number_float() && IsWhole(j.get<double>()))) {
            ctx.Fail(fmt::format("expected a whole number, got {}", JsonKind(j)));
        }
        // nlohmann stores a parsed non-negative integer as unsigned. Comparing at that width,
        // before the cast, keeps a large number from wrapping: 200 for an int8_t field is over 127
        // and fails instead of becoming -56.
        if (j.is_number_unsigned()) {
            auto v = j.get<unsigned long long>();
            if (v > static_cast<unsigned long long>(std::numeric_limits<T>::max()))
                ctx.Fail(fmt::format("the number {} is too large", v));
            out = static_cast<T>(v);
            return;
        }
        // Negative integers and whole floats get this far. For an unsigned field the minimum is 0,
        // so -1 fails here.
        double d = j.get<double>();
        if (d < static_cast<double>(std::numeric_limits<T>::min()) ||
            d > static_cast<double>(std::numeric_limits<T>::max()))
            ctx.Fail(fmt::format("the number {} is out of range", j.dump()));
        // An integer is converted from its own 64-bit value, not from `d`, because a double cannot
        // represent all integers beyond 2^53.
        out = j.is_number_integer() ? static_cast<T>(j.get<long long>()) : static_cast<T>(d);
    }
    static bool IsWhole(double d) { return d == static_cast<double>(static_cast<long long>(d)); }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static void Read(const nlohmann::json& j, T& out, ReadContext& ctx) {
        if (!j.is_number()) ctx.Fail(fmt::format("expected a number, got {}", JsonKind(j)));
        out = static_cast<T>(j.get<double>());
    }
};

// Enumerations are stored as their integer values.
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
    static void Read(const nlohmann::json& j, T& out, ReadContext& ctx) {
        // Reading into a local of the underlying type brings that codec's rules along: for an enum
        // over int, 2 and 2.0 are read and the string "2" is refused.
        std::underlying_type_t<T> v{};
        FieldCodec<std::underlying_type_t<T>>::Read(j, v, ctx);
        out = static_cast<T>(v);
    }
};

template <>
struct FieldCodec<std::string> {
    static void Read(const nlohmann::json& j, std::string& out, ReadContext& ctx) {
        if (!j.is_string()) ctx.Fail(fmt::format("expected a string, got {}", JsonKind(j)));
        out = j.get<std::string>();
    }
};

void ReadFloats(const nlohmann::json& j, float* out, size_t minCount, size_t maxCount,
                ReadContext& ctx, const char* what);

template <>
struct FieldCodec<Vector2> {
    static void Read(const nlohmann::json& j, Vector2& out, ReadContext& ctx) {
        ReadFloats(j, &out.x, 2, 2, ctx, "[x, y]");
    }
};

template <>
struct FieldCodec<Vector3> {
    static void Read(const nlohmann::json& j, Vector3& out, ReadContext& ctx) {
        // Set before reading because a list of two numbers supplies x and y alone: [3, 4] gives
        // (3, 4, 0), whatever z the field held before.
        out.z = 0;
        ReadFloats(j, &out.x, 2, 3, ctx, "[x, y] or [x, y, z]");
    }
};

// A colour is [r, g, b] or [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
template <>
struct FieldCodec<Color> {
    static void Read(const nlohmann::json& j, Color& out, ReadContext& ctx);
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static void Read(const nlohmann::json& j, std::vector<T>& out, ReadContext& ctx) {
        if (!j.is_array()) ctx.Fail(fmt::format("expected a list, got {}", JsonKind(j)));
        // The JSON list replaces the field's default contents; it is not appended to them.
        out.clear();
        out.reserve(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            // Lives for one iteration, so what it tells the context about index i is over before
            // the next element is read.
            ReadContext::Step step(ctx, i);
            // A fresh value for each element, so a struct that omits a member gets that member's
            // default and not the previous element's value. Reading into a local also lets
            // std::vector<bool> work, whose elements cannot be bound to a bool&.
            T value{};
            FieldCodec<T>::Read(j[i], value, ctx);
            out.push_back(std::move(value));
        }
    }
};

// A weak reference to an object or component in the same file; null for none.
template <class T>
struct FieldCodec<Ref<T>> {
    static void Read(const nlohmann::json& j, Ref<T>& out, ReadContext& ctx) {
        constexpr bool kObject = std::is_same_v<T, GameObject>;
        const TypeInfo* required = nullptr;
        // Stays null for a GameObject, and also when T itself is not registered; the cast further
        // down still enforces the type then.
        if constexpr (!kObject) required = TypeRegistry::Instance().Find<T>();
        ResolvedRef r =
            ResolveReference(ctx, j, !kObject, required, [](GameObject* go) -> Component* {
                if constexpr (kObject) {
                    return nullptr;
                } else {
                    return go->GetComponent<T>();
                }
            });
        if constexpr (kObject) {
            out = r.object;
        } else {
            // The checking pass runs on the parsed tree before any object is built, so there is no
            // component to store; the reference has been through ResolveReference by now all the
            // same. A null reference ends here too.
            if (ctx.Checking() || !r.component) {
                out = nullptr;
                return;
            }
            T* typed = dynamic_cast<T*>(r.component);
            if (!typed)
                ctx.Fail(fmt::format("the component at {} is not a {}", j.dump(),
                                     ReadableTypeName(typeid(T))));
            out = typed;
        }
    }
};

// A configuration asset, "asset:Key"; null for none.
template <class T>
struct FieldCodec<T*, std::enable_if_t<std::is_base_of_v<ConfigAsset, T>>> {
    static void Read(const nlohmann::json& j, T*& out, ReadContext& ctx) {
        // Cleared first, so JSON null means no asset even when the field had a default.
        out = nullptr;
        if (j.is_null()) return;
        if (!j.is_string() || !j.get_ref<const std::string&>().starts_with("asset:"))
            ctx.Fail(
                fmt::format("expected an asset reference \"asset:Name\", got {}", JsonKind(j)));
        const std::string& text = j.get_ref<const std::string&>();
        // The prefix "asset:" is 6 characters long, so "asset:Key" asks for "Key".
        const ConfigAsset* asset = LoadConfigForField(ctx, std::string_view(text).substr(6));
        // The cast gives null both for an asset of another type and for a null result, so either
        // one ends in the message below.
        auto* typed = dynamic_cast<const T*>(asset);
        if (!typed)
            ctx.Fail(
                fmt::format("asset '{}' is not a {}", text.substr(6), ReadableTypeName(typeid(T))));
        // The loader hands out const assets while fields hold T*, so the const is removed here and
        // nowhere earlier.
        out = const_cast<T*>(typed);
    }
};

template <class T>
struct FieldCodec<AssetPtr<T>> {
    static void Read(const nlohmann::json& j, AssetPtr<T>& out, ReadContext& ctx) {
        // The pointer codec does the parsing and the type check; a null result becomes an unset
        // AssetPtr, which throws when it is dereferenced.
        T* raw = nullptr;
        FieldCodec<T*>::Read(j, raw, ctx);
        out = raw;
    }
};

// An object template, "prefab:path/without/extension"; null for none.
template <>
struct FieldCodec<std::shared_ptr<const ObjectTemplate>> {
    static void Read(const nlohmann::json& j, std::shared_ptr<const ObjectTemplate>& out,
                     ReadContext& ctx) {
        out.reset();
        if (j.is_null()) return;
        if (!j.is_string() || !j.get_ref<const std::string&>().starts_with("prefab:"))
            ctx.Fail(
                fmt::format("expected a template reference \"prefab:path\", got {}", JsonKind(j)));
        // Skips the 7 characters of "prefab:", so "prefab:enemies/boss" asks for "enemies/boss".
        // The field shares ownership of the template and keeps it alive as long as it holds it.
        out =
            LoadTemplateForField(ctx, std::string_view(j.get_ref<const std::string&>()).substr(7));
    }
};

}  // namespace engine
