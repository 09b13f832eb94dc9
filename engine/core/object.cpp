#include "engine/core/object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace engine {

struct ObjectRegistry {
    std::vector<Object::Slot> slots = std::vector<Object::Slot>(1);  // slot 0 is never used
    std::vector<uint32_t> freeSlots;
    size_t live = 0;
    int nextInstanceId = 1;

    void Publish() const {
        Object::slots_ = slots.data();
        Object::slotCount_ = slots.size();
    }
};

namespace {

ObjectRegistry& TheRegistry() {
    static ObjectRegistry registry;
    return registry;
}

}  // namespace

std::string ReadableTypeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    // Only the outer name loses its namespace: "ns::Box<ns::Item>" -> "Box<ns::Item>".
    auto colon = name.rfind("::", name.find('<'));
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

Object::Object(std::string name) : name_(std::move(name)) {
    ObjectRegistry& r = TheRegistry();
    instanceId_ = r.nextInstanceId++;
    uint32_t slot;
    if (!r.freeSlots.empty()) {
        slot = r.freeSlots.back();
        r.freeSlots.pop_back();
    } else {
        slot = static_cast<uint32_t>(r.slots.size());
        r.slots.emplace_back();
        r.Publish();
    }
    r.slots[slot].object = this;
    handle_ = {slot, r.slots[slot].generation};
    ++r.live;
}

Object::~Object() {
    ObjectRegistry& r = TheRegistry();
    Object::Slot& s = r.slots[handle_.slot];
    s.object = nullptr;
    ++s.generation;
    r.freeSlots.push_back(handle_.slot);
    --r.live;
}

Object* Object::Resolve(ObjectHandle handle) {
    return IsAlive(handle) ? TheRegistry().slots[handle.slot].object : nullptr;
}

size_t Object::LiveCount() {
    return TheRegistry().live;
}

}  // namespace engine
