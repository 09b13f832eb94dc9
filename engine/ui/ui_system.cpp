#include "engine/ui/ui_system.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/screen.h"
#include "engine/render/graphics.h"
#include "engine/render/scene_renderer.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"

namespace engine {

UiSystem::UiSystem(World& world, SceneRenderer* renderer) : world_(world), renderer_(renderer) {
    world_.AddSystem(this);
    if (renderer_) hook_ = renderer_->AddOverlay([this] { DrawCanvases(); });
}

UiSystem::~UiSystem() {
    if (renderer_) renderer_->RemoveHook(hook_);
    world_.RemoveSystem(this);
}

void UiSystem::UiDispatch() {
    if (EventSystem* es = EventSystem::Current()) es->Process(world_.GetInput());
}

void UiSystem::DrawCanvases() {
    if (!renderer_) return;
    const std::vector<CanvasItem>& items = Canvas::DrawList();
    if (items.empty()) return;
    // Back-buffer pixels to clip space.
    const float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
    Matrix4x4 m;
    m.m[0][0] = 2 / w;
    m.m[1][1] = 2 / h;
    m.m[3][0] = -1;
    m.m[3][1] = -1;
    renderer_->Begin(m);
    UiDrawContext ctx(*renderer_, *Graphics::DefaultSpriteMaterial());
    const Canvas* scaled = nullptr;
    for (const CanvasItem& item : items) {
        if (item.alpha <= 0) continue;
        if (item.canvas != scaled) {
            scaled = item.canvas;
            ctx.scaleFactor = scaled->ScaleFactor();
        }
        ctx.groupAlpha = item.alpha;
        try {
            item.graphic->Draw(ctx);
        } catch (...) {
            Log::Exception(std::current_exception());
        }
    }
    renderer_->Flush();
}

}  // namespace engine
