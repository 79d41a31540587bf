// Loading a transition library with dlopen and calling its entry points.
#include "presentation/transition_library.h"

#include <dlfcn.h>

#include "base/ascii.h"

namespace kvr::presentation {

namespace {

// Casts whatever dlsym returns to the entry's function type. A missing export gives a null
// pointer, and every caller checks for that before calling.
template <typename Fn>
Fn symbol(void* handle, const char* name) {
    return reinterpret_cast<Fn>(dlsym(handle, name));
}

// Appends `path`, and before it the same path with its last four characters replaced by ".so" when
// it ends in ".dll" in any letter case. For example, "fx/Wipe.DLL" adds "fx/Wipe.so" and then
// "fx/Wipe.DLL".
void addWithSharedObject(std::vector<std::string>& out, const std::string& path) {
    if (path.size() > 4 &&
        ascii::equalsNoCase(std::string_view(path).substr(path.size() - 4), ".dll"))
        out.push_back(path.substr(0, path.size() - 4) + ".so");
    out.push_back(path);
}

}  // namespace

// Tries the candidates in order, skipping empty ones, and keeps the first that dlopen opens; that
// library's six exports are looked up at once. RTLD_NOW makes unresolved symbols fail the open
// itself rather than a later call.
bool TransitionLibrary::load(const std::vector<std::string>& candidates) {
    unload();
    for (const std::string& path : candidates) {
        if (path.empty()) continue;
        // A bare file name would make dlopen search the system's library path.
        const std::string name = path.find('/') == std::string::npos ? "./" + path : path;
        handle_ = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr) continue;
        // path_ keeps the candidate as given, not the "./"-prefixed name handed to dlopen.
        path_ = path;
        setBuffer_ = symbol<BufferFn>(handle_, "SetBuffer");
        setBufferIn_ = symbol<BufferFn>(handle_, "SetBufferIn");
        setBufferOut_ = symbol<BufferFn>(handle_, "SetBufferOut");
        setDim_ = symbol<DimFn>(handle_, "SetDim");
        setType_ = symbol<TypeFn>(handle_, "SetType");
        next_ = symbol<NextFn>(handle_, "Next");
        return true;
    }
    return false;
}

// Every entry pointer is cleared together with the handle, because all of them point into the
// library just closed.
void TransitionLibrary::unload() {
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = nullptr;
    path_.clear();
    setBuffer_ = setBufferIn_ = setBufferOut_ = nullptr;
    setDim_ = nullptr;
    setType_ = nullptr;
    next_ = nullptr;
}

// Each export that exists is called exactly once, in this order; missing ones are skipped.
void TransitionLibrary::setUp(void* output, void* oldPage, void* newPage, int width, int height,
                              int type) {
    if (setBuffer_) setBuffer_(output);
    if (setBufferIn_) setBufferIn_(oldPage);
    if (setBufferOut_) setBufferOut_(newPage);
    if (setDim_) setDim_(width, height);
    if (setType_) setType_(type);
}

void TransitionLibrary::next(float t) {
    if (next_) next_(t);
}

// Example: name "fx/Wipe.dll" with folder "/p" gives "fx/Wipe.so", "fx/Wipe.dll", "/p/Wipe.so",
// "/p/Wipe.dll", "/p/Plugins/Wipe.so", "/p/Plugins/Wipe.dll". A bare name yields the same pair
// twice, and an empty name yields no candidates.
std::vector<std::string> transitionLibraryCandidates(const std::string& name,
                                                     const std::string& folder) {
    std::vector<std::string> out;
    if (name.empty()) return out;
    const size_t slash = name.find_last_of("\\/");
    const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    // With an empty folder the candidates stay relative, and load then prefixes "./" to those that
    // hold no "/".
    const std::string base = folder.empty() ? std::string() : folder + "/";
    if (slash != std::string::npos)
        addWithSharedObject(out, name);
    else
        addWithSharedObject(out, base + name);
    addWithSharedObject(out, base + file);
    addWithSharedObject(out, base + "Plugins/" + file);
    return out;
}

}  // namespace kvr::presentation
