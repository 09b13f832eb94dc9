// ValueCallbackList<T>: the one-argument sibling of CallbackList, for widget notifications that
// carry a value (a slider's new value, an input field's text). Handlers are bound to an owner,
// added at the end, removed by owner and token (last occurrence); a raise runs a snapshot, skips
// handlers whose owner is gone and guards each one (an exception is logged, the next one runs).
#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/object.h"

namespace engine {

template <class T>
class ValueCallbackList {
  public:
    // Adds `call` for `owner` (nullptr: lives as long as the list). `token` (any address)
    // identifies the handler for Remove together with the owner.
    void Add(Object* owner, const void* token, std::function<void(const T&)> call) {
        AddKeyed(owner, KeyOf(token), std::move(call));
    }
    // Adds `owner->method(value)`; removed with Remove(owner, method).
    template <class O>
    void Add(O* owner, void (O::*method)(T)) {
        AddKeyed(owner, KeyOf(method), [owner, method](const T& v) { (owner->*method)(v); });
    }
    template <class O>
    void Remove(O* owner, void (O::*method)(T)) {
        RemoveKeyed(owner, KeyOf(method));
    }
    // Removes the last handler added with this owner and token; nothing when absent.
    void Remove(Object* owner, const void* token) { RemoveKeyed(owner, KeyOf(token)); }

    // Runs the handlers in order with `value`; returns how many ran.
    int Raise(const T& value) {
        if (handlers_.empty()) return 0;
        const std::vector<Handler> snapshot = handlers_;
        int ran = 0;
        for (const Handler& h : snapshot) {
            if (!h.ownerless && !h.owner) continue;
            ++ran;
            try {
                h.call(value);
            } catch (...) {
                Log::Exception(std::current_exception());
            }
        }
        return ran;
    }

    bool Empty() const { return handlers_.empty(); }
    size_t Count() const { return handlers_.size(); }
    void Clear() { handlers_.clear(); }

  private:
    using Key = std::array<unsigned char, 2 * sizeof(void*)>;
    template <class M>
    static Key KeyOf(M m) {
        static_assert(sizeof(M) <= sizeof(Key), "member function pointer too large");
        Key key{};
        std::memcpy(key.data(), &m, sizeof(M));
        return key;
    }
    void AddKeyed(Object* owner, Key key, std::function<void(const T&)> call) {
        handlers_.push_back({Ref<Object>(owner), owner == nullptr, key, std::move(call)});
    }
    void RemoveKeyed(Object* owner, const Key& key) {
        for (auto it = handlers_.rbegin(); it != handlers_.rend(); ++it) {
            bool sameOwner = it->ownerless ? owner == nullptr : it->owner.Get() == owner;
            if (sameOwner && it->key == key) {
                handlers_.erase(std::next(it).base());
                return;
            }
        }
    }

    struct Handler {
        Ref<Object> owner;
        bool ownerless;
        Key key;
        std::function<void(const T&)> call;
    };
    std::vector<Handler> handlers_;
};

}  // namespace engine
