#include "shell/gtk/page_responder.hpp"

#include "shell/gtk/page_messages.hpp"

namespace vantello {

namespace {

void send_envelope(WebKitScriptMessageReply* reply, JSCContext* js, const std::string& envelope) {
  JSCValue* value = jsc_value_new_from_json(js, envelope.c_str());
  if (value == nullptr) {
    jsc_context_clear_exception(js);
    webkit_script_message_reply_return_error_message(reply, "the command answered with invalid JSON");
    return;
  }
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

void release(WebKitScriptMessageReply* reply, JSCContext* js, std::uint64_t id, bool answered) {
  if (!answered) send_envelope(reply, js, rejected_envelope(id, "the command ended without an answer"));
  webkit_script_message_reply_unref(reply);
  g_object_unref(js);
}

}  // namespace

PageResponder::PageResponder(std::uint64_t id, WebKitScriptMessageReply* reply, JSCContext* js,
                             std::shared_ptr<MainQueue> queue)
    : id_(id),
      reply_(webkit_script_message_reply_ref(reply)),
      js_(JSC_CONTEXT(g_object_ref(js))),
      queue_(std::move(queue)) {}

PageResponder::~PageResponder() {
  const bool answered = answered_.load();
  if (queue_->on_main_thread()) {
    release(reply_, js_, id_, answered);
    return;
  }
  // When the loop has ended the process is ending too; the reply then goes with it.
  (void)queue_->post([reply = reply_, js = js_, id = id_, answered] { release(reply, js, id, answered); });
}

void PageResponder::resolve(std::string json_text) {
  if (!json::parse(json_text)) {
    reject("the command answered with invalid JSON");
    return;
  }
  answer(resolved_envelope(id_, json_text));
}

void PageResponder::reject(std::string error_text) { answer(rejected_envelope(id_, error_text)); }

void PageResponder::answer(std::string envelope) {
  if (answered_.exchange(true)) return;
  if (queue_->on_main_thread()) {
    send_envelope(reply_, js_, envelope);
    return;
  }
  // When the loop has ended the process is ending too; the answer then goes with it.
  (void)queue_->post([self = shared_from_this(), envelope = std::move(envelope)] {
    send_envelope(self->reply_, self->js_, envelope);
  });
}

}  // namespace vantello
