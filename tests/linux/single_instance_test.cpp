#include "shell/gtk/single_instance.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <future>

namespace vantello {
namespace {

TEST(SingleInstance, MessageRoundTrip) {
  const SecondStart start{{"--autostart", "", std::string("a\0b", 3)}, "/home/u"};
  auto decoded = decode_second_start(encode_second_start(start));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->args, start.args);
  EXPECT_EQ(decoded->working_dir, start.working_dir);
}

TEST(SingleInstance, RefusesDamagedMessages) {
  const std::string good = encode_second_start({{"x"}, "/"});
  const std::string cases[] = {
      "",
      good.substr(0, good.size() - 1),
      good + "!",
      std::string("\x04\0\0\0\0\0\0\0", 8),  // no strings at all
      std::string("\x08\0\0\0\x01\0\0\0\xff\xff\xff\x7f", 12),
  };
  for (const auto& bytes : cases) EXPECT_FALSE(decode_second_start(bytes).has_value());
}

TEST(SingleInstance, SecondCopyHandsOverToTheFirst) {
  const std::string identifier = "vantello-test-" + std::to_string(getpid());
  auto first = SingleInstance::acquire(identifier, {{}, "/"});
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_TRUE(first->has_value());

  auto received = std::async(std::launch::async, [&] { return (*first)->accept_one(); });
  auto second = SingleInstance::acquire(identifier, {{"--autostart"}, "/tmp"});
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_FALSE(second->has_value()) << "the second copy must hand over, not take the name";
  auto start = received.get();
  ASSERT_TRUE(start.has_value());
  EXPECT_EQ(start->args, std::vector<std::string>{"--autostart"});
  EXPECT_EQ(start->working_dir, "/tmp");

  (*first)->release();
  auto third = SingleInstance::acquire(identifier, {{}, "/"});
  ASSERT_TRUE(third.ok()) << third.error();
  EXPECT_TRUE(third->has_value()) << "a released name is free for the next copy";
}

}  // namespace
}  // namespace vantello
