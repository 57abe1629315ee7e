#pragma once
// Which answers move a request elsewhere. Only the five redirect statuses with a Location that
// resolves to an http or https address are followed, and only a bounded number of times; anything
// else is the final answer. A redirect from https to http is refused for every request: data files
// and the update's manifest alike rest their trust on TLS.

#include <string>
#include <string_view>

namespace vantello {

inline constexpr int kMaxRedirects = 10;

struct RedirectStep {
  enum class Kind {
    final_answer,   // this answer is the response
    follow,         // request `target` next
    too_many,       // a redirect past the limit
    https_to_http,  // a redirect that would drop TLS
  };
  Kind kind = Kind::final_answer;
  std::string target;  // for Kind::follow: the absolute address
};

bool is_redirect_status(long status);

// `location` is the answer's Location field value as received (empty when it had none), resolved
// against `current`, the address that gave it.
RedirectStep next_step(std::string_view current, long status, std::string_view location,
                       int redirects_followed);

}  // namespace vantello
