#include "engine/core/screen.h"

namespace engine {
namespace {
int g_width = 540;
int g_height = 960;
}  // namespace

int Screen::Width() {
    return g_width;
}
int Screen::Height() {
    return g_height;
}
void Screen::SetSize(int width, int height) {
    g_width = width;
    g_height = height;
}

}  // namespace engine
