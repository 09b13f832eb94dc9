// ConfigAsset: the base of configuration and data assets (managers, data tables). Created once by
// the asset database from a JSON file under assets/data/, named after the file, alive for the
// whole run; may be referenced directly (no Ref needed). Creating one has no side effects.
#pragma once

#include "engine/core/object.h"

namespace engine {

class ConfigAsset : public Object {
  public:
    ~ConfigAsset() override = default;
};

}  // namespace engine

namespace engine {

// An editor-set reference to a configuration asset: assets live for the whole run, so this is a
// plain pointer, except that reaching through an unset one throws MissingReferenceError naming
// the type instead of crashing.
template <class T>
class AssetPtr {
  public:
    AssetPtr() = default;
    AssetPtr(std::nullptr_t) {}
    AssetPtr(T* asset) : ptr_(asset) {}

    T* Get() const { return ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }
    T* operator->() const { return Required(); }
    T& operator*() const { return *Required(); }
    T* Required() const {
        if (!ptr_) throw MissingReferenceError(ReadableTypeName(typeid(T)));
        return ptr_;
    }
    friend bool operator==(const AssetPtr& a, const AssetPtr& b) { return a.ptr_ == b.ptr_; }
    friend bool operator==(const AssetPtr& a, const T* b) { return a.ptr_ == b; }

  private:
    T* ptr_ = nullptr;
};

}  // namespace engine
