/*
 * Fills the shared type registry with Transform and then the audio, render and UI component types.
 */
#include "engine/engine_types.h"

#include "engine/assets/reflection.h"
#include "engine/audio/audio_source.h"
#include "engine/core/transform.h"
#include "engine/render/render_fields.h"
#include "engine/ui/ui_fields.h"

namespace engine {

void RegisterEngineTypes() {
    TypeRegistry& r = TypeRegistry::Instance();
    // Looked up first, so a repeat call does not register Transform again.
    if (!r.Find("Transform")) r.Component<Transform>("Transform");
    RegisterAudioTypes();
    RegisterRenderTypes();
    RegisterUiTypes();
}

}  // namespace engine
