#include "fuzz/loader_fuzz_body.h"

#include <string_view>

#include "engine/assets/json.h"
#include "engine/assets/object_template.h"
#include "engine/core/world.h"

namespace fuzzing {
namespace {

class FuzzPart : public engine::Behaviour {
public:
    int count = 0;
    float weight = 0;
    bool flag = false;
    std::string label;
    engine::Color tint;
    engine::Vector3 offset;
    std::vector<int> numbers;
    engine::Ref<engine::GameObject> target;
    engine::Ref<FuzzPart> partner;
    std::vector<engine::Ref<engine::GameObject>> targets;
};

void RegisterFuzzTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    engine::RegisterEngineTypes();
    engine::TypeRegistry::Instance()
        .Component<FuzzPart>("FuzzPart")
        .Field("count", &FuzzPart::count)
        .Field("weight", &FuzzPart::weight)
        .Field("flag", &FuzzPart::flag)
        .Field("label", &FuzzPart::label)
        .Field("tint", &FuzzPart::tint)
        .Field("offset", &FuzzPart::offset)
        .Field("numbers", &FuzzPart::numbers)
        .Field("target", &FuzzPart::target)
        .Field("partner", &FuzzPart::partner)
        .Field("targets", &FuzzPart::targets);
}

}  // namespace

int LoadTemplateFromBytes(const uint8_t* data, size_t size) {
    RegisterFuzzTypes();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::shared_ptr<engine::ObjectTemplate> t;
    try {
        nlohmann::json json = engine::ParseJson(text, "fuzz.json");
        t = engine::ObjectTemplate::FromJson(json, "fuzz.json", nullptr);
    } catch (const engine::LoadError&) {
        return 0;
    }
    engine::World world;
    t->Instantiate();
    world.Step();
    return 0;
}

}  // namespace fuzzing
