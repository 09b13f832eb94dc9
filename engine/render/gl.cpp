#include "engine/render/gl.h"

#include <SDL.h>

namespace engine::gl {

#define RUBOUT_GL_DEFINE(type, name, symbol) type name = nullptr;
RUBOUT_GL_FUNCTIONS(RUBOUT_GL_DEFINE)
#undef RUBOUT_GL_DEFINE

bool Load(const char** missing) {
#define RUBOUT_GL_LOAD(type, name, symbol)                                  \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress(#symbol));          \
    if (!name) {                                                            \
        if (missing) *missing = #symbol;                                    \
        return false;                                                       \
    }
    RUBOUT_GL_FUNCTIONS(RUBOUT_GL_LOAD)
#undef RUBOUT_GL_LOAD
    return true;
}

}  // namespace engine::gl
