/*
 * One mutex guards both maps. Each window's deque of addresses and the entry map are kept in step,
 * so dropping a window's addresses also erases their entries, and taking an entry removes its
 * address from the deque.
 */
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
  // Four 32-bit draws of eight hex digits each, low nibble first, give a 32-character token.
  for (int i = 0; i < 4; ++i) {
    std::uint32_t bits = source();
    for (int j = 0; j < 8; ++j, bits >>= 4) token += kDigits[bits & 15];
  }
  return token;
}

}  // namespace

FetchedAnswers::Load FetchedAnswers::begin_load(std::string_view label) {
  std::lock_guard guard(lock_);
  auto it = windows_.find(label);
  if (it == windows_.end()) it = windows_.emplace(std::string(label), Window{}).first;
  drop_answers_of(it->second);
  // Load numbers start at 1 and only grow, so the default 0 of a fresh Window is never a number
  // anyone was handed.
  it->second.load = ++last_load_;
  return it->second.load;
}

void FetchedAnswers::forget(std::string_view label) {
  std::lock_guard guard(lock_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return;
  drop_answers_of(it->second);
  windows_.erase(it);
}

std::optional<std::string> FetchedAnswers::keep(std::string_view label, Load load,
                                                std::string text) {
  // The token is drawn before lock_ is taken; fresh_token has its own mutex.
  std::string address = origin_ + "/.answers/" + fresh_token();
  std::lock_guard guard(lock_);
  auto window = windows_.find(label);
  if (window == windows_.end() || window->second.load != load) return std::nullopt;
  auto& addresses = window->second.addresses;
  // At the limit the oldest address leaves both the deque and the entry map before the new one is
  // added, so a window never holds more than kFetchedAnswersPerWindow.
  if (addresses.size() >= kFetchedAnswersPerWindow) {
    entries_.erase(addresses.front());
    addresses.pop_front();
  }
  entries_.insert_or_assign(address, Entry{std::string(label), std::move(text)});
  addresses.push_back(address);
  return address;
}

std::optional<std::string> FetchedAnswers::take(std::string_view label, std::string_view address) {
  std::lock_guard guard(lock_);
  auto it = entries_.find(address);
  // An address kept for another window is answered as unknown, and its entry stays for the window
  // it belongs to.
  if (it == entries_.end() || it->second.label != label) return std::nullopt;
  std::string text = std::move(it->second.text);
  if (auto window = windows_.find(label); window != windows_.end())
    std::erase(window->second.addresses, it->first);
  entries_.erase(it);
  return text;
}

std::size_t FetchedAnswers::size() {
  std::lock_guard guard(lock_);
  return entries_.size();
}

// Callers already hold lock_.
void FetchedAnswers::drop_answers_of(Window& window) {
  for (const auto& address : window.addresses) entries_.erase(address);
  window.addresses.clear();
}

}  // namespace vantello
