/*
 * Checks start-up input before anything uses it. ReadBuildList loads build.json through the
 * database's reader and passes it to ParseBuildList, which keeps the entries in file order and
 * throws at the first fault; ParseSize reports a bad text by returning false instead.
 */
#include "tools/runner/launch_inputs.h"

#include <cstdio>

#include "engine/assets/json.h"

namespace runner {

bool ParseSize(const std::string& text, int& width, int& height) {
    unsigned w = 0, h = 0;
    char x = 0, extra = 0;
    // Exactly three conversions must succeed: "800x600" gives 3, "800x" gives 2, and "800x600p"
    // gives 4 because `extra` catches the tail.
    if (std::sscanf(text.c_str(), "%u%c%u%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X'))
        return false;
    if (w < kMinBackBufferSide || h < kMinBackBufferSide || w > kMaxBackBufferSide ||
        h > kMaxBackBufferSide)
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

std::vector<engine::SceneEntry> ParseBuildList(const nlohmann::json& json,
                                               const std::string& file) {
    // The json is const, and operator[] on a missing key of a const object is undefined, so
    // contains() has to come first.
    if (!json.is_object() || !json.contains("scenes") || !json["scenes"].is_array())
        throw engine::LoadError(file, "",
                                "expected {\"scenes\": [{\"name\": ..., \"file\": ...}]}");
    std::vector<engine::SceneEntry> scenes;
    const auto& list = json["scenes"];
    for (size_t i = 0; i < list.size(); ++i) {
        const auto& e = list[i];
        std::string at = engine::JsonPath("/scenes", i);
        // The size test also refuses entries with additional keys.
        if (!e.is_object() || !e.contains("name") || !e["name"].is_string() ||
            !e.contains("file") || !e["file"].is_string() || e.size() != 2)
            throw engine::LoadError(file, at,
                                    "expected {\"name\": \"Scene\", \"file\": \"scenes/scene\"}");
        scenes.push_back({e["name"].get<std::string>(), e["file"].get<std::string>()});
    }
    if (scenes.empty())
        throw engine::LoadError(file, "/scenes", "the build list needs at least one scene");
    return scenes;
}

std::vector<engine::SceneEntry> ReadBuildList(const engine::AssetDatabase& db) {
    return ParseBuildList(engine::LoadJsonAsset(db.Reader(), "build.json"),
                          db.Reader().PathOf("build.json").string());
}

}  // namespace runner
