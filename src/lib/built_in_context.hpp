#pragma once
// The core's part of the program's context, from the build settings.

#include <string_view>

#include "base/app_context.hpp"

namespace vantello {

// Values baked in by the build settings VANTELLO_SITE and VANTELLO_UPDATE_PUBKEY.
std::string_view built_in_site();
std::string_view built_in_update_pubkey();

// The core part of the context. `site` and `update_pubkey` default to the build settings; tests
// point them elsewhere.
AppContext build_app_context(std::string_view site = built_in_site(),
                             std::string_view update_pubkey = built_in_update_pubkey());

}  // namespace vantello
