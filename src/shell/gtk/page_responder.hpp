#pragma once
// A page call's answer: the WebKit reply is kept and answered later on the main thread, whichever
// thread resolves or rejects. Both outcomes travel as a reply envelope carrying the call's id; a
// big one is kept for the asking document to fetch, and the reply carries only its address.

#include <jsc/jsc.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "shell/gtk/fetched_answers.hpp"
#include "shell/gtk/main_queue.hpp"
#include "shell/shell.hpp"

namespace vantello {

class PageResponder final : public Responder, public std::enable_shared_from_this<PageResponder> {
 public:
  PageResponder(std::uint64_t id, WebKitScriptMessageReply* reply, JSCContext* js,
                std::shared_ptr<MainQueue> queue, std::string window_label,
                FetchedAnswers::Load load, std::shared_ptr<FetchedAnswers> fetched);
  ~PageResponder() override;

  void resolve(std::string json_text) override;
  void reject(std::string error_text) override;

 private:
  // `json`: `text` is the envelope itself, else the address to fetch it from.
  void deliver(std::string text, bool json);

  std::uint64_t id_;
  WebKitScriptMessageReply* reply_;
  JSCContext* js_;
  std::shared_ptr<MainQueue> queue_;
  std::string window_label_;
  FetchedAnswers::Load load_;  // of the document that asked
  std::shared_ptr<FetchedAnswers> fetched_;
  std::atomic<bool> answered_{false};
};

}  // namespace vantello
