#include "update/update_http.hpp"

#include "net/http_client.hpp"

namespace vantello {

Result<UpdateAnswer> update_get(const std::string& url, std::string_view accept,
                                const std::string& user_agent, std::chrono::milliseconds total,
                                std::uint64_t max_body, const UpdateRequestLimits& limits) {
  HttpRequest request;
  request.url = url;
  request.user_agent = user_agent;
  request.accept = std::string(accept);
  // One limit for the whole request; the connect and stall limits end a dead peer sooner.
  request.limits.headers = std::chrono::milliseconds(0);
  request.limits.body = std::chrono::milliseconds(0);
  request.limits.total = total;
  request.limits.connect = limits.connect;
  request.limits.stall = limits.stall;
  request.limits.max_body = max_body;
  // The installer's signature is checked, but the manifest's trust rests on TLS alone: the client
  // refuses every redirect from https to http.

  HttpResponse got = shared_http_client().get(request);
  switch (got.outcome) {
    case HttpResponse::Outcome::body:
      return UpdateAnswer{got.status, std::move(got.body)};
    case HttpResponse::Outcome::status:
      return UpdateAnswer{got.status, {}};
    case HttpResponse::Outcome::too_large:
      return fail(url + ": too large");
    case HttpResponse::Outcome::network:
      break;
  }
  return fail(url + ": " + got.network_error);
}

}  // namespace vantello
