#pragma once
// The web context all windows share: website data kept in memory only, and the page files and the
// fetched answers served on the local origin "<scheme>://localhost".

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "base/app_context.hpp"
#include "shell/gtk/fetched_answers.hpp"
#include "shell/gtk/gobject_ref.hpp"

namespace vantello {

GObjectRef<WebKitWebContext> make_local_origin_context(PageFiles files, std::string origin,
                                                       std::shared_ptr<FetchedAnswers> fetched);

// Tells the local origin which window's answers `view` may fetch.
void name_view_window(WebKitWebView* view, const std::string& label);

}  // namespace vantello
