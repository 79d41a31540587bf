/*
 * Runs a plug-in library in a forked child and carries requests to it. start forks the child,
 * which keeps only its socket and the shared memory file and then serves requests in Child::run
 * until its socket ends. The player's call sends one fixed header plus text per packet and waits,
 * bounded by the timeout, for one reply. Pictures and drawing pass through the memory file: the
 * player grows it with shared() before the request, and the child maps it again whenever its size
 * changes. Any failed exchange stops the child, and stop records why in failure_.
 */
#include "media/plugin_process.h"

#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "kvrplayer/plugin.h"

namespace kvr::media {

namespace {

// The header of each request packet; the text follows it directly. Both ends are the same program,
// forked without exec, so the layout matches on each side without conversion.
struct RequestWire {
    uint32_t op;
    int32_t a[8];
    uint64_t sharedSize;
    uint32_t textLength;
};

// The header of each reply packet; v carries results and the reply text follows.
struct ReplyWire {
    int32_t status;
    int32_t v[4];
    uint32_t textLength;
};

// The child's receive buffer: one header and the longest text that call sends after clipping.
constexpr size_t kMaxMessage = sizeof(RequestWire) + PluginProcess::kMaxText;

// Sends header and text as one packet, so the seqpacket socket hands both to a single recv. A
// partial count counts as failure. MSG_NOSIGNAL turns writing to a closed peer into an error
// instead of a SIGPIPE.
bool sendMessage(int socket, const void* head, size_t headSize, const std::string& text) {
    std::vector<uint8_t> message(headSize + text.size());
    std::memcpy(message.data(), head, headSize);
    if (!text.empty()) std::memcpy(message.data() + headSize, text.data(), text.size());
    ssize_t n;
    do {
        n = ::send(socket, message.data(), message.size(), MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(message.size());
}

// Cuts text to kMaxText bytes, e.g. 70000 bytes become the first 65536. Both ends clip before
// sending, so every packet fits the peer's receive buffer.
std::string clipText(const std::string& text) {
    return text.size() > PluginProcess::kMaxText ? text.substr(0, PluginProcess::kMaxText) : text;
}

// ---- The child ----------------------------------------------------------------------------

using IntFn = int (*)();
using TextFn = const char* (*)();
using VoidFn = void (*)();
using TextArgFn = void (*)(const char*);
using IntArgFn = void (*)(int);
using PointerArgFn = void (*)(void*);
using XYFn = void (*)(int, int);
using DrawFn = void (*)(KvrPluginCanvas*, int, int, int, int);
using CreateFn = KvrPluginObject* (*)();

// Serves requests inside the child. It holds the dlopen handle, the object a library's
// CreateObject returned and the child's own mapping of the shared memory file. Calls go to the
// object's table when there is an object, otherwise to the library's exports of the same role.
class Child {
public:
    Child(int socket, int memory) : socket_(socket), memory_(memory) {}

    // Answers each request with exactly one reply until receiving or sending fails or the socket
    // ends, which is how the player's close reaches it. A packet shorter than the header also ends
    // the loop. On leaving, the object is destroyed through its table and the process ends with
    // _exit, which skips the atexit handlers and stdio flushing inherited from the player.
    [[noreturn]] void run() {
        std::vector<uint8_t> buffer(kMaxMessage);
        for (;;) {
            ssize_t n;
            do {
                n = ::recv(socket_, buffer.data(), buffer.size(), 0);
            } while (n < 0 && errno == EINTR);
            if (n <= 0 || static_cast<size_t>(n) < sizeof(RequestWire)) break;
            RequestWire request;
            std::memcpy(&request, buffer.data(), sizeof request);
            // The text length is bounded by the bytes actually received, so a header claiming more
            // cannot read past the packet.
            const size_t textLength =
                std::min<size_t>(request.textLength, static_cast<size_t>(n) - sizeof request);
            const std::string text(reinterpret_cast<const char*>(buffer.data()) + sizeof request,
                                   textLength);
            ReplyWire reply{};
            std::string replyText;
            // When the memory a request needs cannot be mapped, the request is not handled but
            // still gets a failed reply, so the player is not left waiting.
            if (!mapShared(request.sharedSize)) {
                reply.status = 1;
            } else {
                reply.status = handle(request, text, reply, replyText) ? 0 : 1;
            }
            replyText = clipText(replyText);
            reply.textLength = static_cast<uint32_t>(replyText.size());
            if (!sendMessage(socket_, &reply, sizeof reply, replyText)) break;
        }
        if (object_ != nullptr && object_->table != nullptr && object_->table->destroy != nullptr)
            object_->table->destroy(object_, 1);
        ::_exit(0);
    }

private:
    // Records the request's byte count in sharedInUse_ and maps the whole memory file. Size 0
    // needs no mapping. The file's current length comes from fstat, since the player grows it with
    // ftruncate; a request claiming more than the file holds fails. The mapping is redone only
    // when that length differs from the last one, e.g. after the player grows the file from 1 MB
    // to 4 MB.
    bool mapShared(uint64_t size) {
        if (size == 0) return true;
        struct stat st {};
        if (::fstat(memory_, &st) != 0 || static_cast<uint64_t>(st.st_size) < size) return false;
        if (mappedSize_ != static_cast<uint64_t>(st.st_size)) {
            if (mapped_ != nullptr) ::munmap(mapped_, mappedSize_);
            void* p = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ | PROT_WRITE,
                             MAP_SHARED, memory_, 0);
            mapped_ = p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
            mappedSize_ = mapped_ != nullptr ? static_cast<uint64_t>(st.st_size) : 0;
        }
        sharedInUse_ = size;
        return mapped_ != nullptr;
    }

    // Looks up an export of the loaded library by name; null before a library is loaded or when
    // the export is absent.
    template <typename Fn>
    Fn find(const char* name) {
        return handle_ != nullptr ? reinterpret_cast<Fn>(::dlsym(handle_, name)) : nullptr;
    }
    const KvrPluginObjectTable* table() const {
        return object_ != nullptr ? object_->table : nullptr;
    }
    // Copies text a plug-in returns, reading at most kMaxText bytes, so text without a terminator
    // within that range is cut there.
    static std::string copy(const char* text) {
        return text != nullptr ? std::string(text, ::strnlen(text, PluginProcess::kMaxText))
                               : std::string();
    }

    // Tries each non-empty line of candidates with dlopen until one loads. v0 becomes the index of
    // that line among the non-empty ones, or -1 when none load, in which case the reply text holds
    // the last dlerror. For example, with lines a.so and b.so where only b.so loads, v0 is 1. It
    // then collects the type, the three texts joined by NUL characters and, through CreateObject,
    // the object whose table later calls use.
    bool load(const std::string& candidates, ReplyWire& reply, std::string& replyText) {
        reply.v[0] = -1;
        size_t start = 0;
        int index = 0;
        std::string lastError = "no library to load";
        while (start <= candidates.size()) {
            size_t end = candidates.find('\n', start);
            if (end == std::string::npos) end = candidates.size();
            const std::string path = candidates.substr(start, end - start);
            start = end + 1;
            if (path.empty()) continue;
            handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (handle_ != nullptr) {
                reply.v[0] = index;
                break;
            }
            const char* why = ::dlerror();
            lastError = why != nullptr ? why : "cannot be loaded";
            ++index;
        }
        if (handle_ == nullptr) {
            replyText = lastError;
            return false;
        }
        if (auto f = find<IntFn>("GetType")) reply.v[1] = f();
        std::string info, notice, shortInfo;
        if (auto f = find<TextFn>("GetInfo")) info = copy(f());
        if (auto f = find<TextFn>("Copyright")) notice = copy(f());
        if (auto f = find<TextFn>("GetShortInfo")) shortInfo = copy(f());
        if (auto f = find<CreateFn>("CreateObject")) object_ = f();
        // With an object, v2 says so and the pointer level comes from its table; without one it
        // comes from the CaptureMouse export.
        if (object_ != nullptr) {
            reply.v[2] = 1;
            if (table() != nullptr && table()->captureMouse != nullptr)
                reply.v[3] = table()->captureMouse(object_);
        } else if (auto f = find<IntFn>("CaptureMouse")) {
            reply.v[3] = f();
        }
        replyText = info + '\0' + notice + '\0' + shortInfo;
        return true;
    }

    // Passes text to the object's slot when there is an object, and to the named export only when
    // there is none; an object whose slot is null gets no call at all.
    void textCall(const std::string& text,
                  void (*KvrPluginObjectTable::*slot)(KvrPluginObject*, const char*),
                  const char* exportName) {
        if (table() != nullptr) {
            if (table()->*slot != nullptr) (table()->*slot)(object_, text.c_str());
        } else if (auto f = find<TextArgFn>(exportName)) {
            f(text.c_str());
        }
    }

    // Hands three pictures to the object's table; without an object there is nothing to do and the
    // request succeeds. The pictures lie one after another in shared memory at 3 bytes per pixel,
    // sized by a0..a5; a negative width or height counts as 0 and gives a null pointer. For
    // example, three 100×50 pictures take 15000 bytes each at offsets 0, 15000 and 30000, so at
    // least 45000 bytes must be in use or the request fails.
    bool pictures(const RequestWire& r) {
        if (table() == nullptr) return true;
        uint64_t offset = 0;
        const uint8_t* pixels[3] = {};
        for (int i = 0; i < 3; ++i) {
            const uint64_t size =
                uint64_t(std::max(0, r.a[2 * i])) * uint64_t(std::max(0, r.a[2 * i + 1])) * 3;
            if (offset + size > sharedInUse_) return false;
            pixels[i] = size != 0 ? mapped_ + offset : nullptr;
            offset += size;
        }
        const KvrPluginObjectTable* t = table();
        int64_t first = 0;
        if (t->setPicture1 != nullptr) first = t->setPicture1(object_, pixels[0], r.a[0], r.a[1]);
        // The second picture's slot gets the upper 32 bits of what the first slot returned.
        if (t->setPicture2 != nullptr)
            t->setPicture2(object_, static_cast<int>(first >> 32), pixels[1], r.a[2], r.a[3]);
        if (t->setPicture3 != nullptr) t->setPicture3(object_, pixels[2], r.a[4], r.a[5]);
        return true;
    }

    // The visible rectangle's pixels, 4 bytes each, must fit within the shared bytes in use; a
    // 640×480 area needs 1228800. An empty area gets a canvas with no pixels. The canvas is built
    // from a4..a7 with the visible width given again as its last field, while the drawing call
    // gets the object rectangle a0..a3.
    bool draw(const RequestWire& r) {
        const uint64_t need = uint64_t(std::max(0, r.a[6])) * uint64_t(std::max(0, r.a[7])) * 4;
        if (need > sharedInUse_ || (need != 0 && mapped_ == nullptr)) return false;
        KvrPluginCanvas canvas{
            reinterpret_cast<uint32_t*>(mapped_), r.a[4], r.a[5], r.a[6], r.a[7], r.a[6]};
        if (need == 0) canvas.pixels = nullptr;
        if (table() != nullptr) {
            if (table()->draw != nullptr)
                table()->draw(object_, &canvas, r.a[0], r.a[1], r.a[2], r.a[3]);
        } else if (auto f = find<DrawFn>("Draw")) {
            f(&canvas, r.a[0], r.a[1], r.a[2], r.a[3]);
        }
        return true;
    }

    // Event numbers outside the five PluginPointer values are ignored. The number picks a table
    // slot, or, without an object, the export at that position in kExports, whose order follows
    // the enum.
    void pointer(const RequestWire& r) {
        static constexpr const char* kExports[] = {"MouseDown", "MouseUp", "RMouseDown", "RMouseUp",
                                                   "MouseMove"};
        const int event = r.a[0];
        if (event < 0 || event > 4) return;
        if (const KvrPluginObjectTable* t = table()) {
            void (*slot)(KvrPluginObject*, int, int) = nullptr;
            switch (static_cast<PluginPointer>(event)) {
            case PluginPointer::Down: slot = t->mouseDown; break;
            case PluginPointer::Up: slot = t->mouseUp; break;
            case PluginPointer::RightDown: slot = t->rMouseDown; break;
            case PluginPointer::RightUp: slot = t->rMouseUp; break;
            case PluginPointer::Move: slot = t->mouseMove; break;
            }
            if (slot != nullptr) slot(object_, r.a[1], r.a[2]);
        } else if (auto f = find<XYFn>(kExports[event])) {
            f(r.a[1], r.a[2]);
        }
    }

    // Dispatches one request. Every op but Load fails before a library is loaded, and Load fails
    // once one is, so a child holds a single library. An op value outside the enum reaches the
    // final return and fails.
    bool handle(const RequestWire& r, const std::string& text, ReplyWire& reply,
                std::string& replyText) {
        const auto op = static_cast<PluginOp>(r.op);
        if (op != PluginOp::Load && handle_ == nullptr) return false;
        const KvrPluginObjectTable* t = table();
        switch (op) {
        case PluginOp::Load: return handle_ == nullptr && load(text, reply, replyText);
        // There is no window to pass, so the parent is always null.
        case PluginOp::SetParent:
            if (t != nullptr) {
                if (t->setParentWindow != nullptr) t->setParentWindow(object_, nullptr);
            } else if (auto f = find<PointerArgFn>("SetParentWindow")) {
                f(nullptr);
            }
            return true;
        case PluginOp::SetIntString:
            textCall(text, &KvrPluginObjectTable::setIntString, "SetIntString");
            return true;
        case PluginOp::SetString:
            textCall(text, &KvrPluginObjectTable::setString, "SetString");
            return true;
        // SetPath goes only to the export, even when an object exists.
        case PluginOp::SetPath:
            if (auto f = find<TextArgFn>("SetPath")) f(text.c_str());
            return true;
        case PluginOp::PartnerName:
            if (t != nullptr && t->partnerName != nullptr)
                replyText = copy(t->partnerName(object_));
            return true;
        case PluginOp::PartnerRect:
            if (t != nullptr && t->setPartnerRect != nullptr) {
                const KvrPluginRect rect{r.a[0], r.a[1], r.a[2], r.a[3]};
                t->setPartnerRect(object_, &rect);
            }
            return true;
        case PluginOp::Pictures: return pictures(r);
        // The last two setRect arguments are always 0, and setValue follows with 0.0.
        case PluginOp::SetRect:
            if (t != nullptr) {
                if (t->setRect != nullptr)
                    t->setRect(object_, r.a[0], r.a[1], r.a[2], r.a[3], 0, 0);
                if (t->setValue != nullptr) t->setValue(object_, 0.0f);
            }
            return true;
        case PluginOp::Draw: return draw(r);
        case PluginOp::Pointer: pointer(r); return true;
        case PluginOp::SetData:
            if (t != nullptr) {
                if (t->setData != nullptr) t->setData(object_, r.a[0]);
            } else if (auto f = find<IntArgFn>("SetData")) {
                f(r.a[0]);
            }
            return true;
        case PluginOp::GetData:
            if (t != nullptr) {
                if (t->getData != nullptr) reply.v[0] = t->getData(object_);
            } else if (auto f = find<IntFn>("GetData")) {
                reply.v[0] = f();
            }
            return true;
        case PluginOp::SetFile:
            textCall(text, &KvrPluginObjectTable::setFile, "SetFile");
            return true;
        case PluginOp::GetFile:
            if (t != nullptr) {
                if (t->getFile != nullptr) replyText = copy(t->getFile(object_));
            } else if (auto f = find<TextFn>("GetFile")) {
                replyText = copy(f());
            }
            return true;
        // The text names the export to call; an unknown name calls nothing and still succeeds.
        case PluginOp::Run:
            if (auto f = find<VoidFn>(text.c_str())) f();
            return true;
        }
        return false;
    }

    int socket_;
    int memory_;
    void* handle_ = nullptr;
    KvrPluginObject* object_ = nullptr;
    uint8_t* mapped_ = nullptr;
    uint64_t mappedSize_ = 0;
    uint64_t sharedInUse_ = 0;
};

// Words for a reaped child's status: a signal is described through strsignal; a status that is
// neither a signal nor an exit gives stopped.
std::string describeExit(int status) {
    if (WIFSIGNALED(status)) {
        const char* name = ::strsignal(WTERMSIG(status));
        return std::string("crashed (") + (name != nullptr ? name : "signal") + ")";
    }
    // The child ends only when the player closes its socket; ending in a call is a crash too.
    if (WIFEXITED(status)) return "crashed (exit code " + std::to_string(WEXITSTATUS(status)) + ")";
    return "stopped";
}

}  // namespace

// Creates the socket pair and the memory file, then forks. Each failure closes what was already
// made and returns null with a message in error. The child never returns from here, because
// Child::run ends in _exit.
std::unique_ptr<PluginProcess> PluginProcess::start(std::string* error, int timeoutMs) {
    int sockets[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets) != 0) {
        if (error) *error = std::string("no socket pair: ") + std::strerror(errno);
        return nullptr;
    }
    // memfd_create gives an anonymous file that both processes reach through the same descriptor
    // after fork; it starts empty and shared() grows it.
    const int memory = ::memfd_create("kvr-plugin", MFD_CLOEXEC);
    if (memory < 0) {
        if (error) *error = std::string("no shared memory: ") + std::strerror(errno);
        ::close(sockets[0]);
        ::close(sockets[1]);
        return nullptr;
    }
    // Output still buffered would otherwise be written twice, once by each process.
    std::fflush(nullptr);
    // The parent's pid is read before fork so that the child, after asking for SIGKILL on parent
    // death, can tell whether the parent already died in between; if so it leaves at once.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        if (error) *error = std::string("no child process: ") + std::strerror(errno);
        ::close(sockets[0]);
        ::close(sockets[1]);
        ::close(memory);
        return nullptr;
    }
    if (pid == 0) {
        ::close(sockets[0]);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(0);
        // What a plug-in prints must not mix with the player's own output.
        ::dup2(2, 1);
        // The child keeps only its own socket and memory: holding the player's other files (the
        // sockets of other plug-ins among them) would keep them open after the player let go.
        const unsigned low = static_cast<unsigned>(std::min(sockets[1], memory));
        const unsigned high = static_cast<unsigned>(std::max(sockets[1], memory));
        if (low > 3) ::close_range(3, low - 1, 0);
        if (high > low + 1) ::close_range(low + 1, high - 1, 0);
        ::close_range(high + 1, ~0u, 0);
        Child(sockets[1], memory).run();
    }
    ::close(sockets[1]);
    std::unique_ptr<PluginProcess> process(new PluginProcess());
    process->pid_ = pid;
    process->socket_ = sockets[0];
    process->memory_ = memory;
    process->timeoutMs_ = timeoutMs;
    return process;
}

// Closing the socket asks the child to end. The child is polled every 5 ms for up to 200 tries,
// about one second, then killed and reaped so no zombie is left. This is skipped when stop already
// closed and reaped the child; the mapping and memory file are freed either way.
PluginProcess::~PluginProcess() {
    if (socket_ >= 0) {
        // The child destroys its object and ends when the socket closes; it gets a moment.
        ::close(socket_);
        socket_ = -1;
        int status = 0;
        bool ended = false;
        for (int i = 0; i < 200 && !ended; ++i) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_)
                ended = true;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!ended) {
            ::kill(pid_, SIGKILL);
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }
    if (mapped_ != nullptr) ::munmap(mapped_, mappedSize_);
    if (memory_ >= 0) ::close(memory_);
}

// Closes the socket so every later call fails at once, then reaps the child. A child that ends
// within about 100 ms (50 polls of 2 ms) has its exit described in place of why; otherwise it is
// killed and why is kept. Either way failure_ records the reason.
void PluginProcess::stop(const std::string& why) {
    if (socket_ < 0) return;
    ::close(socket_);
    socket_ = -1;
    int status = 0;
    std::string how = why;
    // A child that closed its end has ended or is about to: it gets a moment to be reaped.
    bool ended = false;
    for (int i = 0; i < 50 && !ended; ++i) {
        if (::waitpid(pid_, &status, WNOHANG) == pid_)
            ended = true;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (ended) {
        how = describeExit(status);
    } else {
        ::kill(pid_, SIGKILL);
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    failure_ = how;
}

// Returns the current mapping when it is large enough, so the block never shrinks and earlier
// pointers stay valid until it grows. A larger size grows the file with ftruncate and maps it
// again, which invalidates earlier pointers. A size of 0 or more than kMaxShared (256 MiB) gives
// null. The child sees the new length through fstat on its next request.
uint8_t* PluginProcess::shared(uint64_t size) {
    if (size == 0 || size > kMaxShared || memory_ < 0) return nullptr;
    if (size <= mappedSize_) return mapped_;
    if (::ftruncate(memory_, static_cast<off_t>(size)) != 0) return nullptr;
    if (mapped_ != nullptr) ::munmap(mapped_, mappedSize_);
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, memory_, 0);
    mapped_ = p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
    mappedSize_ = mapped_ != nullptr ? size : 0;
    return mapped_;
}

// Sends one request and waits for one reply within timeoutMs_. False means the child was stopped;
// true only means an answer came, and reply.status tells whether the child handled it.
bool PluginProcess::call(const PluginRequest& request, const std::string& text, PluginReply& reply,
                         std::string* replyText) {
    if (socket_ < 0) return false;
    RequestWire wire{};
    wire.op = static_cast<uint32_t>(request.op);
    std::memcpy(wire.a, request.a, sizeof wire.a);
    wire.sharedSize = request.sharedSize;
    const std::string clipped = clipText(text);
    wire.textLength = static_cast<uint32_t>(clipped.size());
    if (!sendMessage(socket_, &wire, sizeof wire, clipped)) {
        stop("stopped answering");
        return false;
    }
    pollfd pfd{socket_, POLLIN, 0};
    // The deadline is fixed once, so a poll interrupted by a signal retries only for the time
    // left.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs_);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            // The reason shows whole seconds where possible: 5000 gives 5 s, 2500 gives 2500 ms.
            stop("did not answer within " + (timeoutMs_ % 1000 == 0
                                                 ? std::to_string(timeoutMs_ / 1000) + " s"
                                                 : std::to_string(timeoutMs_) + " ms"));
            return false;
        }
        const int ready = ::poll(&pfd, 1, static_cast<int>(left));
        if (ready > 0) break;
        if (ready < 0 && errno != EINTR) {
            stop("stopped answering");
            return false;
        }
    }
    std::vector<uint8_t> buffer(sizeof(ReplyWire) + kMaxText);
    ssize_t n;
    do {
        n = ::recv(socket_, buffer.data(), buffer.size(), 0);
    } while (n < 0 && errno == EINTR);
    // A reply shorter than its header stops the child; this includes 0 bytes when the child closed
    // its end. stop then replaces the reason with the exit it observes.
    if (n < static_cast<ssize_t>(sizeof(ReplyWire))) {
        stop("stopped");
        return false;
    }
    ReplyWire head;
    std::memcpy(&head, buffer.data(), sizeof head);
    reply.status = head.status;
    std::memcpy(reply.v, head.v, sizeof reply.v);
    if (replyText != nullptr) {
        // Reply text is bounded by the bytes received, as on the child's side.
        const size_t length =
            std::min<size_t>(head.textLength, static_cast<size_t>(n) - sizeof head);
        replyText->assign(reinterpret_cast<const char*>(buffer.data()) + sizeof head, length);
    }
    return true;
}

}  // namespace kvr::media
