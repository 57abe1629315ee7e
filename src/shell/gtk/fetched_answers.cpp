#include "shell/gtk/fetched_answers.hpp"

#include <random>

namespace vantello {

namespace {

// Unguessable, so a page can only fetch the answers it was told about.
std::string fresh_token() {
  static std::mutex lock;
  static std::random_device source;
  std::lock_guard guard(lock);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string token;
  for (int i = 0; i < 4; ++i) {
    std::uint32_t bits = source();
    for (int j = 0; j < 8; ++j, bits >>= 4) token += kDigits[bits & 15];
  }
  return token;
}

}  // namespace

std::string FetchedAnswers::keep(std::string label, std::string text) {
  std::string address = origin_ + "/.answers/" + fresh_token();
  std::lock_guard guard(lock_);
  entries_.insert_or_assign(address, Entry{std::move(label), std::move(text)});
  return address;
}

std::optional<std::string> FetchedAnswers::take(std::string_view address) {
  std::lock_guard guard(lock_);
  auto it = entries_.find(address);
  if (it == entries_.end()) return std::nullopt;
  std::string text = std::move(it->second.text);
  entries_.erase(it);
  return text;
}

void FetchedAnswers::forget(std::string_view label) {
  std::lock_guard guard(lock_);
  std::erase_if(entries_, [&](const auto& entry) { return entry.second.label == label; });
}

}  // namespace vantello
