#pragma once
// The self-update's requests through the process's HTTP client: one GET at a time, the whole body
// in memory, bounded in time so a peer that stops answering cannot hold the update thread forever.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace vantello {

struct UpdateRequestLimits {
  std::chrono::milliseconds connect{std::chrono::seconds(30)};
  // A transfer that receives under 1 byte of body per second for this long has stalled.
  std::chrono::milliseconds stall{std::chrono::seconds(60)};
  // Whole-request limits: the manifest is small; the installer may be large on a slow line.
  std::chrono::milliseconds manifest{std::chrono::minutes(2)};
  std::chrono::milliseconds download{std::chrono::minutes(30)};
  // The installer is held in memory to be verified: a peer must not make that unbounded.
  std::uint64_t manifest_bytes = 64ull * 1024 * 1024;
  std::uint64_t download_bytes = 1024ull * 1024 * 1024;
};

struct UpdateAnswer {
  long status = 0;
  std::string body;  // empty unless the status is 200-299
};

// Follows redirects, never from https to http. Fails when the peer cannot be reached, the transfer
// breaks off, a limit runs out or the body is larger than `max_body`; any final status is an
// answer.
Result<UpdateAnswer> update_get(const std::string& url, std::string_view accept,
                                const std::string& user_agent, std::chrono::milliseconds total,
                                std::uint64_t max_body, const UpdateRequestLimits& limits);

}  // namespace vantello
