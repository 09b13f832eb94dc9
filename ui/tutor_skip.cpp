/*
 * Hides a hint sprite while the pointer is held, and separately logs a folder's entry count
 * followed by a marker for each read-only entry.
 */
#include "ui/tutor_skip.h"

#include <filesystem>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/platform/os.h"
#include "engine/render/sprite_renderer.h"

namespace game {

void TutorSkip::Start() {
    _spriteRenderer = GetComponent<engine::SpriteRenderer>();
}

void TutorSkip::Update() {
    _spriteRenderer->SetEnabled(!engine::Input::PointerHeld());
}

namespace {

// No write permission for anyone.
bool ReadOnly(const std::filesystem::path& entry) {
    // The error_code overload reports failure without throwing; an entry whose status cannot be
    // read counts as not read-only.
    std::error_code error;
    const auto perms = std::filesystem::symlink_status(entry, error).permissions();
    if (error) return false;
    using P = std::filesystem::perms;
    // Mode 0444 gives true, 0644 gives false because the owner may write. For a symbolic link, the
    // link itself is examined.
    return (perms & (P::owner_write | P::group_write | P::others_write)) == P::none;
}

}  // namespace

void FindInDirectory::Start() {
    const std::vector<std::string> entries = engine::Os::ListDirectory(path);
    engine::Log::Info(std::to_string(entries.size()));
    for (const std::string& name : entries)
        if (ReadOnly(std::filesystem::path(path) / name))
            engine::Log::Info(std::to_string(kReadOnlyMarker));
}

}  // namespace game
