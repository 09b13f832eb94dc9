// A layer that breaks the layering on purpose: it links the core module alone but calls into the
// UI toolkit. Its probe must fail to link; the ctest Layering.LinkProbeFails checks that it does,
// which shows the probes catch such calls.
#include "engine/ui/ui_fields.h"

namespace layer_probe {

void CallIntoTheUi() {
    engine::RegisterUiTypes();
}

}  // namespace layer_probe
