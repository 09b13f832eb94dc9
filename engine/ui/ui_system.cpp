#include "engine/ui/ui_system.h"

#include <cmath>
#include <string>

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

bool UiSystem::Build(const std::vector<CanvasItem>& items, UiPassRecord& record) {
    record.Clear();
    UiDrawContext ctx(record);
    const Canvas* scaled = nullptr;
    bool drawn = true;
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
            drawn = false;
        }
    }
    return drawn;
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
    const Stamp now{Transform::Revision(), UiCache::ContentRevision(), UiCache::MoveRevision(),
                    Screen::Width(), Screen::Height()};
    bool same = keptValid_ && now == stamp_;
    for (const CanvasItem& item : items)
        if (item.alpha > 0) same = item.graphic->KeepDrawInputs() && same;  // each keeps its own
    if (!same) {
        // A pass that failed is not kept: the next one draws (and reports) again.
        keptValid_ = Build(items, kept_);
        stamp_ = now;
        UiCache::NoteRecompute();
    } else if (UiCache::Checking()) {
        Build(items, check_);
        if (!(check_ == kept_))
            UiCache::ReportMismatch("the canvas pass draws " + std::to_string(check_.steps.size()) +
                                    " steps, kept with " + std::to_string(kept_.steps.size()) +
                                    " (or other quads or text)");
    }
    kept_.SendTo(*renderer_, *Graphics::DefaultSpriteMaterial());
    renderer_->Flush();
}

}  // namespace engine
