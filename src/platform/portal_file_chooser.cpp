/*
 * Asks the desktop portal's file chooser over D-Bus and blocks until the user answers. The public
 * calls build an a{sv} options dictionary (startOptions plus call-specific keys) and hand it to
 * Bus::run. run subscribes onResponse to the Request object's Response signal, calls the chooser
 * method, then spins a private main loop until onResponse stores the result in an Answer and quits
 * the loop. The Bus connects lazily, once, and remembers whether the portal answered the
 * availability probe.
 */
#include "platform/portal_file_chooser.h"

#include <gio/gio.h>

#include <string_view>
#include <vector>

namespace kvr::platform {

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kChooser = "org.freedesktop.portal.FileChooser";
constexpr const char* kRequest = "org.freedesktop.portal.Request";
// Limit for the availability probe only; the chooser calls themselves wait as long as the user
// takes.
constexpr int kProbeTimeoutMs = 3000;

// Owns one GLib object and frees it with `Free` on scope exit; it cannot be copied, so each object
// is freed once, and a null pointer is never passed to `Free`.
template <typename T, void (*Free)(T*)>
struct GPtr {
    T* p = nullptr;
    GPtr() = default;
    explicit GPtr(T* value) : p(value) {}
    GPtr(const GPtr&) = delete;
    GPtr& operator=(const GPtr&) = delete;
    ~GPtr() {
        if (p) Free(p);
    }
};
void freeError(GError* e) { g_error_free(e); }
void unrefVariant(GVariant* v) { g_variant_unref(v); }
void unrefLoop(GMainLoop* l) { g_main_loop_unref(l); }
void unrefContext(GMainContext* c) { g_main_context_unref(c); }

// Splits "*.a;*.b" (blanks also separate) into its patterns.
std::vector<std::string> patternsOf(std::string_view text) {
    std::vector<std::string> out;
    size_t start = 0;
    // Each ';' or blank ends a pattern and empty pieces are dropped: "*.a; *.b;" gives "*.a" and
    // "*.b", and "" or ";;" gives none.
    while (start < text.size()) {
        size_t end = text.find_first_of("; ", start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) out.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Builds one (name, [(0, glob), ...]) entry per filter; a filter whose pattern text holds no glob
// is skipped. The result is a floating reference, sunk by whoever adds or wraps it.
GVariant* filtersVariant(const FileDialogRequest& request) {
    GVariantBuilder filters;
    g_variant_builder_init(&filters, G_VARIANT_TYPE("a(sa(us))"));
    for (const auto& [name, patterns] : request.filters) {
        std::vector<std::string> globs = patternsOf(patterns);
        if (globs.empty()) continue;
        GVariantBuilder list;
        g_variant_builder_init(&list, G_VARIANT_TYPE("a(us)"));
        for (const std::string& glob : globs)
            g_variant_builder_add(&list, "(us)", 0u, glob.c_str());
        g_variant_builder_add(&filters, "(sa(us))", name.c_str(), &list);
    }
    return g_variant_builder_end(&filters);
}

// The portal's answer: the response code and the first chosen file's path.
struct Answer {
    // Set by the first Response handled; a later signal on either subscription is ignored.
    bool done = false;
    // Starts nonzero, so an answer that never arrives counts as not chosen; only 0 lets a path be
    // read.
    guint32 response = 2;
    // Empty unless the response is 0 and the first URI converts to a local file name, so a URI
    // that is not a file URI also gives nothing.
    std::optional<std::string> path;
    GMainLoop* loop = nullptr;
};

void onResponse(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                GVariant* parameters, gpointer data) {
    auto* answer = static_cast<Answer*>(data);
    if (answer->done) return;
    answer->done = true;
    GVariant* results = nullptr;
    // The '@' form hands back its own reference to the results dictionary, released by `keep`.
    g_variant_get(parameters, "(u@a{sv})", &answer->response, &results);
    GPtr<GVariant, unrefVariant> keep(results);
    const gchar** uris = nullptr;
    // "^a&s" gives a freshly allocated array of strings borrowed from `results`, so only the array
    // is freed below, while `results` is still alive.
    if (answer->response == 0 && g_variant_lookup(results, "uris", "^a&s", &uris) && uris &&
        uris[0]) {
        if (gchar* file = g_filename_from_uri(uris[0], nullptr, nullptr)) {
            answer->path = file;
            g_free(file);
        }
    }
    g_free(uris);
    // Ends the g_main_loop_run in Bus::run.
    g_main_loop_quit(answer->loop);
}

}  // namespace

std::string portalFilterText(const FileDialogRequest& request) {
    // Sinks the floating result so it can be printed and then released here.
    GVariant* v = g_variant_ref_sink(filtersVariant(request));
    gchar* text = g_variant_print(v, FALSE);
    std::string out = text;
    g_free(text);
    g_variant_unref(v);
    return out;
}

struct PortalFileChooser::Bus {
    std::string address;
    GDBusConnection* connection = nullptr;
    // Unset until available() first asks; then the cached answer.
    std::optional<bool> available;
    // Counts calls so each request gets its own handle token.
    unsigned requests = 0;

    ~Bus() {
        if (connection) g_object_unref(connection);
    }

    bool connect() {
        if (connection) return true;
        GError* error = nullptr;
        if (address.empty()) {
            connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        } else {
            connection = g_dbus_connection_new_for_address_sync(
                address.c_str(),
                static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, &error);
        }
        GPtr<GError, freeError> keep(error);
        // GDBus would otherwise end the whole process when this connection closes.
        if (connection) g_dbus_connection_set_exit_on_close(connection, FALSE);
        return connection != nullptr;
    }

    // Calls `method` of the file chooser and waits for its Response signal. The handler is
    // subscribed to the request path the portal will use before the call, so a fast answer is
    // never missed; a portal that answers with another path is followed there.
    std::optional<std::string> run(const char* method, const std::string& title,
                                   GVariantBuilder* options) {
        if (!connect()) return std::nullopt;
        // Tokens run "kvrplayer1", "kvrplayer2" ... per Bus, so two requests never share a request
        // path.
        std::string token = "kvrplayer" + std::to_string(++requests);
        g_variant_builder_add(options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
        // The unique name minus its leading ':' with '.' turned into '_': ":1.42" becomes "1_42",
        // giving the path .../request/1_42/kvrplayer1.
        std::string sender = g_dbus_connection_get_unique_name(connection)
                                 ? g_dbus_connection_get_unique_name(connection) + 1
                                 : "";
        for (char& c : sender)
            if (c == '.') c = '_';
        std::string expected = std::string(kPortalPath) + "/request/" + sender + "/" + token;

        GMainContext* context = g_main_context_new();
        GPtr<GMainContext, unrefContext> keepContext(context);
        // Signal callbacks run in the thread-default context that is current when the subscription
        // is made, so the context is pushed before subscribing and only `loop` dispatches
        // onResponse.
        g_main_context_push_thread_default(context);
        GMainLoop* loop = g_main_loop_new(context, FALSE);
        GPtr<GMainLoop, unrefLoop> keepLoop(loop);
        Answer answer;
        answer.loop = loop;
        auto subscribe = [&](const std::string& path) {
            return g_dbus_connection_signal_subscribe(
                connection, kPortalName, kRequest, "Response", path.c_str(), nullptr,
                G_DBUS_SIGNAL_FLAGS_NONE, onResponse, &answer, nullptr);
        };
        guint subscription = subscribe(expected);

        GError* error = nullptr;
        // The empty first string is the parent-window argument. The builder `options` is consumed
        // here as the a{sv} argument, so callers must not end or reuse it.
        GVariant* reply = g_dbus_connection_call_sync(
            connection, kPortalName, kPortalPath, kChooser, method,
            g_variant_new("(ssa{sv})", "", title.c_str(), options), G_VARIANT_TYPE("(o)"),
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
        // A failed call leaves `reply` null and the error is dropped; run then returns an empty
        // path.
        GPtr<GError, freeError> keepError(error);
        guint other = 0;
        if (reply) {
            const gchar* handle = nullptr;
            g_variant_get(reply, "(&o)", &handle);
            // A portal that chose another request path is also listened to there; the first
            // subscription stays until the end.
            if (handle && expected != handle) other = subscribe(handle);
            // Normally still false here, because onResponse can only run inside this loop.
            if (!answer.done) g_main_loop_run(loop);
            g_variant_unref(reply);
        }
        // Unsubscribing before the context is popped and `answer` goes out of scope keeps a late
        // signal from reaching a dead Answer.
        g_dbus_connection_signal_unsubscribe(connection, subscription);
        if (other) g_dbus_connection_signal_unsubscribe(connection, other);
        g_main_context_pop_thread_default(context);
        return answer.path;
    }
};

PortalFileChooser::PortalFileChooser(std::string busAddress) : bus_(std::make_unique<Bus>()) {
    bus_->address = std::move(busAddress);
}

PortalFileChooser::~PortalFileChooser() = default;

bool PortalFileChooser::available() {
    if (bus_->available) return *bus_->available;
    // Stored as false before probing, so any failure below is remembered and never retried.
    bus_->available = false;
    // Without a session bus in the environment there is nothing to ask (and no bus is started).
    if (bus_->address.empty() && !g_getenv("DBUS_SESSION_BUS_ADDRESS")) return false;
    if (!bus_->connect()) return false;
    GError* error = nullptr;
    // Any reply to reading the chooser interface's version property counts as a working portal;
    // its value is not looked at.
    GVariant* reply = g_dbus_connection_call_sync(
        bus_->connection, kPortalName, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", kChooser, "version"), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE,
        kProbeTimeoutMs, nullptr, &error);
    GPtr<GError, freeError> keep(error);
    if (reply) {
        g_variant_unref(reply);
        bus_->available = true;
    }
    return *bus_->available;
}

namespace {

// The options every chooser call carries: modal, and the filters and start folder when given.
void startOptions(GVariantBuilder* options, const std::string& folder,
                  const FileDialogRequest* filtersOf) {
    // Starts the builder that Bus::run later consumes; the callers add their own keys after this.
    g_variant_builder_init(options, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(options, "{sv}", "modal", g_variant_new_boolean(TRUE));
    if (filtersOf != nullptr && !filtersOf->filters.empty())
        g_variant_builder_add(options, "{sv}", "filters", filtersVariant(*filtersOf));
    if (!folder.empty())
        g_variant_builder_add(options, "{sv}", "current_folder",
                              g_variant_new_bytestring(folder.c_str()));
}

}  // namespace

std::optional<std::string> PortalFileChooser::openFile(const FileDialogRequest& request) {
    GVariantBuilder options;
    startOptions(&options, request.folder, &request);
    return bus_->run("OpenFile", request.title, &options);
}

std::optional<std::string> PortalFileChooser::saveFile(const FileDialogRequest& request) {
    GVariantBuilder options;
    startOptions(&options, request.folder, &request);
    // Suggests a file name only when one is given; otherwise the chooser starts with none.
    if (!request.fileName.empty())
        g_variant_builder_add(&options, "{sv}", "current_name",
                              g_variant_new_string(request.fileName.c_str()));
    return bus_->run("SaveFile", request.title, &options);
}

std::optional<std::string> PortalFileChooser::chooseFolder(const std::string& title,
                                                           const std::string& folder) {
    GVariantBuilder options;
    // No filters: a folder choice shows folders only.
    startOptions(&options, folder, nullptr);
    // The same OpenFile method, switched to picking a folder by this option.
    g_variant_builder_add(&options, "{sv}", "directory", g_variant_new_boolean(TRUE));
    return bus_->run("OpenFile", title, &options);
}

}  // namespace kvr::platform
