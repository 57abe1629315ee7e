#pragma once
// One running copy per identifier and user: the first copy holds the abstract Unix socket
// "\0<identifier>-<uid>"; a later copy connects, hands over its arguments and working directory
// and ends. The name vanishes with the process that holds it, so nothing is ever left behind.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace vantello {

struct SecondStart {
  std::vector<std::string> args;
  std::string working_dir;
};

// The message a second copy sends; reading refuses anything malformed or oversized.
std::string encode_second_start(const SecondStart& start);
std::optional<SecondStart> decode_second_start(std::string_view bytes);

class SingleInstance {
 public:
  // Takes the name, or hands `start` to the copy that has it. The result tells which: the guard
  // for the first copy, or nothing when the start was handed over.
  static Result<std::optional<SingleInstance>> acquire(const std::string& identifier,
                                                       const SecondStart& start);

  SingleInstance(SingleInstance&& other) noexcept;
  SingleInstance& operator=(SingleInstance&&) = delete;
  ~SingleInstance();

  int listening_socket() const { return fd_; }
  // Reads one waiting second start from the listening socket; nothing when it was not a valid one
  // from this user.
  std::optional<SecondStart> accept_one() const;
  // Frees the name at once (before a restart starts the next copy).
  void release();

 private:
  explicit SingleInstance(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// This process's arguments (without the program name) and working directory.
SecondStart this_start();

}  // namespace vantello
