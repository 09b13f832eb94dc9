/*
 * Binds field names to the members of the text style config, registered as an asset, and of the
 * style component. The name strings are separate from the C++ identifiers, so renaming a member
 * does not change them.
 */
#include "ui/text_style_types.h"

#include "app/data_manager.h"
#include "engine/assets/reflection.h"
#include "ui/localization_style_config.h"
#include "ui/localize_style.h"

namespace game {

void RegisterTextStyleTypes() {
    auto& r = engine::TypeRegistry::Instance();
    r.Asset<LocalizationStyleConfig>("LocalizationStyleConfig")
        .Field("fontAsset", &LocalizationStyleConfig::fontAsset)
        .Field("headerMat", &LocalizationStyleConfig::headerMat)
        .Field("descMat", &LocalizationStyleConfig::descMat);
    r.Component<LocalizeStyle>("LocalizeStyle")
        .Field("dataManager", &LocalizeStyle::dataManager)
        .Field("textType", &LocalizeStyle::textType)
        .Field("localizationId", &LocalizeStyle::localizationId);
}

}  // namespace game
