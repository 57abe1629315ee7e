#pragma once
// The whole context of this program: the core's part plus the page grant, the bridge scripts, the
// window icon and the page files that only the assembled program links.

#include "base/app_context.hpp"

namespace vantello {

// Builds the page file table as well; meant for the context thread.
AppContext build_program_context();

}  // namespace vantello
