#pragma once
// The web context all windows share: website data kept in memory only, and the page files served
// on the local origin "<scheme>://localhost".

#include <webkit2/webkit2.h>

#include <string>

#include "base/app_context.hpp"
#include "shell/gtk/gobject_ref.hpp"

namespace vantello {

GObjectRef<WebKitWebContext> make_local_origin_context(PageFiles files, std::string origin);

}  // namespace vantello
