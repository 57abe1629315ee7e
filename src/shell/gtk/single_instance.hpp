#pragma once
// One running copy per identifier and user. The first copy listens on a socket file in a folder
// that only its user can enter; a later copy connects, makes sure the listener is a copy of the
// same user, hands over its arguments, working directory and activation token, and ends. Anyone
// else found answering on the name learns nothing and keeps no copy from starting.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace vantello {

struct SecondStart {
  std::vector<std::string> args;
  std::string working_dir;
  // The launcher's start-up id or activation token: with it the first copy may take the
  // foreground where the window manager refuses focus stealing. Empty when the start had none.
  std::string activation_token;
};

// The message a second copy sends; reading refuses anything malformed or oversized.
std::string encode_second_start(const SecondStart& start);
std::optional<SecondStart> decode_second_start(std::string_view bytes);

// The time of the user's action that a start-up id carries ("..._TIME<number>"), if any.
std::optional<std::uint32_t> startup_id_time(std::string_view id);

// Where the guard lives and whose copies count as this user's. Tests choose both, so they can
// play another user without being one.
struct GuardPlace {
  std::filesystem::path folder;  // nobody but `owner` can enter it
  uid_t owner = 0;
};

// `runtime_dir` when it is a folder private to `owner`; otherwise a private folder of its own
// under the shared `fallback_root`, made when missing; when someone else holds that name, one
// under `own_root`, the user's own folder where nobody else can make names. Nothing when none
// can be trusted.
std::optional<std::filesystem::path> private_folder(const char* runtime_dir, uid_t owner,
                                                    const std::string& identifier,
                                                    const std::filesystem::path& fallback_root,
                                                    const std::filesystem::path& own_root);

std::filesystem::path guard_socket_path(const GuardPlace& place, const std::string& identifier);
// Beside the socket file, held only while a copy decides what it is.
std::filesystem::path guard_lock_path(const GuardPlace& place, const std::string& identifier);

// One second copy's connection, kept open until the first copy has taken its start.
class HandOver {
 public:
  HandOver(int fd, SecondStart start) : fd_(fd), start_(std::move(start)) {}
  ~HandOver();
  HandOver(const HandOver&) = delete;
  HandOver& operator=(const HandOver&) = delete;

  const SecondStart& start() const { return start_; }
  // Lets the second copy end before its wait for an answer runs out.
  void confirm();

 private:
  int fd_;
  SecondStart start_;
};

using HandOverSink = std::function<void(std::shared_ptr<HandOver>)>;

class SingleInstance {
 public:
  // A first copy busy building windows answers late; the start is handed over all the same once
  // its message is written, so this wait only decides when the second copy ends.
  static constexpr std::chrono::milliseconds kReplyWait{20'000};
  // How long the first copy listens to a connection that has not said everything yet.
  static constexpr std::chrono::milliseconds kReadWait{10'000};
  // The decision lock is held for a few calls that never wait; a holder that keeps it longer
  // has stopped, and a starting copy decides without it rather than not at all.
  static constexpr std::chrono::milliseconds kLockWait{2'000};

  // Takes the name, or hands `start` to the copy of this user that has it. The result tells
  // which: the guard for the first copy, or nothing when the start was handed over (or the first
  // copy's queue stayed full for all of `reply_wait`).
  static Result<std::optional<SingleInstance>> acquire(
      const GuardPlace& place, const std::string& identifier, const SecondStart& start,
      std::chrono::milliseconds reply_wait = kReplyWait,
      std::chrono::milliseconds lock_wait = kLockWait);
  // The same in this user's own private folder. Without one the program runs unguarded rather
  // than not at all.
  static Result<std::optional<SingleInstance>> acquire(const std::string& identifier,
                                                       const SecondStart& start);

  SingleInstance(SingleInstance&& other) noexcept;
  SingleInstance& operator=(SingleInstance&&) = delete;
  ~SingleInstance();

  // -1 when the copy runs unguarded or has released the name.
  int listening_socket() const { return fd_; }
  // Takes one waiting connection without blocking and reads it on a thread of its own, so a
  // client that says nothing never holds the caller. `sink` receives, on that thread, each
  // complete start from a copy of the same user.
  void accept_one(HandOverSink sink) const;
  // Frees the name at once (before a restart starts the next copy).
  void release();
  // Takes the released name back when this copy runs on after all (an installer that did not
  // start). Fails, leaving the name alone, when another copy of this user holds it by now.
  Status hold_again();

 private:
  SingleInstance(int fd, uid_t owner, std::filesystem::path socket_file);
  int fd_ = -1;
  uid_t owner_ = 0;
  std::filesystem::path socket_file_;
  std::uint64_t socket_inode_ = 0;  // tells our own socket file from a later copy's
};

// This process's arguments (without the program name), working directory and activation token.
SecondStart this_start();

}  // namespace vantello
