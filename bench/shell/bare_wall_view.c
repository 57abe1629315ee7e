// The wallpaper page in bare WebKitGTK web views, one undecorated 1920x1080 window per monitor:
// what the page costs without our host around it, for measure_program.sh to compare with the
// program. The page files and the site's data files are served from folders on a scheme of the
// views' own; a stub bridge answers `wall_data` from there and every other call with null.
// Usage: bare_wall_view <page folder> <site data folder> <init script file> <monitor count>
//        [<memory limit MiB> <conservative threshold> <strict threshold> <poll seconds>]
// The optional four set the toolkit's memory-pressure settings of the views' web process.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char* kStubBridge =
    "(function () {"
    "  function invoke(cmd, args) {"
    "    if (cmd === 'wall_data') return fetch('/wall/data/' + args.path).then(function (r) {"
    "      if (!r.ok) throw 'HTTP ' + r.status; return r.json(); });"
    "    return Promise.resolve(null);"
    "  }"
    "  function listen() { return Promise.resolve(function () { return Promise.resolve(); }); }"
    "  Object.defineProperty(window, 'VTHost', { value: { invoke: invoke, listen: listen } });"
    "})();";

static const char* page_folder;
static const char* data_folder;

static void serve(WebKitURISchemeRequest* request, gpointer unused) {
  (void)unused;
  const char* path = webkit_uri_scheme_request_get_path(request);
  const char* data_prefix = "/wall/data/";
  gchar* file_name = strncmp(path, data_prefix, strlen(data_prefix)) == 0
                         ? g_build_filename(data_folder, path + strlen(data_prefix), NULL)
                         : g_build_filename(page_folder, path, NULL);
  gchar* body = NULL;
  gsize size = 0;
  GError* error = NULL;
  if (!g_file_get_contents(file_name, &body, &size, &error)) {
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    g_free(file_name);
    return;
  }
  gchar* type = g_content_type_guess(file_name, NULL, 0, NULL);
  gchar* mime = g_content_type_get_mime_type(type);
  GInputStream* stream = g_memory_input_stream_new_from_data(body, (gssize)size, g_free);
  webkit_uri_scheme_request_finish(request, stream, (gint64)size, mime);
  g_object_unref(stream);
  g_free(mime);
  g_free(type);
  g_free(file_name);
}

int main(int argc, char** argv) {
  if (argc != 5 && argc != 9) {
    fprintf(stderr,
            "usage: %s <page folder> <site data folder> <init script file> <monitor count>\n",
            argv[0]);
    return 2;
  }
  gtk_init(&argc, &argv);
  page_folder = argv[1];
  data_folder = argv[2];
  gchar* init = NULL;
  if (!g_file_get_contents(argv[3], &init, NULL, NULL)) {
    fprintf(stderr, "cannot read %s\n", argv[3]);
    return 1;
  }
  const int count = atoi(argv[4]);
  WebKitWebContext* context = webkit_web_context_get_default();
  if (argc == 9) {
    WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(pressure, (guint)atoi(argv[5]));
    // The conservative threshold must stay below the strict one at every step.
    webkit_memory_pressure_settings_set_strict_threshold(pressure, atof(argv[7]));
    webkit_memory_pressure_settings_set_conservative_threshold(pressure, atof(argv[6]));
    webkit_memory_pressure_settings_set_poll_interval(pressure, atof(argv[8]));
    context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", pressure, NULL));
    webkit_memory_pressure_settings_free(pressure);
  }
  webkit_web_context_register_uri_scheme(context, "bare", serve, NULL, NULL);
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(context), "bare");
  WebKitWebView* first = NULL;
  for (int i = 0; i < count; ++i) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    const char* sources[] = {kStubBridge, init};
    for (int s = 0; s < 2; ++s) {
      WebKitUserScript* script =
          webkit_user_script_new(sources[s], WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL);
      webkit_user_content_manager_add_script(content, script);
      webkit_user_script_unref(script);
    }
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    // Like the program: the views of one page share a web process.
    GtkWidget* view =
        first != NULL
            ? GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", first,
                                      "user-content-manager", content, "settings", settings, NULL))
            : GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                      "user-content-manager", content, "settings", settings, NULL));
    if (first == NULL) first = WEBKIT_WEB_VIEW(view);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(window), 1920, 1080);
    gtk_window_move(GTK_WINDOW(window), 1920 * i, 0);
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bare://localhost/en/wall.html");
    gtk_widget_show_all(window);
  }
  gtk_main();
  return 0;
}
