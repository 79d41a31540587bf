// The portal file chooser against a portal of our own on a private message bus: the calls, the
// options they carry and the answers read back.
#include "platform/portal_file_chooser.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "platform/desktop_dialogs.h"

using namespace kvr::platform;

namespace {

// Introspection for the two portal methods the chooser calls and its version property; each method
// takes a parent window, a title and an options dictionary and returns a request object path.
constexpr const char* kIntrospection = R"(
<node>
  <interface name="org.freedesktop.portal.FileChooser">
    <method name="OpenFile">
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="s" name="title" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <method name="SaveFile">
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="s" name="title" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <property name="version" type="u" access="read"/>
  </interface>
</node>)";

// A message bus of our own (dbus-daemon), gone with the test.
class PrivateBus {
public:
    // popen runs a shell that starts dbus-daemon in the background and echoes at once; the
    // daemon's address and pid come back through the pipe.
    PrivateBus() {
        FILE* out = popen(
            "dbus-daemon --session --nofork --print-address=1 --print-pid=1 "
            "2>/dev/null & echo",
            "r");
        // If no shell can be started, address stays empty and the tests skip.
        if (!out) return;
        char line[512];
        // The shell prints the empty line first; the daemon then its address and its pid.
        while (fgets(line, sizeof line, out)) {
            std::string text = line;
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            if (text.empty()) continue;
            if (address.empty()) {
                address = text;
            } else {
                pid = std::stoi(text);
                break;
            }
        }
        pclose(out);
    }
    ~PrivateBus() {
        // Only a pid that was read is signalled.
        if (pid > 0) kill(pid, SIGTERM);
    }
    std::string address;
    int pid = 0;
};

// The portal: answers every request at once with `answerPath` (or a cancellation when empty)
// and keeps the last call's method, title and options.
class FakePortal {
public:
    // The constructor blocks until serve has connected, tried to own the portal name and set
    // started_, so owned() holds its final value on return.
    explicit FakePortal(const std::string& address) {
        thread_ = std::thread([this, address] { serve(address); });
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return started_; });
    }
    ~FakePortal() {
        // Quitting the loop lets serve return, so the join below completes.
        if (loop_) g_main_loop_quit(loop_);
        thread_.join();
    }
    bool owned() const { return owned_; }

    std::string answerPath;
    std::string method, title, options;

private:
    // Runs on the serve thread for each method call. It records the method, title and printed
    // options, replies with a request path built from the sender's unique name and handle_token,
    // and then emits the Response signal on that path.
    static void onCall(GDBusConnection* connection, const gchar* sender, const gchar*, const gchar*,
                       const gchar* name, GVariant* parameters, GDBusMethodInvocation* invocation,
                       gpointer data) {
        auto* self = static_cast<FakePortal*>(data);
        const gchar* parent = nullptr;
        const gchar* title = nullptr;
        GVariant* options = nullptr;
        g_variant_get(parameters, "(&s&s@a{sv})", &parent, &title, &options);
        self->method = name;
        self->title = title;
        gchar* text = g_variant_print(options, FALSE);
        self->options = text;
        g_free(text);
        const gchar* token = "none";
        // Without a handle_token, the token stays "none".
        g_variant_lookup(options, "handle_token", "&s", &token);
        // sender + 1 drops the leading colon of the unique name, and dots become underscores, so
        // ":1.42" gives "1_42" in the request path.
        std::string who = sender + 1;
        for (char& c : who)
            if (c == '.') c = '_';
        std::string path = "/org/freedesktop/portal/desktop/request/" + who + "/" + token;
        g_variant_unref(options);
        // The reply is sent before the signal, so it comes first on the connection.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", path.c_str()));

        GVariantBuilder results;
        g_variant_builder_init(&results, G_VARIANT_TYPE("a{sv}"));
        // Response 1 means cancelled; 0 with a "uris" list means a choice was made.
        guint32 response = 1;
        if (!self->answerPath.empty()) {
            response = 0;
            // The path becomes a file URI, which escapes characters such as the space and # in the
            // test's answer.
            gchar* uri = g_filename_to_uri(self->answerPath.c_str(), nullptr, nullptr);
            const gchar* uris[] = {uri, nullptr};
            g_variant_builder_add(&results, "{sv}", "uris", g_variant_new_strv(uris, 1));
            g_free(uri);
        }
        // The signal is addressed to the caller alone.
        g_dbus_connection_emit_signal(connection, sender, path.c_str(),
                                      "org.freedesktop.portal.Request", "Response",
                                      g_variant_new("(ua{sv})", response, &results), nullptr);
    }
    static GVariant* onProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                const gchar*, GError**, gpointer) {
        // Every property read gets version 3.
        return g_variant_new_uint32(3);
    }

    // Runs on its own thread with its own main context, so calls reach onCall there while the test
    // thread waits on the chooser.
    void serve(const std::string& address) {
        GMainContext* context = g_main_context_new();
        g_main_context_push_thread_default(context);
        loop_ = g_main_loop_new(context, FALSE);
        GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        if (connection) {
            GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
            // There are handlers for method calls and property reads only; there is no setter.
            static const GDBusInterfaceVTable vtable = {onCall, onProperty, nullptr, {}};
            g_dbus_connection_register_object(connection, "/org/freedesktop/portal/desktop",
                                              node->interfaces[0], &vtable, this, nullptr, nullptr);
            // Flag 4 asks not to wait in a queue for the name; reply 1 means this connection
            // became its primary owner.
            GVariant* reply = g_dbus_connection_call_sync(
                connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "RequestName", g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4u),
                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
            if (reply) {
                guint32 result = 0;
                g_variant_get(reply, "(u)", &result);
                owned_ = result == 1;
                g_variant_unref(reply);
            }
            g_dbus_node_info_unref(node);
        }
        {
            std::lock_guard lock(mutex_);
            started_ = true;
        }
        ready_.notify_all();
        if (connection) {
            g_main_loop_run(loop_);
            g_dbus_connection_close_sync(connection, nullptr, nullptr);
            g_object_unref(connection);
        }
        g_main_loop_unref(loop_);
        loop_ = nullptr;
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable ready_;
    bool started_ = false;
    bool owned_ = false;
    GMainLoop* loop_ = nullptr;
};

}  // namespace

TEST(PortalFileChooser, FiltersBecomeGlobLists) {
    FileDialogRequest request;
    // Semicolons split the patterns, each given glob type 0; a filter with an empty pattern list
    // is left out.
    request.filters = {{"Text", "*.txt;*.log"}, {"Nothing", ""}, {"All", "*"}};
    EXPECT_EQ(portalFilterText(request),
              "[('Text', [(0, '*.txt'), (0, '*.log')]), ('All', [(0, '*')])]");
}

TEST(PortalFileChooser, AsksThePortalAndReadsItsAnswer) {
    PrivateBus bus;
    if (bus.address.empty()) GTEST_SKIP() << "dbus-daemon is not installed";
    FakePortal portal(bus.address);
    ASSERT_TRUE(portal.owned());

    // The chooser uses the same private bus, where the fake portal owns the portal name.
    PortalFileChooser chooser(bus.address);
    ASSERT_TRUE(chooser.available());

    FileDialogRequest request;
    request.title = "Open Audio files";
    request.folder = "/srv/music";
    request.filters = {{"MP3", "*.mp3"}};
    // The space and # must survive the URI round trip.
    portal.answerPath = "/srv/music/My song #1.mp3";
    EXPECT_EQ(chooser.openFile(request), "/srv/music/My song #1.mp3");
    EXPECT_EQ(portal.method, "OpenFile");
    EXPECT_EQ(portal.title, "Open Audio files");
    EXPECT_NE(portal.options.find("'filters': <[('MP3', [(uint32 0, '*.mp3')])]>"),
              std::string::npos)
        << portal.options;
    // current_folder is sent as a byte string, which prints with a b prefix.
    EXPECT_NE(portal.options.find("'current_folder': <b'/srv/music'>"), std::string::npos)
        << portal.options;

    request.fileName = "notes.txt";
    portal.answerPath = "/tmp/notes.txt";
    EXPECT_EQ(chooser.saveFile(request), "/tmp/notes.txt");
    EXPECT_EQ(portal.method, "SaveFile");
    EXPECT_NE(portal.options.find("'current_name': <'notes.txt'>"), std::string::npos);

    portal.answerPath = "/srv";
    EXPECT_EQ(chooser.chooseFolder("Pick", ""), "/srv");
    EXPECT_NE(portal.options.find("'directory': <true>"), std::string::npos);

    portal.answerPath.clear();  // the user cancels
    // A cancellation gives no value at all rather than an empty path.
    EXPECT_EQ(chooser.openFile(request), std::nullopt);

    // The desktop's dialogs prefer the portal when one answers.
    DesktopDialogs dialogs(nullptr, bus.address);
    portal.answerPath = "/srv/a.kvp";
    EXPECT_EQ(dialogs.openFile(request), "/srv/a.kvp");
}

TEST(PortalFileChooser, NoPortalOnTheBus) {
    PrivateBus bus;
    if (bus.address.empty()) GTEST_SKIP() << "dbus-daemon is not installed";
    // A bus with no portal name on it and an address nothing listens on both leave the chooser
    // unavailable.
    PortalFileChooser chooser(bus.address);
    EXPECT_FALSE(chooser.available());
    PortalFileChooser nowhere("unix:path=/nonexistent/bus");
    EXPECT_FALSE(nowhere.available());
}
