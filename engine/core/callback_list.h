// CallbackList: an ordered list of parameterless handlers bound to owners. Handlers are added at
// the end, removed by their last occurrence, compared by owner and operation; a raise runs a
// snapshot, so changes during a raise only affect later raises; a handler whose owner has been
// destroyed is skipped; each handler runs inside a guard that logs an exception and goes on.
#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/object.h"

namespace engine {

class CallbackList {
  public:
    // `name` appears in the trace ("event" lines) on every raise; empty = not traced.
    explicit CallbackList(std::string name = {}) : name_(std::move(name)) {}

    // Adds `owner->method()` at the end (a handler added twice runs twice).
    template <class T>
    void Add(T* owner, void (T::*method)()) {
        handlers_.push_back({Ref<Object>(owner), KeyOf(method), typeid(T),
                             [owner, method] { (owner->*method)(); }});
    }
    // Removes the last occurrence of `owner->method`; nothing when absent.
    template <class T>
    void Remove(T* owner, void (T::*method)()) {
        RemoveLast(owner, KeyOf(method), typeid(T));
    }
    // A handler that is not a member function: `token` (any address, e.g. of a static or a
    // member) identifies the operation for removal together with `owner` (may be nullptr).
    void Add(Object* owner, const void* token, std::function<void()> call);
    void Remove(Object* owner, const void* token);

    // Runs the handlers in order; returns how many ran. Writes an "event" trace line when named.
    int Raise();

    bool Empty() const { return handlers_.empty(); }
    size_t Count() const { return handlers_.size(); }
    void Clear() { handlers_.clear(); }
    const std::string& Name() const { return name_; }

  private:
    using Key = std::array<unsigned char, 2 * sizeof(void*)>;
    struct Handler {
        Ref<Object> owner;
        Key key;
        std::type_index ownerType;
        std::function<void()> call;
        bool ownerless = false;
    };

    template <class M>
    static Key KeyOf(M method) {
        static_assert(sizeof(M) <= sizeof(Key), "member function pointer too large");
        Key key{};
        std::memcpy(key.data(), &method, sizeof(M));
        return key;
    }
    void RemoveLast(Object* owner, const Key& key, std::type_index type);

    std::string name_;
    std::vector<Handler> handlers_;
};

}  // namespace engine
