#pragma once
// The self-updater's own HTTP client: one GET at a time, the whole body in memory, bounded in time
// so a peer that stops answering cannot hold the update thread forever.

#include <chrono>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace vantello {

struct UpdateRequestLimits {
  std::chrono::milliseconds connect{std::chrono::seconds(30)};
  // A transfer that receives nothing for this long has stalled.
  std::chrono::milliseconds stall{std::chrono::seconds(60)};
  // Whole-request limits: the manifest is small; the installer may be large on a slow line.
  std::chrono::milliseconds manifest{std::chrono::minutes(2)};
  std::chrono::milliseconds download{std::chrono::minutes(30)};
};

struct UpdateAnswer {
  long status = 0;
  std::string body;  // empty unless the status is 200-299
};

// Follows redirects (http and https only). Fails when the peer cannot be reached, the transfer
// breaks off or a limit runs out; any final status is an answer.
Result<UpdateAnswer> update_get(const std::string& url, std::string_view accept,
                                const std::string& user_agent, std::chrono::milliseconds total,
                                const UpdateRequestLimits& limits);

}  // namespace vantello
