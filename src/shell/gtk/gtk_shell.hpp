#pragma once
// The GTK 3 + WebKitGTK 4.1 shell. No toolkit type appears here: the page files, the bridge
// scripts, the page grant and the window icon come from the context handed to `build`.

#include <memory>

#include "shell/shell.hpp"

namespace vantello {

std::unique_ptr<ShellBuilder> make_gtk_shell_builder();

}  // namespace vantello
