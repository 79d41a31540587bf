/*
 * Finds plug-in libraries for a project's plug-in objects, loads each in a separate PluginProcess
 * and drives it from the player. PluginObjects::setUp walks the master page, the master layer and
 * every page; for each plug-in object naming a library, load builds candidate paths, has a new
 * process load the one it picks and wraps the process in a PluginHolder, whose setUp then sends
 * partner, pictures, strings, folder and rectangle. Every holder operation is one request to the
 * process; bulk data such as pixels and pictures goes through the process's shared block, with its
 * size in the request. instance and status report whether a holder exists and its process is still
 * alive.
 */
#include "media/plugin_objects.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/ascii.h"
#include "document/kinds.h"
#include "gfx/canvas.h"
#include "gfx/surface.h"
#include "media/plugin_process.h"
#include "platform/event_log.h"
#include "presentation/transition_library.h"

namespace kvr::media {

namespace {

// Any kind of entry counts, directories included.
bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The first two bytes of a Windows program or library.
bool isWindowsLibrary(const std::string& path) {
    // False when the file cannot be opened or has fewer than two bytes.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    char head[2] = {};
    const bool mz = std::fread(head, 1, 2, f) == 2 && head[0] == 'M' && head[1] == 'Z';
    std::fclose(f);
    return mz;
}

// One name per line, each ending in a newline: {"a.so", "b.so"} gives "a.so\nb.so\n". A name
// containing a newline is left out, so the line split stays unambiguous.
std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) {
        if (line.find('\n') != std::string::npos) continue;
        out += line;
        out += '\n';
    }
    return out;
}

}  // namespace

// A path that exists is returned unchanged. Otherwise each component is taken as written if it
// exists, else as the first directory entry whose lowercase name matches; if any component has no
// match, the original path comes back. Example: "/data/Plugins/FX.so" with a folder "plugins"
// holding "fx.SO" gives "/data/plugins/fx.SO".
std::string matchCaseInsensitive(const std::string& path) {
    if (path.empty() || exists(path)) return path;
    std::string done = path[0] == '/' ? "/" : "";
    size_t start = path[0] == '/' ? 1 : 0;
    // start becomes end + 1, so after the last component it passes the size and the loop ends.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        start = end + 1;
        // Empty components from "//" or a trailing slash are skipped.
        if (part.empty()) continue;
        const std::string exact = done + part;
        std::string chosen = exact;
        if (!exists(exact)) {
            // A relative path searches the current directory for its first component.
            if (DIR* dir = ::opendir(done.empty() ? "." : done.c_str())) {
                const std::string want = ascii::lower(part);
                while (dirent* entry = ::readdir(dir)) {
                    if (ascii::lower(entry->d_name) == want) {
                        chosen = done + entry->d_name;
                        break;
                    }
                }
                ::closedir(dir);
            }
            if (!exists(chosen)) return path;
        }
        done = chosen;
        // The slash is added only when more of the path follows.
        if (end < path.size()) done += '/';
    }
    return done;
}

// Backslash names go through hostFileName, or get their backslashes turned into slashes when it
// gives nothing; then the case is fixed and duplicates are dropped, keeping the first-seen order.
std::vector<std::string> pluginCandidates(
    const std::string& expanded, const std::string& folder,
    const std::function<std::string(const std::string&)>& hostFileName) {
    std::vector<std::string> out;
    for (std::string candidate : presentation::transitionLibraryCandidates(expanded, folder)) {
        if (candidate.find('\\') != std::string::npos) {
            std::string host = hostFileName ? hostFileName(candidate) : std::string();
            if (host.empty()) {
                host = candidate;
                std::replace(host.begin(), host.end(), '\\', '/');
            }
            candidate = host;
        }
        candidate = matchCaseInsensitive(candidate);
        if (std::find(out.begin(), out.end(), candidate) == out.end()) out.push_back(candidate);
    }
    return out;
}

// ---- PluginHolder ---------------------------------------------------------------------------

PluginHolder::PluginHolder(std::unique_ptr<PluginProcess> process, std::string path,
                           std::string subject, platform::EventLog* log)
    : process_(std::move(process)),
      path_(std::move(path)),
      subject_(std::move(subject)),
      log_(log) {}

PluginHolder::~PluginHolder() = default;

bool PluginHolder::running() const { return process_ && process_->alive(); }

bool PluginHolder::call(int op, std::initializer_list<int32_t> args, const std::string& text,
                        std::string* replyText, int32_t* value, uint64_t shared) {
    // False without a request when the process is gone.
    if (!running()) return false;
    PluginRequest request;
    request.op = static_cast<PluginOp>(op);
    int i = 0;
    for (int32_t a : args) request.a[i++] = a;
    request.sharedSize = shared;
    PluginReply reply;
    if (!process_->call(request, text, reply, replyText)) {
        // A call the process fails to answer sets the level to 0 and is logged.
        level_ = 0;
        if (log_ != nullptr)
            log_->diagnostic(platform::kDiagnosticComponent, subject_,
                             "the plug-in " + path_ + " " + process_->failure() +
                                 " and was stopped; the player carries on without it");
        return false;
    }
    // v[0] is written even when the status reports failure; only status 0 counts as success.
    if (value != nullptr) *value = reply.v[0];
    return reply.status == 0;
}

void PluginHolder::setString(const std::string& value) {
    call(static_cast<int>(PluginOp::SetFile), {}, value);
}

void PluginHolder::setInteger(int value) { call(static_cast<int>(PluginOp::SetData), {value}); }

std::string PluginHolder::getString() {
    std::string text;
    // Failure gives an empty string, not partial text.
    if (!call(static_cast<int>(PluginOp::GetFile), {}, {}, &text)) return {};
    return text;
}

int PluginHolder::getInteger() {
    int32_t value = 0;
    // Failure gives 0.
    if (!call(static_cast<int>(PluginOp::GetData), {}, {}, nullptr, &value)) return 0;
    return value;
}

void PluginHolder::run(const std::string& text) { call(static_cast<int>(PluginOp::Run), {}, text); }

void PluginHolder::pointer(presentation::PluginEvent event, int x, int y) {
    call(static_cast<int>(PluginOp::Pointer), {static_cast<int32_t>(event), x, y});
}

void PluginHolder::draw(gfx::Canvas& canvas, const gfx::Rect& area) {
    if (!running()) return;
    // Only the part of the rectangle on the surface travels to the plug-in.
    const gfx::Point origin = canvas.windowOrigin();
    const gfx::Surface& surface = canvas.surface();
    // The area is clipped to the surface in window coordinates; 64-bit sums keep origin plus size
    // from overflowing. Example: area 0..200, origin.x 50, width 100 gives left 50, right 150, w
    // 100.
    const int64_t left = std::max<int64_t>(area.left, origin.x);
    const int64_t top = std::max<int64_t>(area.top, origin.y);
    const int64_t right = std::min<int64_t>(area.right, int64_t{origin.x} + surface.width());
    const int64_t bottom = std::min<int64_t>(area.bottom, int64_t{origin.y} + surface.height());
    const int32_t w = right > left ? static_cast<int32_t>(right - left) : 0;
    const int32_t h = bottom > top ? static_cast<int32_t>(bottom - top) : 0;
    // Four bytes per pixel, row by row, with no padding in the shared block.
    const uint64_t bytes = uint64_t(w) * uint64_t(h) * 4;
    // A fully clipped area still sends Draw with no shared block; nothing comes back to blit.
    uint8_t* shared = bytes != 0 ? process_->shared(bytes) : nullptr;
    // No block available: nothing is sent.
    if (bytes != 0 && shared == nullptr) return;
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(shared + size_t(y) * size_t(w) * 4,
                    surface.row(static_cast<int32_t>(top - origin.y + y)) + (left - origin.x),
                    size_t(w) * 4);
    // The plug-in gets the whole area as x, y, width, height, then the clipped part's position and
    // size.
    const bool drawn = call(static_cast<int>(PluginOp::Draw),
                            {area.left, area.top, area.right - area.left, area.bottom - area.top,
                             static_cast<int32_t>(left), static_cast<int32_t>(top), w, h},
                            {}, nullptr, nullptr, bytes);
    if (!drawn || bytes == 0) return;
    gfx::Surface result(w, h);
    // An invalid result surface means nothing is copied back.
    if (!result.valid()) return;
    std::memcpy(result.data(), shared, bytes);
    // Back through the canvas, so the clip of the repaint holds.
    canvas.bitBlt(static_cast<int32_t>(left), static_cast<int32_t>(top), w, h, result, 0, 0);
}

void PluginHolder::setUp(
    const document::ObjectRecord& object, const std::string& folder,
    const std::function<const document::ObjectRecord*(const std::string&)>& find) {
    // The order is SetParent, partner and pictures (only with hasObject), the two strings, the
    // folder, then the rectangle.
    call(static_cast<int>(PluginOp::SetParent), {});
    if (hasObject) {
        std::string partner;
        call(static_cast<int>(PluginOp::PartnerName), {}, {}, &partner);
        if (!partner.empty() && find)
            if (const document::ObjectRecord* other = find(partner))
                call(static_cast<int>(PluginOp::PartnerRect),
                     {other->rect.left, other->rect.top, other->rect.right, other->rect.bottom});
        // Pictures 1, 2 and 3 one after another in the shared block.
        uint64_t total = 0;
        // Width and height pairs for pictures 1 to 3; a picture with zero size or fewer rgb bytes
        // than width × height × 3 stays 0 × 0 and takes no room. Example: 10 × 20 needs 600 bytes.
        int32_t sizes[6] = {};
        for (int i = 0; i < 3; ++i) {
            const document::Picture& p = object.picture(i + 1);
            const uint64_t bytes =
                uint64_t(std::max(0, p.width)) * uint64_t(std::max(0, p.height)) * 3;
            if (bytes == 0 || p.rgb.size() < bytes) continue;
            sizes[2 * i] = p.width;
            sizes[2 * i + 1] = p.height;
            total += bytes;
        }
        uint8_t* shared = total != 0 ? process_->shared(total) : nullptr;
        // Without a block every size is zeroed, so the plug-in is told of no pictures and gets
        // shared size 0.
        if (shared == nullptr) std::fill(std::begin(sizes), std::end(sizes), 0);
        uint64_t offset = 0;
        // Offsets follow the same order as the sizes, so each picture starts right after the
        // previous one's bytes.
        for (int i = 0; i < 3 && shared != nullptr; ++i) {
            const uint64_t bytes = uint64_t(sizes[2 * i]) * uint64_t(sizes[2 * i + 1]) * 3;
            if (bytes != 0) std::memcpy(shared + offset, object.picture(i + 1).rgb.data(), bytes);
            offset += bytes;
        }
        call(static_cast<int>(PluginOp::Pictures),
             {sizes[0], sizes[1], sizes[2], sizes[3], sizes[4], sizes[5]}, {}, nullptr, nullptr,
             shared != nullptr ? total : 0);
    }
    call(static_cast<int>(PluginOp::SetIntString), {}, object.actionTarget);
    call(static_cast<int>(PluginOp::SetString), {}, object.actionArgument);
    call(static_cast<int>(PluginOp::SetPath), {}, folder);
    if (hasObject) {
        // Objects are set up before any is drawn, so no drawing offset applies yet.
        call(static_cast<int>(PluginOp::SetRect),
             {object.rect.right - object.rect.left, object.rect.bottom - object.rect.top,
              object.rect.left, object.rect.top});
    }
}

// ---- PluginObjects --------------------------------------------------------------------------

PluginObjects::PluginObjects(PluginServices services) : services_(std::move(services)) {}

PluginObjects::~PluginObjects() = default;

std::unique_ptr<PluginHolder> PluginObjects::load(const document::ObjectRecord& object) {
    const std::string expanded =
        services_.expandPath ? services_.expandPath(object.text) : object.text;
    const std::vector<std::string> candidates =
        pluginCandidates(expanded, services_.folder, services_.hostFileName);
    auto diagnose = [&](const char* kind, const std::string& detail) {
        if (services_.log != nullptr) services_.log->diagnostic(kind, object.text, detail);
    };
    // No process is started for a library that is not there at all.
    if (std::none_of(candidates.begin(), candidates.end(),
                     [](const std::string& c) { return exists(c); })) {
        diagnose(platform::kDiagnosticMissingFile,
                 "the plug-in library is not there (looked for " + joinLines(candidates) + ")");
        return nullptr;
    }
    std::string error;
    std::unique_ptr<PluginProcess> process = PluginProcess::start(&error, services_.timeoutMs);
    if (!process) {
        diagnose(platform::kDiagnosticRefused, "no process for the plug-in: " + error);
        return nullptr;
    }
    PluginRequest request;
    request.op = PluginOp::Load;
    PluginReply reply;
    std::string text;
    // The process gets every candidate, one per line, and answers with the index of the one it
    // loaded in v[0]; an index outside the list counts as failure.
    const bool answered = process->call(request, joinLines(candidates), reply, &text);
    if (!answered || reply.status != 0 || reply.v[0] < 0 ||
        reply.v[0] >= static_cast<int>(candidates.size())) {
        // The message names the first candidate that exists now: no answer gives the process
        // failure, none existing gives a missing file, a Windows program header gives that reason,
        // otherwise the process's own text.
        const auto found = std::find_if(candidates.begin(), candidates.end(),
                                        [](const std::string& c) { return exists(c); });
        if (!answered)
            diagnose(platform::kDiagnosticComponent,
                     "the plug-in " + (found != candidates.end() ? *found : expanded) + " " +
                         process->failure() + " while loading");
        else if (found == candidates.end())
            diagnose(platform::kDiagnosticMissingFile,
                     "the plug-in library is not there (looked for " + joinLines(candidates) + ")");
        else if (isWindowsLibrary(*found))
            diagnose(platform::kDiagnosticComponent,
                     *found +
                         " is a Windows library and cannot be loaded on this system; a "
                         "plug-in for this player is a shared library (.so)");
        else
            diagnose(platform::kDiagnosticComponent, "the plug-in cannot be loaded: " + text);
        return nullptr;
    }
    auto holder = std::make_unique<PluginHolder>(std::move(process),
                                                 candidates[static_cast<size_t>(reply.v[0])],
                                                 object.text, services_.log);
    // v[1] is the type, v[2] whether the plug-in has an object, v[3] the level.
    holder->type = reply.v[1];
    holder->hasObject = reply.v[2] != 0;
    holder->setLevel(reply.v[3]);
    // The reply text is split at NUL bytes: "A\0B\0C" gives info A, notice B, shortInfo C; "A"
    // alone sets only info.
    const size_t a = text.find('\0');
    const size_t b = a == std::string::npos ? a : text.find('\0', a + 1);
    holder->info = text.substr(0, a);
    if (a != std::string::npos)
        holder->notice = text.substr(a + 1, b == std::string::npos ? b : b - a - 1);
    if (b != std::string::npos) holder->shortInfo = text.substr(b + 1);
    return holder;
}

void PluginObjects::setUp(document::Project& project) {
    // Cleared first, so a second setUp replaces every holder.
    holders_.clear();
    // Partners are searched by lowercase name in the pages only, not the master page or layer; the
    // first match wins.
    auto findIn = [&project](const std::string& name) -> const document::ObjectRecord* {
        const std::string want = ascii::lower(name);
        for (const document::Page& page : project.pages)
            for (const document::ObjectRecord& o : page.objects)
                if (ascii::lower(o.name) == want) return &o;
        return nullptr;
    };
    auto setUpPage = [&](document::Page& page) {
        for (document::ObjectRecord& object : page.objects) {
            // Objects without a library name, or whose library fails to load, get no holder.
            if (object.kind != document::KIND_PLUGIN || object.text.empty()) continue;
            std::unique_ptr<PluginHolder> holder = load(object);
            if (!holder) continue;
            holder->setUp(object, services_.folder, findIn);
            // Holders are keyed by the object's address.
            holders_[&object] = std::move(holder);
        }
    };
    setUpPage(project.masterPage);
    setUpPage(project.masterLayer);
    for (document::Page& page : project.pages) setUpPage(page);
}

presentation::PluginInstance* PluginObjects::instance(document::ObjectRecord& object) {
    auto it = holders_.find(&object);
    // Null both for objects without a holder and for holders whose process has stopped.
    return it != holders_.end() && it->second->running() ? it->second.get() : nullptr;
}

presentation::PluginStatus PluginObjects::status(document::ObjectRecord& object) {
    // No library name gives None before the map is consulted; a holder gives Loaded or Stopped by
    // whether its process runs.
    if (object.text.empty()) return presentation::PluginStatus::None;
    auto it = holders_.find(&object);
    if (it == holders_.end()) return presentation::PluginStatus::NotLoaded;
    return it->second->running() ? presentation::PluginStatus::Loaded
                                 : presentation::PluginStatus::Stopped;
}

}  // namespace kvr::media
