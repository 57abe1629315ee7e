/*
 * Tests `FetchedAnswers`, which keeps answer texts for a window under fresh addresses on one
 * origin so that page can fetch each once. `begin_load` starts a document for a window and returns
 * its load token. `keep` stores text for a window and token, and returns an address or nothing.
 * `take` hands back and removes the text only for the same window and the exact address. `forget`
 * drops a window's answers, and `size` counts what is stored. The tests tie an answer's life to
 * the asking window and document and cap each window's holdings.
 */
#include "shell/gtk/fetched_answers.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "shell/gtk/page_messages.hpp"

namespace vantello {
namespace {

// Two answers from one load get distinct addresses. Taking one leaves the other in place, and a
// second take of the same address finds nothing.
TEST(FetchedAnswers, EachAnswerIsFetchedOnceFromItsOwnAddress) {
  FetchedAnswers answers("vantello://localhost");
  const auto load = answers.begin_load("wall-0");
  const std::string first = answers.keep("wall-0", load, "[1]").value();
  const std::string second = answers.keep("wall-0", load, "[2]").value();
  EXPECT_NE(first, second);
  for (const auto& address : {first, second}) {
    EXPECT_TRUE(is_on_origin(address, "vantello://localhost")) << address;
  }
  EXPECT_EQ(answers.take("wall-0", second), "[2]");
  EXPECT_EQ(answers.take("wall-0", second), std::nullopt);
  EXPECT_EQ(answers.take("wall-0", first), "[1]");
  // Neither a page file nor a near miss of an address finds anything.
  const std::string third = answers.keep("wall-0", load, "[3]").value();
  // The page file itself, the address plus one character and the address minus its last character
  // all miss, so matching is exact.
  for (const auto& other : {std::string("vantello://localhost/en/wall.html"), third + "x",
                            third.substr(0, third.size() - 1)}) {
    EXPECT_EQ(answers.take("wall-0", other), std::nullopt) << other;
  }
  EXPECT_EQ(answers.take("wall-0", third), "[3]");
}

TEST(FetchedAnswers, OnlyTheAskingWindowTakesItsAnswer) {
  FetchedAnswers answers("vantello://localhost");
  const auto load = answers.begin_load("settings");
  answers.begin_load("wall-0");
  const std::string address = answers.keep("settings", load, "[1]").value();
  // Every other window finds nothing there, as at an address never given out, and the asker
  // still gets its answer afterwards.
  for (const char* other : {"wall-0", "wall-1", "", "settings ", "Settings"}) {
    EXPECT_EQ(answers.take(other, address), std::nullopt) << other;
  }
  EXPECT_EQ(answers.take("settings", address), "[1]");
}

// Each case runs its event either before `keep` or between `keep` and `take`. A reload or close of
// the asking window voids the earlier load token. This holds even when the window is rebuilt, and
// whether `keep` then refuses or the stored answer is dropped. Events in other windows change
// nothing.
TEST(FetchedAnswers, AnAnswerLivesOnlyAsLongAsTheDocumentThatAskedForIt) {
  using Event = std::function<void(FetchedAnswers&)>;
  const Event nothing = [](FetchedAnswers&) {};
  const Event reload = [](FetchedAnswers& a) { a.begin_load("settings"); };
  const Event close = [](FetchedAnswers& a) { a.forget("settings"); };
  const Event close_and_build_again = [](FetchedAnswers& a) {
    a.forget("settings");
    a.begin_load("settings");
  };
  const Event other_reloads = [](FetchedAnswers& a) { a.begin_load("wall-0"); };
  const Event other_closes = [](FetchedAnswers& a) { a.forget("wall-0"); };
  struct Case {
    const char* name;
    Event event;
    bool before_the_answer;  // else between the answer and its fetch
    bool fetched;
  };
  const Case cases[] = {
      {"nothing happens", nothing, false, true},
      {"the page reloads before the fetch", reload, false, false},
      {"the page reloads before the answer", reload, true, false},
      {"the window closes before the fetch", close, false, false},
      {"the window closes before the answer", close, true, false},
      {"the window is built again before the answer", close_and_build_again, true, false},
      {"another page reloads", other_reloads, false, true},
      {"another page reloads before the answer", other_reloads, true, true},
      {"another window closes", other_closes, false, true},
  };
  for (const Case& tc : cases) {
    FetchedAnswers answers("vantello://localhost");
    const auto asked_in = answers.begin_load("settings");
    answers.begin_load("wall-0");
    if (tc.before_the_answer) tc.event(answers);
    const auto address = answers.keep("settings", asked_in, "[1]");
    if (!tc.before_the_answer) tc.event(answers);
    // When `keep` refused, no take is tried and the answer counts as not fetched.
    const auto text = address ? answers.take("settings", *address) : std::nullopt;
    EXPECT_EQ(text.has_value(), tc.fetched) << tc.name;
    // Nothing is left behind for a document that is gone.
    EXPECT_EQ(answers.size(), 0u) << tc.name;
  }
}

// 100 answers for wall-0 leave only its newest kFetchedAnswersPerWindow plus wall-1's one. With a
// limit L, indices 0 to 99-L are gone.
TEST(FetchedAnswers, AWindowHoldsOnlyItsNewestAnswers) {
  FetchedAnswers answers("vantello://localhost");
  const auto mine = answers.begin_load("wall-0");
  const auto other = answers.begin_load("wall-1");
  const std::string others = answers.keep("wall-1", other, "[other]").value();
  // A page that never fetches: the answers beyond the limit push out the oldest.
  std::vector<std::string> addresses;
  for (int i = 0; i < 100; ++i)
    addresses.push_back(answers.keep("wall-0", mine, "[" + std::to_string(i) + "]").value());
  EXPECT_EQ(answers.size(), kFetchedAnswersPerWindow + 1);
  const std::size_t first_kept = addresses.size() - kFetchedAnswersPerWindow;
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    const auto text = answers.take("wall-0", addresses[i]);
    if (i < first_kept)
      EXPECT_EQ(text, std::nullopt) << i;
    else
      EXPECT_EQ(text, "[" + std::to_string(i) + "]") << i;
  }
  // Another window's answer is not pushed out, and a fetched answer frees its place.
  EXPECT_EQ(answers.take("wall-1", others), "[other]");
  // wall-0 is empty after the loop took everything, so `kept` plus L-1 later answers fill it to
  // exactly L. Taking one frees a place, so "[last]" fits without pushing out `kept`, the oldest.
  const std::string kept = answers.keep("wall-0", mine, "[kept]").value();
  std::vector<std::string> later;
  for (std::size_t i = 1; i < kFetchedAnswersPerWindow; ++i)
    later.push_back(answers.keep("wall-0", mine, "[later]").value());
  EXPECT_EQ(answers.take("wall-0", later.back()), "[later]");
  (void)answers.keep("wall-0", mine, "[last]");
  EXPECT_EQ(answers.take("wall-0", kept), "[kept]");
}

TEST(FetchedAnswers, ForgettingAWindowDropsOnlyItsAnswers) {
  FetchedAnswers answers("vantello://localhost");
  // The load token from `begin_load` is passed straight into `keep`.
  const std::string mine = answers.keep("wall-0", answers.begin_load("wall-0"), "[0]").value();
  const std::string other = answers.keep("wall-1", answers.begin_load("wall-1"), "[1]").value();
  answers.forget("wall-0");
  EXPECT_EQ(answers.take("wall-0", mine), std::nullopt);
  EXPECT_EQ(answers.take("wall-1", other), "[1]");
}

}  // namespace
}  // namespace vantello
