#include "shell/gtk/local_origin_scheme.hpp"

#include <libsoup/soup.h>

#include <functional>

namespace vantello {

namespace {

constexpr const char* kWindowKey = "vantello-window";

struct LocalOrigin {
  PageFiles files;
  std::string origin;
  std::shared_ptr<FetchedAnswers> fetched;
};

// The stream reads the body where it lies; it is freed with the last reader.
GBytes* bytes_of(std::string body) {
  auto* owned = new std::string(std::move(body));
  return g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer text) { delete static_cast<std::string*>(text); },
      owned);
}

void finish(WebKitURISchemeRequest* request, const std::string& origin, PageResponse answer) {
  const gint64 size = gint64(answer.body.size());
  GBytes* bytes = bytes_of(std::move(answer.body));
  auto stream = GObjectRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);  // the stream holds its own
  auto response = GObjectRef<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(response.get(), guint(answer.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), answer.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", origin.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// A page file on its way from a worker thread to the main thread. It holds what it needs, so the
// web context may go while a file is being made.
struct Serving {
  std::function<PageResponse(std::string_view)> serve;
  std::string address;
  std::string origin;
  PageResponse answer;
};

// Page files are decompressed from the program and copied out: tens of milliseconds for the
// largest scripts and fonts on a busy machine, so they are made on a worker and the request is
// finished on the main thread, which WebKit allows at any later time.
void serve_on_worker(const LocalOrigin& local, WebKitURISchemeRequest* request,
                     std::string address) {
  GTask* task = g_task_new(
      request, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer) {
        auto* serving = static_cast<Serving*>(g_task_get_task_data(G_TASK(result)));
        finish(WEBKIT_URI_SCHEME_REQUEST(source), serving->origin, std::move(serving->answer));
      },
      nullptr);
  g_task_set_task_data(task, new Serving{local.files.serve, std::move(address), local.origin, {}},
                       [](gpointer serving) { delete static_cast<Serving*>(serving); });
  g_task_run_in_thread(task, [](GTask* running, gpointer, gpointer data, GCancellable*) {
    auto* serving = static_cast<Serving*>(data);
    serving->answer = serving->serve(serving->address);
    g_task_return_boolean(running, TRUE);
  });
  g_object_unref(task);  // the running task holds its own
}

// The label of the window whose view asks; null for a request that no window of ours made.
const char* asking_window(WebKitURISchemeRequest* request) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  if (view == nullptr) return nullptr;
  return static_cast<const char*>(g_object_get_data(G_OBJECT(view), kWindowKey));
}

void answer(const LocalOrigin& local, WebKitURISchemeRequest* request) {
  const char* given = webkit_uri_scheme_request_get_uri(request);
  const std::string_view address = given ? given : "";
  // An answer kept for another window is not there for this one: it falls through to the page
  // files, which have nothing at that address either.
  const char* window = asking_window(request);
  auto fetched = window != nullptr ? local.fetched->take(window, address) : std::nullopt;
  if (fetched)
    finish(request, local.origin, {200, "application/json", std::move(*fetched)});
  else if (local.files.serve)
    serve_on_worker(local, request, std::string(address));
  else
    finish(request, local.origin, {404, "text/plain", "no page files"});
}

}  // namespace

GObjectRef<WebKitWebContext> make_local_origin_context(PageFiles files, std::string origin,
                                                       std::shared_ptr<FetchedAnswers> fetched) {
  auto data =
      GObjectRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new_ephemeral());
  auto context = GObjectRef<WebKitWebContext>::adopt(WEBKIT_WEB_CONTEXT(
      g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data.get(), nullptr)));
  webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  const std::string scheme = files.scheme;
  webkit_web_context_register_uri_scheme(
      context.get(), scheme.c_str(),
      [](WebKitURISchemeRequest* request, gpointer local) {
        answer(*static_cast<LocalOrigin*>(local), request);
      },
      new LocalOrigin{std::move(files), std::move(origin), std::move(fetched)},
      [](gpointer local) { delete static_cast<LocalOrigin*>(local); });
  // Secure: the local origin is a secure context. CORS-enabled: fetch and absolute paths work.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  return context;
}

void name_view_window(WebKitWebView* view, const std::string& label) {
  g_object_set_data_full(G_OBJECT(view), kWindowKey, g_strdup(label.c_str()), g_free);
}

}  // namespace vantello
