#include "shell/gtk/page_responder.hpp"

#include "shell/gtk/page_messages.hpp"

namespace vantello {

namespace {

void send_envelope(WebKitScriptMessageReply* reply, JSCContext* js, const std::string& envelope) {
  JSCValue* value = jsc_value_new_from_json(js, envelope.c_str());
  if (value == nullptr) {
    jsc_context_clear_exception(js);
    webkit_script_message_reply_return_error_message(reply,
                                                     "the command answered with invalid JSON");
    return;
  }
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

void send_address(WebKitScriptMessageReply* reply, JSCContext* js, const std::string& address) {
  JSCValue* value = jsc_value_new_string(js, address.c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

void send(WebKitScriptMessageReply* reply, JSCContext* js, const std::string& text, bool json) {
  if (json)
    send_envelope(reply, js, text);
  else
    send_address(reply, js, text);
}

void release(WebKitScriptMessageReply* reply, JSCContext* js, std::uint64_t id, bool answered) {
  if (!answered)
    send_envelope(reply, js, rejected_envelope(id, "the command ended without an answer"));
  webkit_script_message_reply_unref(reply);
  g_object_unref(js);
}

}  // namespace

PageResponder::PageResponder(std::uint64_t id, WebKitScriptMessageReply* reply, JSCContext* js,
                             std::shared_ptr<MainQueue> queue, std::string window_label,
                             FetchedAnswers::Load load, std::shared_ptr<FetchedAnswers> fetched)
    : id_(id),
      reply_(webkit_script_message_reply_ref(reply)),
      js_(JSC_CONTEXT(g_object_ref(js))),
      queue_(std::move(queue)),
      window_label_(std::move(window_label)),
      load_(load),
      fetched_(std::move(fetched)) {}

PageResponder::~PageResponder() {
  const bool answered = answered_.load();
  if (queue_->on_main_thread()) {
    release(reply_, js_, id_, answered);
    return;
  }
  // When the loop has ended the process is ending too; the reply then goes with it.
  (void)queue_->post(
      [reply = reply_, js = js_, id = id_, answered] { release(reply, js, id, answered); });
}

// The text is not checked here: the commands answer with JSON they wrote themselves, and the page
// finds anything else when it parses the envelope, which it rejects with the same error text.
void PageResponder::resolve(std::string json_text) {
  if (answered_.exchange(true)) return;
  std::string envelope = resolved_envelope(id_, json_text);
  if (json_text.size() < kFetchedAnswerSize) {
    deliver(std::move(envelope), true);
    return;
  }
  json_text = {};
  auto address = fetched_->keep(window_label_, load_, std::move(envelope));
  // The document that asked is gone, and nothing could ever fetch the answer.
  if (!address) {
    deliver(rejected_envelope(id_, "the page that asked is gone"), true);
    return;
  }
  deliver(std::move(*address), false);
}

void PageResponder::reject(std::string error_text) {
  if (answered_.exchange(true)) return;
  deliver(rejected_envelope(id_, error_text), true);
}

void PageResponder::deliver(std::string text, bool json) {
  if (queue_->on_main_thread()) {
    send(reply_, js_, text, json);
    return;
  }
  // When the loop has ended the process is ending too; the answer then goes with it.
  (void)queue_->post([self = shared_from_this(), text = std::move(text), json] {
    send(self->reply_, self->js_, text, json);
  });
}

}  // namespace vantello
