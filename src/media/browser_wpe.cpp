// The web engine through WPE WebKit. Each view renders off screen: wpebackend-fdo exports every
// frame as a shared-memory buffer. The view keeps the newest buffer (the web process does not
// write into a buffer until it is given back) and the page is drawn straight from it; the
// buffer goes back when the next frame arrives, and the next frame is asked for at once. WebKit's
// events arrive through the GLib main context, which the player iterates from its own loop (pump)
// or, on a virtual clock, until the views settle.
#include <glib.h>
#include <sys/stat.h>
#include <wpe/fdo.h>
#include <wpe/webkit.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>
#include <wayland-server.h>
#include <wpe/unstable/fdo-shm.h>

#include "gfx/canvas.h"
#include "media/browser_engine.h"
#include "platform/event_loop.h"

namespace kvr::media {

namespace {

using presentation::BrowserButton;
using presentation::BrowserPointer;
using presentation::BrowserView;
using presentation::BrowserViewClient;
using presentation::BrowserViewOptions;

constexpr int kMaxPumpIterations = 1000;
// A view counts as settled once nothing happened for this long.
constexpr int64_t kQuietMs = 200;
// How long a finished load may take to bring its first picture.
constexpr int64_t kPictureWaitMs = 2000;
// How long a page that gets ready after its load may take to say so.
constexpr int64_t kPageMessageWaitMs = 60000;
// The scheme of the pages the player makes itself, and the name local pages post messages to.
constexpr const char* kLocalScheme = "kvr-local";
constexpr const char* kMessageHandler = "kvrplayer";
// The context's data key naming the engine that answers local addresses.
constexpr const char* kEngineKey = "kvr-engine";

// Waits until the engine has something to handle or `maxMs` passed, and handles it: a page's
// many turns between processes follow each other without a sleep in between.
void waitForEvents(guint maxMs) {
    GMainContext* context = g_main_context_default();
    GSource* timeout = g_timeout_source_new(maxMs);
    g_source_set_callback(
        timeout, [](gpointer) { return gboolean(G_SOURCE_REMOVE); }, nullptr, nullptr);
    g_source_attach(timeout, context);
    g_main_context_iteration(context, TRUE);
    g_source_destroy(timeout);
    g_source_unref(timeout);
}

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

uint32_t eventTime() { return static_cast<uint32_t>(g_get_monotonic_time() / 1000); }

uint32_t wpeModifiers(unsigned modifiers) {
    uint32_t m = 0;
    if (modifiers & platform::kModCtrl) m |= wpe_input_keyboard_modifier_control;
    if (modifiers & platform::kModShift) m |= wpe_input_keyboard_modifier_shift;
    if (modifiers & platform::kModAlt) m |= wpe_input_keyboard_modifier_alt;
    return m;
}

class WpeEngine;

// What the exported buffers are given back to, outliving the view that owned it until the
// web view backend is destroyed.
struct ExportLink {
    struct wpe_view_backend_exportable_fdo* exportable = nullptr;
    class WpeView* view = nullptr;
};

class WpeView : public BrowserView {
public:
    WpeView(WpeEngine& engine, const BrowserViewOptions& options, BrowserViewClient& client);
    ~WpeView() override;
    bool valid() const { return web_ != nullptr; }
    // Loading, or loaded and not drawn yet (for at most kPictureWaitMs).
    bool busy(int64_t now) const {
        return loading_ || (awaitingPicture_ && now - finishedAt_ < kPictureWaitMs) ||
               (awaitingMessage_ && now - startedAt_ < kPageMessageWaitMs);
    }
    int id() const { return id_; }
    WebKitWebView* web() const { return web_; }
    // Answers a request for one of this view's local addresses.
    void answerLocal(WebKitURISchemeRequest* request, const std::string& path);

    void load(const std::string& address) override {
        // Loading from now on: the view reports the start only once its web process runs.
        startLoad();
        webkit_web_view_load_uri(web_, address.c_str());
    }
    // Operations that start a load count as loading from the call on, as load does.
    void back() override {
        if (webkit_web_view_can_go_back(web_)) startLoad();
        webkit_web_view_go_back(web_);
    }
    void forward() override {
        if (webkit_web_view_can_go_forward(web_)) startLoad();
        webkit_web_view_go_forward(web_);
    }
    void reload() override {
        if (webkit_web_view_get_uri(web_) != nullptr) startLoad();
        webkit_web_view_reload(web_);
    }
    void stop() override { webkit_web_view_stop_loading(web_); }
    void resize(int width, int height) override {
        wpe_view_backend_dispatch_set_size(backend(), static_cast<uint32_t>(std::max(1, width)),
                                           static_cast<uint32_t>(std::max(1, height)));
    }
    const gfx::Surface& picture() const override;
    bool drawPicture(gfx::Canvas& canvas, int x, int y, int w, int h) const override;
    std::string localBase() const override { return base_; }
    std::optional<std::string> evaluate(const std::string& script, uint32_t maxMs) override;
    void pointer(BrowserPointer kind, int x, int y, BrowserButton button,
                 unsigned modifiers) override;
    void wheel(int x, int y, int notches, unsigned modifiers) override;
    void key(const std::string& name, unsigned modifiers) override;
    void text(const std::string& utf8) override;
    void setFocus(bool focused) override {
        if (focused)
            wpe_view_backend_add_activity_state(backend(), wpe_view_activity_state_focused);
        else
            wpe_view_backend_remove_activity_state(backend(), wpe_view_activity_state_focused);
    }

    void takeBuffer(struct wpe_fdo_shm_exported_buffer* buffer);

private:
    // The frame shown, kept from the web process until the next one replaces it. Its buffer may
    // go away on the web process's side (the process ends or drops its surface): the listener
    // hears that while the pixels are still there.
    struct HeldFrame {
        struct wl_listener gone {};  // first: the listener finds the frame from itself
        WpeView* view = nullptr;
        struct wpe_fdo_shm_exported_buffer* buffer = nullptr;
    };
    static void onHeldBufferGone(struct wl_listener* listener, void* resource);
    // The held frame's pixels; invalid when none is held. Only between begin and end access.
    gfx::Frame32 heldFrame() const;
    // Copies the held frame into picture_ when it is newer.
    void keepHeldPicture() const;
    // Gives the held buffer back to the web process.
    void releaseHeld();
    struct wpe_view_backend* backend() {
        return wpe_view_backend_exportable_fdo_get_view_backend(link_->exportable);
    }
    void sendKey(uint32_t keysym, uint32_t modifiers);
    void startLoad() {
        loading_ = true;
        if (waitForMessage_) {
            awaitingMessage_ = true;
            startedAt_ = nowMs();
        }
        activity();
    }
    // Whether the page shown is one of this view's local pages.
    bool showsLocalPage() const {
        const char* uri = web_ != nullptr ? webkit_web_view_get_uri(web_) : nullptr;
        return !base_.empty() && uri != nullptr && std::string(uri).rfind(base_, 0) == 0;
    }
    void activity();

    static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
    static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static void onProgress(GObject*, GParamSpec*, gpointer self);
    static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                 gpointer self);
    static void onWebProcessGone(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
    static void onMouseTarget(WebKitWebView*, WebKitHitTestResult* hit, guint, gpointer self);
    static gboolean onContextMenu(gpointer self);
    static WebKitWebView* onCreate(WebKitWebView*, WebKitNavigationAction*, gpointer);
    static void onPageMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                              gpointer self);

    WpeEngine& engine_;
    BrowserViewClient& client_;
    bool noContextMenu_ = false;
    ExportLink* link_ = nullptr;
    WebKitWebView* web_ = nullptr;
    HeldFrame held_;
    // The last frame as a picture of its own, brought up to date only when asked for.
    mutable gfx::Surface picture_;
    mutable bool pictureBehind_ = false;  // the held frame is newer than picture_
    bool loading_ = false;
    uint32_t buttons_ = 0;  // pointer modifier bits of the buttons held
    // A load finished and no picture came since: the page is not drawn yet.
    bool awaitingPicture_ = false;
    int64_t finishedAt_ = 0;
    int id_ = 0;
    std::string base_;  // local pages' address; empty: none
    std::function<std::optional<presentation::BrowserLocalFile>(const std::string&)> localFiles_;
    WebKitUserContentManager* messages_ = nullptr;  // set while page messages are taken
    bool waitForMessage_ = false;
    bool awaitingMessage_ = false;  // loaded, and the page has not posted its message yet
    int64_t startedAt_ = 0;
};

class WpeEngine : public presentation::BrowserEngine {
public:
    explicit WpeEngine(bool ephemeral)
        : context_(ephemeral ? webkit_web_context_new_ephemeral()
                             : WEBKIT_WEB_CONTEXT(g_object_ref(webkit_web_context_get_default()))) {
        // The player's own pages. A context keeps its schemes for its whole life (the default
        // one outlives this engine), so the handler finds the engine through the context.
        if (g_object_get_data(G_OBJECT(context_), kLocalScheme) == nullptr) {
            webkit_web_context_register_uri_scheme(context_, kLocalScheme, onLocalRequest, context_,
                                                   nullptr);
            WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
            webkit_security_manager_register_uri_scheme_as_secure(security, kLocalScheme);
            webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kLocalScheme);
            g_object_set_data(G_OBJECT(context_), kLocalScheme, GINT_TO_POINTER(1));
        }
        g_object_set_data(G_OBJECT(context_), kEngineKey, this);
    }
    ~WpeEngine() override {
        g_object_set_data(G_OBJECT(context_), kEngineKey, nullptr);
        g_object_unref(context_);
    }
    WpeEngine(const WpeEngine&) = delete;
    WpeEngine& operator=(const WpeEngine&) = delete;
    WebKitWebContext* context() { return context_; }

    std::unique_ptr<BrowserView> createView(const BrowserViewOptions& options,
                                            BrowserViewClient& client) override {
        auto view = std::make_unique<WpeView>(*this, options, client);
        if (!view->valid()) return nullptr;
        activity();
        return view;
    }

    void pump() override {
        GMainContext* context = g_main_context_default();
        for (int i = 0; i < kMaxPumpIterations && g_main_context_iteration(context, FALSE); ++i) {
        }
    }

    bool busy() const override {
        const int64_t now = nowMs();
        return std::any_of(views_.begin(), views_.end(),
                           [now](WpeView* v) { return v->busy(now); });
    }

    void settle(uint32_t maxMs) override {
        const int64_t start = nowMs();
        for (;;) {
            pump();
            const int64_t now = nowMs();
            const bool loading = std::any_of(views_.begin(), views_.end(),
                                             [now](WpeView* v) { return v->busy(now); });
            if (!loading && now - lastActivity_ >= kQuietMs) break;
            if (now - start >= static_cast<int64_t>(maxMs)) break;
            waitForEvents(2);
        }
    }

    void activity() { lastActivity_ = nowMs(); }
    int nextViewId() { return ++lastViewId_; }
    void add(WpeView* view) { views_.push_back(view); }
    void remove(WpeView* view) { views_.erase(std::find(views_.begin(), views_.end(), view)); }

private:
    static void onLocalRequest(WebKitURISchemeRequest* request, gpointer context);

    WebKitWebContext* context_;
    std::vector<WpeView*> views_;
    int64_t lastActivity_ = 0;
    int lastViewId_ = 0;
};

// "kvr-local://view-N/PATH": view N answers for PATH, and only when it asked itself.
void WpeEngine::onLocalRequest(WebKitURISchemeRequest* request, gpointer context) {
    auto* engine = static_cast<WpeEngine*>(g_object_get_data(G_OBJECT(context), kEngineKey));
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const std::string address = uri != nullptr ? uri : "";
    const std::string prefix = std::string(kLocalScheme) + "://view-";
    WpeView* owner = nullptr;
    std::string path;
    if (engine != nullptr && address.rfind(prefix, 0) == 0) {
        const size_t slash = address.find('/', prefix.size());
        const std::string id = address.substr(prefix.size(), slash - prefix.size());
        for (WpeView* view : engine->views_)
            if (std::to_string(view->id()) == id &&
                webkit_uri_scheme_request_get_web_view(request) == view->web())
                owner = view;
        if (slash != std::string::npos) path = address.substr(slash + 1);
        path = path.substr(0, path.find_first_of("?#"));
    }
    if (owner == nullptr) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    owner->answerLocal(request, path);
}

const struct wpe_view_backend_exportable_fdo_client kExportClient = {
    nullptr,
    nullptr,
    [](void* data, struct wpe_fdo_shm_exported_buffer* buffer) {
        auto* link = static_cast<ExportLink*>(data);
        if (link->view != nullptr) {
            link->view->takeBuffer(buffer);
            return;
        }
        wpe_view_backend_exportable_fdo_dispatch_release_shm_exported_buffer(link->exportable,
                                                                             buffer);
        wpe_view_backend_exportable_fdo_dispatch_frame_complete(link->exportable);
    },
    nullptr,
    nullptr,
};

WpeView::WpeView(WpeEngine& engine, const BrowserViewOptions& options, BrowserViewClient& client)
    : engine_(engine),
      client_(client),
      noContextMenu_(options.noContextMenu),
      id_(engine.nextViewId()),
      localFiles_(options.localFiles),
      waitForMessage_(options.waitForPageMessage) {
    if (localFiles_) base_ = std::string(kLocalScheme) + "://view-" + std::to_string(id_) + "/";
    link_ = new ExportLink;
    link_->view = this;
    link_->exportable = wpe_view_backend_exportable_fdo_create(
        &kExportClient, link_, static_cast<uint32_t>(std::max(1, options.width)),
        static_cast<uint32_t>(std::max(1, options.height)));
    if (link_->exportable == nullptr) {
        delete link_;
        link_ = nullptr;
        return;
    }
    WebKitWebViewBackend* webBackend = webkit_web_view_backend_new(
        wpe_view_backend_exportable_fdo_get_view_backend(link_->exportable),
        [](gpointer data) {
            auto* link = static_cast<ExportLink*>(data);
            wpe_view_backend_exportable_fdo_destroy(link->exportable);
            delete link;
        },
        link_);
    web_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "backend", webBackend, "web-context",
                                        engine_.context(), nullptr));
    if (web_ == nullptr) return;
    engine_.add(this);
    WebKitSettings* settings = webkit_web_view_get_settings(web_);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, FALSE);
    webkit_settings_set_allow_file_access_from_file_urls(settings, TRUE);
    if (options.hideScrollBars) {
        WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(
            "::-webkit-scrollbar { display: none; }", WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
            WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
        webkit_user_content_manager_add_style_sheet(webkit_web_view_get_user_content_manager(web_),
                                                    sheet);
        webkit_user_style_sheet_unref(sheet);
    }
    g_signal_connect(web_, "decide-policy", G_CALLBACK(onDecidePolicy), this);
    g_signal_connect(web_, "load-changed", G_CALLBACK(onLoadChanged), this);
    g_signal_connect(web_, "notify::estimated-load-progress", G_CALLBACK(onProgress), this);
    g_signal_connect(web_, "load-failed", G_CALLBACK(onLoadFailed), this);
    g_signal_connect(web_, "web-process-terminated", G_CALLBACK(onWebProcessGone), this);
    g_signal_connect(web_, "mouse-target-changed", G_CALLBACK(onMouseTarget), this);
    // Swapped: the handler sees only the view, whatever the signal's other arguments.
    g_signal_connect_swapped(web_, "context-menu", G_CALLBACK(onContextMenu), this);
    g_signal_connect(web_, "create", G_CALLBACK(onCreate), this);
    if (options.pageMessages && !base_.empty()) {
        // Each view has its own content manager, so only this view's pages reach the handler.
        messages_ = webkit_web_view_get_user_content_manager(web_);
        g_signal_connect(messages_, "script-message-received::kvrplayer", G_CALLBACK(onPageMessage),
                         this);
        webkit_user_content_manager_register_script_message_handler(messages_, kMessageHandler);
    }
    wpe_view_backend_add_activity_state(
        backend(), wpe_view_activity_state_visible | wpe_view_activity_state_in_window);
}

WpeView::~WpeView() {
    if (web_ == nullptr) return;
    engine_.remove(this);
    // Buffers still on their way are given back without a view to take them.
    link_->view = nullptr;
    releaseHeld();
    g_signal_handlers_disconnect_by_data(web_, this);
    if (messages_ != nullptr) {
        g_signal_handlers_disconnect_by_data(messages_, this);
        webkit_user_content_manager_unregister_script_message_handler(messages_, kMessageHandler);
    }
    webkit_web_view_stop_loading(web_);
    g_object_unref(web_);
}

void WpeView::activity() { engine_.activity(); }

void WpeView::answerLocal(WebKitURISchemeRequest* request, const std::string& path) {
    std::optional<presentation::BrowserLocalFile> file =
        localFiles_ ? localFiles_(path) : std::nullopt;
    GInputStream* stream = nullptr;
    gint64 length = -1;
    if (file && !file->path.empty()) {
        struct stat st {};
        GFile* gfile = g_file_new_for_path(file->path.c_str());
        if (::stat(file->path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            stream = G_INPUT_STREAM(g_file_read(gfile, nullptr, nullptr));
            length = static_cast<gint64>(st.st_size);
        }
        g_object_unref(gfile);
    } else if (file) {
        GBytes* bytes = g_bytes_new(file->data.data(), file->data.size());
        stream = g_memory_input_stream_new_from_bytes(bytes);
        length = static_cast<gint64>(file->data.size());
        g_bytes_unref(bytes);
    }
    if (stream == nullptr) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    webkit_uri_scheme_response_set_content_type(response, file->contentType.c_str());
    // Scripts read the type from the headers (WebAssembly compiles while it streams in only
    // for "application/wasm").
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", file->contentType.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    activity();
}

// What an evaluation waits for; shared with the callback, which may come after the wait ended.
struct Evaluation {
    bool done = false;
    std::optional<std::string> result;
};

std::string jsText(JSCValue* value, size_t limit) {
    if (value == nullptr || jsc_value_is_undefined(value) || jsc_value_is_null(value)) return "";
    gchar* text = jsc_value_to_string(value);
    std::string out = text != nullptr ? text : "";
    g_free(text);
    if (out.size() > limit) out.resize(limit);
    return out;
}

std::optional<std::string> WpeView::evaluate(const std::string& script, uint32_t maxMs) {
    auto evaluation = std::make_shared<Evaluation>();
    webkit_web_view_run_javascript(
        web_, script.c_str(), nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::shared_ptr<Evaluation>> held(
                static_cast<std::shared_ptr<Evaluation>*>(data));
            GError* error = nullptr;
            WebKitJavascriptResult* js =
                webkit_web_view_run_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
            if (js != nullptr) {
                (*held)->result = jsText(webkit_javascript_result_get_js_value(js),
                                         presentation::kBrowserMessageFieldBytes);
                webkit_javascript_result_unref(js);
            }
            if (error != nullptr) g_error_free(error);
            (*held)->done = true;
        },
        new std::shared_ptr<Evaluation>(evaluation));
    const int64_t start = nowMs();
    GMainContext* context = g_main_context_default();
    while (!evaluation->done && nowMs() - start < static_cast<int64_t>(maxMs))
        if (!g_main_context_iteration(context, FALSE)) waitForEvents(1);
    activity();
    return evaluation->result;
}

void WpeView::onPageMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                            gpointer self) {
    auto* view = static_cast<WpeView*>(self);
    // Only the view's own local page speaks to the player.
    if (!view->showsLocalPage()) return;
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (value == nullptr || !jsc_value_is_array(value)) return;
    JSCValue* lengthValue = jsc_value_object_get_property(value, "length");
    const int32_t length = lengthValue != nullptr ? jsc_value_to_int32(lengthValue) : 0;
    if (lengthValue != nullptr) g_object_unref(lengthValue);
    std::vector<std::string> fields;
    for (int32_t i = 0; i < length && fields.size() < presentation::kBrowserMessageFields; ++i) {
        JSCValue* field = jsc_value_object_get_property_at_index(value, static_cast<guint>(i));
        fields.push_back(jsText(field, presentation::kBrowserMessageFieldBytes));
        if (field != nullptr) g_object_unref(field);
    }
    view->activity();
    if (view->client_.pageMessage(fields)) view->awaitingMessage_ = false;
}

gfx::Frame32 WpeView::heldFrame() const {
    if (held_.buffer == nullptr) return {};
    struct wl_shm_buffer* shm = wpe_fdo_shm_exported_buffer_get_shm_buffer(held_.buffer);
    if (shm == nullptr) return {};
    return gfx::Frame32{static_cast<const uint8_t*>(wl_shm_buffer_get_data(shm)),
                        wl_shm_buffer_get_width(shm), wl_shm_buffer_get_height(shm),
                        wl_shm_buffer_get_stride(shm)};
}

void WpeView::keepHeldPicture() const {
    if (!pictureBehind_ || held_.buffer == nullptr) return;
    struct wl_shm_buffer* shm = wpe_fdo_shm_exported_buffer_get_shm_buffer(held_.buffer);
    wl_shm_buffer_begin_access(shm);
    const gfx::Frame32 frame = heldFrame();
    gfx::copyFrame32(frame.data, frame.width, frame.height, frame.stride, picture_);
    wl_shm_buffer_end_access(shm);
    pictureBehind_ = false;
}

const gfx::Surface& WpeView::picture() const {
    keepHeldPicture();
    return picture_;
}

bool WpeView::drawPicture(gfx::Canvas& canvas, int x, int y, int w, int h) const {
    if (held_.buffer == nullptr) {
        if (!picture_.valid()) return false;
        canvas.bitBlt(x, y, std::min(w, picture_.width()), std::min(h, picture_.height()), picture_,
                      0, 0);
        return true;
    }
    // One pass from the web process's buffer into the page. The buffer is ours until it is given
    // back, so nothing writes into it meanwhile.
    struct wl_shm_buffer* shm = wpe_fdo_shm_exported_buffer_get_shm_buffer(held_.buffer);
    wl_shm_buffer_begin_access(shm);
    const gfx::Frame32 frame = heldFrame();
    canvas.bitBlt(x, y, std::min(w, frame.width), std::min(h, frame.height), frame, 0, 0);
    wl_shm_buffer_end_access(shm);
    return true;
}

void WpeView::releaseHeld() {
    if (held_.buffer == nullptr) return;
    wl_list_remove(&held_.gone.link);
    wl_list_init(&held_.gone.link);
    wpe_view_backend_exportable_fdo_dispatch_release_shm_exported_buffer(link_->exportable,
                                                                         held_.buffer);
    held_.buffer = nullptr;
}

void WpeView::onHeldBufferGone(struct wl_listener* listener, void*) {
    auto* held = reinterpret_cast<HeldFrame*>(listener);
    // The buffer's listeners are being taken off their list: this one is on none now.
    wl_list_init(&held->gone.link);
    WpeView* view = held->view;
    // The pixels are still mapped while the buffer is being destroyed: the picture keeps them.
    view->keepHeldPicture();
    // Giving it back now frees what the export allocated for it; the web process ignores a
    // release for a buffer it has dropped.
    view->releaseHeld();
}

void WpeView::takeBuffer(struct wpe_fdo_shm_exported_buffer* buffer) {
    struct wl_shm_buffer* shm = wpe_fdo_shm_exported_buffer_get_shm_buffer(buffer);
    bool usable = false;
    if (shm != nullptr) {
        const uint32_t format = wl_shm_buffer_get_format(shm);
        const gfx::Frame32 frame{static_cast<const uint8_t*>(wl_shm_buffer_get_data(shm)),
                                 wl_shm_buffer_get_width(shm), wl_shm_buffer_get_height(shm),
                                 wl_shm_buffer_get_stride(shm)};
        usable = (format == WL_SHM_FORMAT_ARGB8888 || format == WL_SHM_FORMAT_XRGB8888) &&
                 frame.valid() && wpe_fdo_shm_exported_buffer_get_resource(buffer) != nullptr;
    }
    if (usable) {
        // The new frame replaces the held one, which goes back to the web process to draw into.
        releaseHeld();
        held_.view = this;
        held_.buffer = buffer;
        held_.gone.notify = onHeldBufferGone;
        wl_resource_add_destroy_listener(wpe_fdo_shm_exported_buffer_get_resource(buffer),
                                         &held_.gone);
        pictureBehind_ = true;
    } else {
        wpe_view_backend_exportable_fdo_dispatch_release_shm_exported_buffer(link_->exportable,
                                                                             buffer);
    }
    wpe_view_backend_exportable_fdo_dispatch_frame_complete(link_->exportable);
    // A ready page that animates on its own (a movie) draws all the time; its pictures are not
    // news that a settling run waits for.
    if (!waitForMessage_ || awaitingMessage_) activity();
    awaitingPicture_ = false;
    client_.pictureChanged();
}

void WpeView::pointer(BrowserPointer kind, int x, int y, BrowserButton button, unsigned modifiers) {
    struct wpe_input_pointer_event event {};
    event.time = eventTime();
    event.x = x;
    event.y = y;
    const uint32_t number = button == BrowserButton::Right ? 3 : 1;
    const uint32_t bit = button == BrowserButton::Right ? wpe_input_pointer_modifier_button3
                                                        : wpe_input_pointer_modifier_button1;
    if (kind == BrowserPointer::Move) {
        event.type = wpe_input_pointer_event_type_motion;
    } else {
        event.type = wpe_input_pointer_event_type_button;
        event.button = number;
        event.state = kind == BrowserPointer::Down ? 1 : 0;
        if (kind == BrowserPointer::Down)
            buttons_ |= bit;
        else
            buttons_ &= ~bit;
    }
    event.modifiers = wpeModifiers(modifiers) | buttons_;
    wpe_view_backend_dispatch_pointer_event(backend(), &event);
    activity();
}

void WpeView::wheel(int x, int y, int notches, unsigned modifiers) {
    struct wpe_input_axis_2d_event event {};
    event.base.type = static_cast<wpe_input_axis_event_type>(
        wpe_input_axis_event_type_mask_2d | wpe_input_axis_event_type_motion_smooth);
    event.base.time = eventTime();
    event.base.x = x;
    event.base.y = y;
    event.base.modifiers = wpeModifiers(modifiers);
    // One notch scrolls about three lines, positive notches towards the top.
    event.y_axis = -40.0 * notches;
    wpe_view_backend_dispatch_axis_event(backend(), &event.base);
    activity();
}

void WpeView::sendKey(uint32_t keysym, uint32_t modifiers) {
    if (keysym == XKB_KEY_NoSymbol) return;
    struct wpe_input_keyboard_event event {};
    event.time = eventTime();
    event.key_code = keysym;
    event.modifiers = modifiers;
    event.pressed = true;
    wpe_view_backend_dispatch_keyboard_event(backend(), &event);
    event.pressed = false;
    wpe_view_backend_dispatch_keyboard_event(backend(), &event);
    activity();
}

void WpeView::key(const std::string& name, unsigned modifiers) {
    xkb_keysym_t sym = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS);
    if (sym == XKB_KEY_NoSymbol)
        sym = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_CASE_INSENSITIVE);
    sendKey(sym, wpeModifiers(modifiers));
}

void WpeView::text(const std::string& utf8) {
    const char* p = utf8.c_str();
    const char* end = p + utf8.size();
    while (p < end) {
        const gunichar c = g_utf8_get_char_validated(p, end - p);
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) return;
        sendKey(xkb_utf32_to_keysym(c), 0);
        p = g_utf8_next_char(p);
    }
}

gboolean WpeView::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    auto* view = static_cast<WpeView*>(self);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = webkit_uri_request_get_uri(request);
    const std::string address = uri != nullptr ? uri : "";
    view->activity();
    if (view->client_.beforeNavigate(address)) {
        // A cancelled navigation never starts and never reports an end.
        view->loading_ = false;
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // A page never opens windows of its own: the address is shown in this view.
        webkit_policy_decision_ignore(decision);
        webkit_web_view_load_request(view->web_, request);
        return TRUE;
    }
    return FALSE;
}

void WpeView::onLoadChanged(WebKitWebView* web, WebKitLoadEvent event, gpointer self) {
    auto* view = static_cast<WpeView*>(self);
    view->activity();
    switch (event) {
    case WEBKIT_LOAD_STARTED:
        view->loading_ = true;
        if (view->waitForMessage_ && !view->awaitingMessage_) {
            view->awaitingMessage_ = true;
            view->startedAt_ = nowMs();
        }
        view->client_.downloadBegin();
        break;
    case WEBKIT_LOAD_FINISHED:
        view->loading_ = false;
        view->awaitingPicture_ = true;
        view->finishedAt_ = nowMs();
        view->client_.downloadComplete();
        [[fallthrough]];
    case WEBKIT_LOAD_COMMITTED:
        view->client_.commandState(webkit_web_view_can_go_back(web) != 0,
                                   webkit_web_view_can_go_forward(web) != 0);
        break;
    default: break;
    }
}

// The last part of an address, for pages that say what they could not show.
std::string lastPart(const std::string& uri) {
    std::string path = uri.substr(0, uri.find_first_of("?#"));
    while (!path.empty() && path.back() == '/') path.pop_back();
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string unescaped(const std::string& text) {
    gchar* plain = g_uri_unescape_string(text.c_str(), nullptr);
    std::string out = plain != nullptr ? plain : text;
    g_free(plain);
    return out;
}

std::string htmlEscaped(const std::string& text) {
    gchar* escaped = g_markup_escape_text(text.c_str(), static_cast<gssize>(text.size()));
    std::string out = escaped != nullptr ? escaped : "";
    g_free(escaped);
    return out;
}

gboolean WpeView::onLoadFailed(WebKitWebView* web, WebKitLoadEvent, gchar* uri, GError* error,
                               gpointer) {
    // Cancelled loads and links the player took over are not errors to show.
    if (error == nullptr || uri == nullptr ||
        g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        g_error_matches(error, WEBKIT_POLICY_ERROR,
                        WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
        return FALSE;
    // The view's own error page: the address's last part only, so no folder of the user shows.
    const std::string page =
        "<html><body style=\"font: 14px 'Liberation Sans', sans-serif; margin: 8px\"><p><b>The "
        "page cannot be "
        "shown.</b></p><p>" +
        htmlEscaped(unescaped(lastPart(uri))) + "</p></body></html>";
    webkit_web_view_load_alternate_html(web, page.c_str(), uri, nullptr);
    return TRUE;
}

void WpeView::onWebProcessGone(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self) {
    // Nothing more comes from a page whose web process ended; the next load starts a new one.
    auto* view = static_cast<WpeView*>(self);
    view->loading_ = false;
    view->awaitingPicture_ = false;
    view->awaitingMessage_ = false;
}

void WpeView::onProgress(GObject*, GParamSpec*, gpointer self) {
    auto* view = static_cast<WpeView*>(self);
    // A cancelled navigation moves the estimate too; only loads under way show progress.
    if (!view->loading_) return;
    const double progress = webkit_web_view_get_estimated_load_progress(view->web_);
    view->client_.progress(static_cast<int>(progress * 100.0 + 0.5), 100);
}

void WpeView::onMouseTarget(WebKitWebView*, WebKitHitTestResult* hit, guint, gpointer self) {
    auto* view = static_cast<WpeView*>(self);
    const char* link = webkit_hit_test_result_context_is_link(hit)
                           ? webkit_hit_test_result_get_link_uri(hit)
                           : nullptr;
    view->client_.statusText(link != nullptr ? link : "");
}

gboolean WpeView::onContextMenu(gpointer self) {
    return static_cast<WpeView*>(self)->noContextMenu_ ? TRUE : FALSE;
}

WebKitWebView* WpeView::onCreate(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    return nullptr;
}

bool initialiseWpe(std::string& why) {
    static int state = 0;  // 0 not tried, 1 ready, 2 failed
    static std::string failure;
    if (state == 0) {
        if (!wpe_loader_init("libWPEBackend-fdo-1.0.so.1")) {
            failure = "the WPE backend library libWPEBackend-fdo-1.0.so.1 cannot be loaded";
            state = 2;
        } else if (!wpe_fdo_initialize_shm()) {
            failure = "wpebackend-fdo cannot set up its shared-memory export";
            state = 2;
        } else {
            state = 1;
        }
    }
    why = failure;
    return state == 1;
}

}  // namespace

bool browserEngineBuiltIn() { return true; }

std::unique_ptr<presentation::BrowserEngine> createBrowserEngine(std::string& why, bool ephemeral) {
    if (!initialiseWpe(why)) return nullptr;
    return std::make_unique<WpeEngine>(ephemeral);
}

}  // namespace kvr::media
