// Field reflection: the registry of component, asset and plain-struct types that JSON can name,
// and the codecs that set their editor fields from JSON. A codec reads one JSON value into one
// C++ value and reports a fault as a LoadError naming the file, the JSON path and what was
// expected. Register types explicitly (see RegisterEngineTypes in engine/engine_types.h); add a
// FieldCodec specialisation to teach the loader a new field type.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/assets/config_asset.h"
#include "engine/assets/load_error.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"

namespace engine {

class AssetDatabase;
class ObjectTemplate;
struct TemplateNode;

// Where a value is being read, and how references resolve there.
class ReadContext {
  public:
    std::string file;
    std::string path;  // JSON pointer of the value being read
    AssetDatabase* assets = nullptr;
    // The object tree references resolve against (nullptr inside a configuration asset).
    const TemplateNode* root = nullptr;
    // The objects built for the nodes, by node index; nullptr while only checking.
    const std::vector<GameObject*>* built = nullptr;

    bool Checking() const { return built == nullptr; }
    [[noreturn]] void Fail(const std::string& problem) const {
        throw LoadError(file, path, problem);
    }

    // Scoped step into a member or element of the current value.
    class Step {
      public:
        Step(ReadContext& ctx, std::string_view member);
        Step(ReadContext& ctx, size_t index);
        ~Step() { ctx_.path.resize(length_); }
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

      private:
        ReadContext& ctx_;
        size_t length_;
    };

    // The node at an object path ("/", "/A/B"); fails with a clear message when absent.
    const TemplateNode& FindNode(std::string_view objectPath) const;
    GameObject* ObjectFor(const TemplateNode& node) const;
};

// Reads one JSON value into a C++ value. Specialise for new field types (field_codecs.h).
template <class T, class Enable = void>
struct FieldCodec;

struct FieldInfo {
    std::string name;
    std::function<void(const nlohmann::json&, void* object, ReadContext&)> read;
    // Validates without an object (reads into a temporary).
    std::function<void(const nlohmann::json&, ReadContext&)> check;
};

enum class TypeKind { Component, Asset, Struct };

struct TypeInfo {
    std::string name;
    TypeKind kind = TypeKind::Struct;
    std::type_index type = typeid(void);
    const TypeInfo* base = nullptr;
    std::vector<FieldInfo> fields;
    std::function<std::unique_ptr<Component>()> makeComponent;
    std::function<std::unique_ptr<ConfigAsset>()> makeAsset;

    // Own fields first, then the base's.
    const FieldInfo* FindField(std::string_view field) const;
    bool IsA(const TypeInfo* other) const;
    // Every field name, own and inherited, for messages.
    std::string FieldList() const;
};

template <class T>
class TypeBuilder;

class TypeRegistry {
  public:
    static TypeRegistry& Instance();

    template <class T>
    TypeBuilder<T> Component(std::string name);
    template <class T>
    TypeBuilder<T> Asset(std::string name);
    template <class T>
    TypeBuilder<T> Struct(std::string name);

    const TypeInfo* Find(std::string_view name) const;
    const TypeInfo* Find(std::type_index type) const;
    template <class T>
    const TypeInfo* Find() const {
        return Find(std::type_index(typeid(T)));
    }
    // The registered type of a live component (its most derived registered class).
    const TypeInfo* TypeOf(const engine::Component& component) const;

    TypeInfo& Add(std::string name, TypeKind kind, std::type_index type);

  private:
    std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> byName_;
    std::map<std::type_index, TypeInfo*> byType_;
};

template <class T>
class TypeBuilder {
  public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    // An editor field: the JSON member `name` sets `member`.
    template <class C, class M>
    requires std::is_base_of_v<C, T> TypeBuilder& Field(std::string name, M C::*member) {
        FieldInfo f;
        f.name = std::move(name);
        f.read = [member](const nlohmann::json& j, void* object, ReadContext& ctx) {
            FieldCodec<M>::Read(j, static_cast<T*>(object)->*member, ctx);
        };
        f.check = [](const nlohmann::json& j, ReadContext& ctx) {
            M scratch{};
            FieldCodec<M>::Read(j, scratch, ctx);
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }
    // The behaviour's "enabled" switch: a JSON boolean, true when absent.
    TypeBuilder& Enabled() requires std::is_base_of_v<engine::Behaviour, T>;
    // Inherit the fields of a registered base type.
    template <class B>
    requires std::is_base_of_v<B, T> TypeBuilder& Base() {
        info_.base = TypeRegistry::Instance().Find<B>();
        if (!info_.base)
            throw std::logic_error("base type of " + info_.name + " is not registered");
        return *this;
    }

  private:
    TypeInfo& info_;
};

template <class T>
TypeBuilder<T> TypeRegistry::Component(std::string name) {
    static_assert(std::is_base_of_v<engine::Component, T>);
    TypeInfo& info = Add(std::move(name), TypeKind::Component, typeid(T));
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
        info.makeComponent = [] { return std::unique_ptr<engine::Component>(new T()); };
    }
    return TypeBuilder<T>(info);
}

template <class T>
TypeBuilder<T> TypeRegistry::Asset(std::string name) {
    static_assert(std::is_base_of_v<ConfigAsset, T>);
    TypeInfo& info = Add(std::move(name), TypeKind::Asset, typeid(T));
    if constexpr (!std::is_abstract_v<T>) {
        info.makeAsset = [] { return std::unique_ptr<ConfigAsset>(new T()); };
    }
    return TypeBuilder<T>(info);
}

template <class T>
TypeBuilder<T> TypeRegistry::Struct(std::string name) {
    return TypeBuilder<T>(Add(std::move(name), TypeKind::Struct, typeid(T)));
}

// JSON has no comments: a member whose name starts with "//" is one, and every reader skips it.
bool IsComment(std::string_view key);

// Reads the members of a JSON object into a registered struct/asset/component instance:
// unknown members fail naming the type and its fields.
void ReadFields(const TypeInfo& type, const nlohmann::json& object, void* instance,
                ReadContext& ctx, std::initializer_list<std::string_view> skip = {});

}  // namespace engine

#include "engine/assets/field_codecs.h"

namespace engine {

// Defined after the field codecs, which it reads the boolean with.
template <class T>
TypeBuilder<T>& TypeBuilder<T>::Enabled() requires std::is_base_of_v<engine::Behaviour, T> {
    FieldInfo f;
    f.name = "enabled";
    f.read = [](const nlohmann::json& j, void* object, ReadContext& ctx) {
        bool v = true;
        FieldCodec<bool>::Read(j, v, ctx);
        static_cast<engine::Behaviour*>(static_cast<T*>(object))->SetEnabled(v);
    };
    f.check = [](const nlohmann::json& j, ReadContext& ctx) {
        bool v = true;
        FieldCodec<bool>::Read(j, v, ctx);
    };
    info_.fields.push_back(std::move(f));
    return *this;
}

}  // namespace engine
