/*
 * Answers the shell's event commands. listen records the event name in the document's set and
 * echoes the handler id back. unlisten only resolves, leaving the set unchanged. emit and emit_to
 * both pass the payload to the sender and resolve or reject with its outcome.
 */
#include "shell/gtk/event_commands.hpp"

namespace vantello {

void handle_event_command(std::string_view command, const json::Value& args,
                          std::set<std::string>& listened, const EventSender& send,
                          Responder& responder) {
  const json::Value* event = args.find("event");
  const bool named = event != nullptr && event->is_string();
  const std::string family_command(command.substr(kShellCommandPrefix.size()));
  // Every event command needs a string `event`; rejecting early lets the branches below call
  // event->as_string() without checking again.
  if (command.starts_with("plugin:event|") && !named) {
    responder.reject("invalid args `event` for command `" + family_command + "`: command " +
                     family_command + " missing required key event");
    return;
  }
  if (command == "plugin:event|listen") {
    listened.insert(event->as_string());
    const json::Value* handler = args.find("handler");
    // Only an unsigned handler is echoed back as JSON; a missing one or one of any other type
    // resolves to null.
    responder.resolve(handler != nullptr && handler->is_unsigned() ? json::write_compact(*handler)
                                                                   : "null");
    return;
  }
  if (command == "plugin:event|unlisten") {
    responder.resolve("null");
    return;
  }
  if (command == "plugin:event|emit" || command == "plugin:event|emit_to") {
    const json::Value* payload = args.find("payload");
    auto sent = send(event->as_string(), payload ? json::write_compact(*payload) : "null");
    if (sent)
      responder.resolve("null");
    else
      responder.reject(sent.error());
    return;
  }
  responder.reject("Command " + std::string(command) + " not found");
}

}  // namespace vantello
