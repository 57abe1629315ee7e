// Building the shell: the single-instance guard first, then the toolkit.
#include <gdk/gdkx.h>
// Xlib defines Status as a macro; ours is a type.
#undef Status

#include <cstdio>
#include <cstdlib>

#include "shell/gtk/gtk_shell.hpp"
#include "shell/gtk/gtk_shell_impl.hpp"

namespace vantello {

namespace {

class GtkShellBuilder final : public ShellBuilder {
 public:
  void on_second_start(SecondStartCallback callback) override {
    callbacks_.second_start = std::move(callback);
  }
  void on_command(CommandHandler handler) override { callbacks_.command = std::move(handler); }
  void on_setup(SetupHook hook) override { callbacks_.setup = std::move(hook); }

  Result<std::unique_ptr<Shell>> build(std::shared_ptr<const AppContext> context) override {
    // First of all: a second copy hands over and ends here, before any toolkit, thread or file.
    auto guard = SingleInstance::acquire(context->config.identifier, this_start());
    if (!guard) return fail(guard.error());
    if (!guard->has_value()) {
      std::fflush(stdout);
      std::fflush(stderr);
      std::_Exit(0);
    }
    g_set_prgname(context->package.program_name.c_str());
    g_set_application_name(context->config.product_name.c_str());
    if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open the display");
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return fail("an X11 display is needed");
    return std::unique_ptr<Shell>(
        new GtkShell(std::move(context), std::move(callbacks_), std::move(**guard)));
  }

 private:
  ShellCallbacks callbacks_;
};

}  // namespace

std::unique_ptr<ShellBuilder> make_gtk_shell_builder() {
  return std::make_unique<GtkShellBuilder>();
}

}  // namespace vantello
