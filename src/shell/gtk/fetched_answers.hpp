#pragma once
// Big command answers travel to the page as a fetch from its own local origin instead of a script
// message: the page's web process then reads and parses them, and the main thread, which runs
// every window, only hands over bytes. Each answer is kept for one fetch by the window that asked.

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vantello {

// Smaller answers go in the script message reply itself: the round trip of a fetch costs more
// than turning a few pages of JSON into a script value.
inline constexpr std::size_t kFetchedAnswerSize = 256 * 1024;

class FetchedAnswers {
 public:
  explicit FetchedAnswers(std::string origin) : origin_(std::move(origin)) {}

  // Keeps `text` for the window `label`; returns the address the page fetches it from. Any thread.
  std::string keep(std::string label, std::string text);
  // The text kept at `address`, taken out: a second fetch finds nothing. Any thread.
  std::optional<std::string> take(std::string_view address);
  // Drops what `label` has not fetched: its document is gone and no later one asks for it.
  void forget(std::string_view label);

 private:
  struct Entry {
    std::string label;
    std::string text;
  };
  std::string origin_;
  std::mutex lock_;
  std::map<std::string, Entry, std::less<>> entries_;  // by address
};

}  // namespace vantello
