#include "shell/gtk/fetched_answers.hpp"

#include <gtest/gtest.h>

#include "shell/gtk/page_messages.hpp"

namespace vantello {
namespace {

TEST(FetchedAnswers, EachAnswerIsFetchedOnceFromItsOwnAddress) {
  FetchedAnswers answers("vantello://localhost");
  const std::string first = answers.keep("wall-0", "[1]");
  const std::string second = answers.keep("wall-0", "[2]");
  EXPECT_NE(first, second);
  for (const auto& address : {first, second}) {
    EXPECT_TRUE(is_on_origin(address, "vantello://localhost")) << address;
  }
  EXPECT_EQ(answers.take(second), "[2]");
  EXPECT_EQ(answers.take(second), std::nullopt);
  EXPECT_EQ(answers.take(first), "[1]");
  // Neither a page file nor a near miss of an address finds anything.
  const std::string third = answers.keep("wall-0", "[3]");
  for (const auto& other : {std::string("vantello://localhost/en/wall.html"), third + "x",
                            third.substr(0, third.size() - 1)}) {
    EXPECT_EQ(answers.take(other), std::nullopt) << other;
  }
  EXPECT_EQ(answers.take(third), "[3]");
}

TEST(FetchedAnswers, ForgettingAWindowDropsOnlyItsAnswers) {
  FetchedAnswers answers("vantello://localhost");
  const std::string mine = answers.keep("wall-0", "[0]");
  const std::string other = answers.keep("wall-1", "[1]");
  answers.forget("wall-0");
  EXPECT_EQ(answers.take(mine), std::nullopt);
  EXPECT_EQ(answers.take(other), "[1]");
}

}  // namespace
}  // namespace vantello
