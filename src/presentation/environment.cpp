/*
 * Answers script environment queries from the pointer and client size held by the presenter, the
 * optional host window and the objects of the pages. Path expansion, message sinks and environment
 * functions it does not handle go to the fallback host, or to a default EvalHost when there is
 * none. Song-list lookups read the presenter's song list directly. setWindow can attach a window
 * later, and every call reads whichever window is set at that moment.
 */
#include "presentation/environment.h"

#include "audio/song_list.h"
#include "platform/host_window.h"
#include "presentation/presenter.h"
#include "presentation/video_objects.h"

namespace kvr::presentation {

using script::EnvFunction;

EnvironmentHost::EnvironmentHost(Presenter& presenter, platform::HostWindow* window,
                                 script::EvalHost* fallback)
    : presenter_(presenter), window_(window), fallback_(fallback) {}

// Without a fallback, text is returned unchanged.
std::string EnvironmentHost::expandPath(const std::string& text) {
    return fallback_ ? fallback_->expandPath(text) : text;
}
std::string EnvironmentHost::hostFileName(const std::string& expanded) {
    return fallback_ ? fallback_->hostFileName(expanded) : expanded;
}
platform::MessageSink* EnvironmentHost::messageSink() {
    // Without a fallback, there is no message sink.
    return fallback_ ? fallback_->messageSink() : nullptr;
}
std::string EnvironmentHost::songListEntry(int32_t index) {
    const std::vector<std::string>& entries = presenter_.songList().entries();
    // Indices are 1-based. For example, 1 gives entries[0], while 0, negative indices and indices
    // past the end give an empty string.
    if (index < 1 || static_cast<size_t>(index) > entries.size()) return {};
    return entries[static_cast<size_t>(index - 1)];
}

double EnvironmentHost::environment(EnvFunction function, const std::vector<std::string>& args) {
    // Window figures are used when a window is attached. Otherwise the presenter's own client size
    // is used.
    const gfx::Size client =
        window_ ? gfx::Size{window_->clientSize().width, window_->clientSize().height}
                : presenter_.clientSize();
    const auto& pointer = presenter_.pointer();
    // The lookup runs only in the cases that call it. With no arguments it yields null.
    auto object = [&]() -> ObjectRecord* {
        return args.empty() ? nullptr : presenter_.findTarget(args[0]);
    };
    switch (function) {
    case EnvFunction::MouseX: return pointer.x;
    case EnvFunction::MouseY: return pointer.y;
    case EnvFunction::MouseLButton: return pointer.left ? 1 : 0;
    case EnvFunction::MouseRButton: return pointer.right ? 1 : 0;
    case EnvFunction::MouseMButton: return pointer.middle ? 1 : 0;
    case EnvFunction::ClientWidth: return client.cx;
    case EnvFunction::ClientHeight: return client.cy;
    // Outer size is the client size plus the window frame. Without a window it is just the client
    // size.
    case EnvFunction::PubWidth: return client.cx + (window_ ? window_->frameExtra().width : 0);
    case EnvFunction::PubHeight: return client.cy + (window_ ? window_->frameExtra().height : 0);
    case EnvFunction::PubX: return window_ ? window_->position().x : 0;
    case EnvFunction::PubY: return window_ ? window_->position().y : 0;
    // Without a window, the screen and work-area cases break out to the fallback or defaults
    // below.
    case EnvFunction::ScreenWidth:
        if (window_) return window_->screenSize().width;
        break;
    case EnvFunction::ScreenHeight:
        if (window_) return window_->screenSize().height;
        break;
    // The work area is reported as the whole screen size.
    case EnvFunction::WorkAreaWidth:
        if (window_) return window_->screenSize().width;
        break;
    case EnvFunction::WorkAreaHeight:
        if (window_) return window_->screenSize().height;
        break;
    case EnvFunction::IsMinimized: return 0;
    case EnvFunction::ObjectX: {
        ObjectRecord* o = object();
        return o ? o->rect.left : 0;
    }
    case EnvFunction::ObjectY: {
        ObjectRecord* o = object();
        return o ? o->rect.top : 0;
    }
    case EnvFunction::ObjectWidth: {
        ObjectRecord* o = object();
        if (o == nullptr) return 0;
        // The object is measured first, so its rect holds the current extent before the width is
        // read.
        presenter_.measureObject(*o);
        return static_cast<double>(o->rect.right) - o->rect.left;
    }
    case EnvFunction::ObjectHeight: {
        ObjectRecord* o = object();
        if (o == nullptr) return 0;
        presenter_.measureObject(*o);
        return static_cast<double>(o->rect.bottom) - o->rect.top;
    }
    case EnvFunction::IsVisible: {
        ObjectRecord* o = object();
        // An unknown object gives −1. Otherwise 1 means not hidden and shown, and 0 means anything
        // else.
        if (o == nullptr) return -1;
        return (o->hidden == 0 && o->shown != 0) ? 1 : 0;
    }
    case EnvFunction::GetVideoParam: {
        ObjectRecord* o = object();
        // Needs both an object and a parameter name, or the answer is 0.
        return o != nullptr && args.size() >= 2 ? presenter_.videos().parameter(*o, args[1]) : 0;
    }
    // No object has a picture view or scroll bars here: the figures are 0.
    case EnvFunction::ImageScrollX:
    case EnvFunction::ImageScrollY:
    case EnvFunction::ImageWidth:
    case EnvFunction::ImageHeight:
    case EnvFunction::ScrollBarSize: return 0;
    default: break;
    }
    // Any function not answered above, and the screen figures without a window, reach this line.
    return fallback_ ? fallback_->environment(function, args)
                     : defaults_.environment(function, args);
}

}  // namespace kvr::presentation
