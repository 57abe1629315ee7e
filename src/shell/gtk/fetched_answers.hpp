#pragma once
// Big command answers travel to the page as a fetch from its own local origin instead of a script
// message: the page's web process then reads and parses them, and the main thread, which runs
// every window, only hands over bytes. Each answer is kept for one fetch by the window that asked,
// and only while the document that asked is still loaded there.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vantello {

// Smaller answers go in the script message reply itself: the round trip of a fetch costs more
// than turning a few pages of JSON into a script value.
inline constexpr std::size_t kFetchedAnswerSize = 256 * 1024;

// A live page fetches each answer as soon as its reply arrives, so it holds one only for that
// round trip. A page has a handful of data files on their way at once (the index, a map's cloud, a
// round list, the scene on screen and the next one), a few more when the picker is clicked through
// faster than the page parses what it gets. Sixteen leaves room for all of those, and a page that
// stops fetching costs at most sixteen answers instead of everything it ever asked for.
inline constexpr std::size_t kFetchedAnswersPerWindow = 16;

class FetchedAnswers {
 public:
  // One document's stay in a window. Numbers are never reused, not even by a window built again
  // under the same label, so an answer for a document that is gone can never be kept.
  using Load = std::uint64_t;

  explicit FetchedAnswers(std::string origin) : origin_(std::move(origin)) {}

  // A new document begins in the window `label`, or the window is new: what the previous document
  // did not fetch is dropped, and its answers still on their way are refused. Any thread.
  Load begin_load(std::string_view label);
  // The window `label` is gone: the same, for good. Any thread.
  void forget(std::string_view label);

  // Keeps `text` for the window `label` while its document `load` lasts; the address the page
  // fetches it from, or nothing when that document is gone. Past kFetchedAnswersPerWindow the
  // window's oldest answer is dropped. Any thread.
  std::optional<std::string> keep(std::string_view label, Load load, std::string text);
  // The text kept at `address` for the window `label`, taken out: a second fetch finds nothing,
  // and so does a fetch by another window. Any thread.
  std::optional<std::string> take(std::string_view label, std::string_view address);

  // How many answers are kept, all windows together.
  std::size_t size();

 private:
  struct Window {
    Load load = 0;
    std::deque<std::string> addresses;  // oldest first
  };
  struct Entry {
    std::string label;
    std::string text;
  };
  void drop_answers_of(Window& window);

  std::string origin_;
  std::mutex lock_;
  Load last_load_ = 0;
  std::map<std::string, Window, std::less<>> windows_;  // by label
  std::map<std::string, Entry, std::less<>> entries_;   // by address
};

}  // namespace vantello
