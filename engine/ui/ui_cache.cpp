#include "engine/ui/ui_cache.h"

#include "engine/core/log.h"

namespace engine {

void UiCache::ReportMismatch(const std::string& what) {
    ++mismatches_;
    Log::Error("UI cache out of date: " + what);
}

}  // namespace engine
