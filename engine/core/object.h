// Object: the base of everything with a name and an identity (scene objects, components,
// configuration assets), and Ref<T>, the weak handle that reads empty once its target is gone.
// Not the place for lifecycle rules: see game_object.h and component.h.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

namespace engine {

// Reaching through an empty Ref (or an absent singleton) throws this, naming the type.
class MissingReferenceError : public std::runtime_error {
  public:
    explicit MissingReferenceError(const std::string& typeName)
        : std::runtime_error("MissingReferenceException: the object of type '" + typeName +
                             "' has been destroyed or was never assigned") {}
};

// Readable name of a C++ type ("engine::GameObject" -> "GameObject").
std::string ReadableTypeName(const std::type_info& type);

// A generation-checked slot: what Ref<T> holds besides the pointer.
struct ObjectHandle {
    uint32_t slot = 0;  // 0 means none
    uint32_t generation = 0;
    bool operator==(const ObjectHandle&) const = default;
};

class Object {
  public:
    explicit Object(std::string name = {});
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    // Unique for the run; never reused.
    int InstanceId() const { return instanceId_; }
    ObjectHandle Handle() const { return handle_; }

    // True while the C++ object exists (false is never observed through a raw pointer; use Ref).
    // Inline: every Ref read asks it.
    static bool IsAlive(ObjectHandle handle) {
        return handle.slot != 0 && handle.slot < slotCount_ &&
               slots_[handle.slot].generation == handle.generation &&
               slots_[handle.slot].object != nullptr;
    }
    // The live object behind a handle, or nullptr.
    static Object* Resolve(ObjectHandle handle);
    // How many objects are alive (diagnostics and leak tests).
    static size_t LiveCount();

    // One place of the registry that hands out handles.
    struct Slot {
        Object* object = nullptr;
        uint32_t generation = 1;
    };

  private:
    friend struct ObjectRegistry;
    // The registry's places as IsAlive reads them, set again whenever the table grows.
    inline static const Slot* slots_ = nullptr;
    inline static size_t slotCount_ = 0;

    std::string name_;
    int instanceId_;
    ObjectHandle handle_;
};

// Weak handle to an Object: empty once the target is destroyed; reaching through an empty Ref
// throws MissingReferenceError naming T. Cheap to copy; never owns.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : ptr_(target), handle_(target ? target->Handle() : ObjectHandle{}) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : Ref(other.Get()) {}

    // The target, or nullptr when empty or destroyed.
    T* Get() const { return ptr_ && Object::IsAlive(handle_) ? ptr_ : nullptr; }
    explicit operator bool() const { return Get() != nullptr; }
    T* operator->() const { return Required(); }
    T& operator*() const { return *Required(); }
    // The target; throws MissingReferenceError when it is gone.
    T* Required() const {
        T* p = Get();
        if (!p) throw MissingReferenceError(ReadableTypeName(typeid(T)));
        return p;
    }
    void Reset() { *this = Ref(); }

    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

  private:
    T* ptr_ = nullptr;
    ObjectHandle handle_;
};

}  // namespace engine
