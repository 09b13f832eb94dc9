#include "engine/render/gl.h"

#include <SDL.h>

namespace engine::gl {

#define RUBOUT_GL_DEFINE(type, name, symbol) type name = nullptr;
RUBOUT_GL_FUNCTIONS(RUBOUT_GL_DEFINE)
#undef RUBOUT_GL_DEFINE

bool Load(const char** missing) {
// `type` is a cast's target type and `name` the variable assigned: neither takes parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define RUBOUT_GL_LOAD(type, name, symbol)                         \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress(#symbol)); \
    if (!name) {                                                   \
        if (missing) *missing = #symbol;                           \
        return false;                                              \
    }
    // NOLINTEND(bugprone-macro-parentheses)
    RUBOUT_GL_FUNCTIONS(RUBOUT_GL_LOAD)
#undef RUBOUT_GL_LOAD
    return true;
}

}  // namespace engine::gl
