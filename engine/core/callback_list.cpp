#include "engine/core/callback_list.h"

#include "engine/core/log.h"
#include "engine/core/trace.h"

namespace engine {

void CallbackList::Add(Object* owner, const void* token, std::function<void()> call) {
    Key key{};
    std::memcpy(key.data(), &token, sizeof(token));
    handlers_.push_back({Ref<Object>(owner), key, typeid(void), std::move(call), owner == nullptr});
}

void CallbackList::Remove(Object* owner, const void* token) {
    Key key{};
    std::memcpy(key.data(), &token, sizeof(token));
    RemoveLast(owner, key, typeid(void));
}

void CallbackList::RemoveLast(Object* owner, const Key& key, std::type_index type) {
    for (auto it = handlers_.rbegin(); it != handlers_.rend(); ++it) {
        bool sameOwner = it->ownerless ? owner == nullptr : it->owner.Get() == owner;
        if (sameOwner && it->key == key && it->ownerType == type) {
            handlers_.erase(std::next(it).base());
            return;
        }
    }
}

int CallbackList::Raise() {
    // Owners die only at the end of a frame, so the handlers alive now are the ones that run;
    // the trace line goes first so that nested raises follow the raise that caused them.
    int alive = 0;
    for (const Handler& h : handlers_) alive += (h.ownerless || h.owner) ? 1 : 0;
    if (!name_.empty() && Trace::Active()) {
        Trace::Emit("event", {{"name", name_}, {"handlers", alive}});
    }
    if (handlers_.empty()) return 0;
    int ran = 0;
    const std::vector<Handler> snapshot = handlers_;
    for (const Handler& h : snapshot) {
        if (!h.ownerless && !h.owner) continue;  // owner destroyed
        ++ran;
        try {
            h.call();
        } catch (...) {
            Log::Exception(std::current_exception());
        }
    }
    return ran;
}

}  // namespace engine
