// A page's call through its bridge: read the envelope, ask the page grant, then answer a shell
// event command here or hand the call to the program's command handler.
#include "shell/gtk/event_commands.hpp"
#include "shell/gtk/gtk_shell_impl.hpp"
#include "shell/gtk/page_messages.hpp"
#include "shell/gtk/page_responder.hpp"

namespace vantello {

gboolean GtkShell::on_page_message(WebWindow* entry, JSCValue* value,
                                   WebKitScriptMessageReply* reply) {
  gchar* text = jsc_value_to_json(value, 0);
  // A value that cannot be turned into JSON yields null; the empty text then fails parsing and the
  // page gets an error message instead of an envelope.
  auto call = read_page_call(text != nullptr ? text : "");
  g_free(text);
  if (!call) {
    webkit_script_message_reply_return_error_message(reply, call.error().c_str());
    return TRUE;
  }
  // Shared so a command handler may keep it and answer from another thread; once its last owner
  // drops it unanswered, the page gets a rejection.
  auto responder = std::make_shared<PageResponder>(call->id, reply, jsc_value_get_context(value),
                                                   queue_, entry->label, entry->load, fetched_);
  const char* address = webkit_web_view_get_uri(entry->view);
  const auto& grant = context_->page_grant;
  // Without a grant callback every command is refused.
  auto allowed = grant ? grant(entry->label, address ? address : "", call->command, origin_)
                       : Status(fail(call->command + " not allowed"));
  if (!allowed) {
    responder->reject(allowed.error());
    return TRUE;
  }
  // Commands with the shell prefix are answered here and never reach the program's handler.
  if (call->command.starts_with(kShellCommandPrefix)) {
    handle_event_command(
        call->command, call->args, entry->listened,
        [this](std::string_view event, std::string payload) {
          return emit(event, std::move(payload));
        },
        *responder);
    return TRUE;
  }
  CommandRequest request{call->command, std::move(call->args), entry->label, responder};
  // A missing handler, or one returning false, gets the not-found rejection.
  const bool handled = callbacks_.command && callbacks_.command(request);
  if (!handled) responder->reject("Command " + call->command + " not found");
  return TRUE;
}

}  // namespace vantello
