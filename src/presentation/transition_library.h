// A transition library (effect 18): a shared library whose exports, each optional, receive the
// three pictures and their size and fill the output picture step by step:
//   void SetBuffer(void* output);  void SetBufferIn(void* oldPage);  void SetBufferOut(void*
//   newPage); void SetDim(int width, int height);  void SetType(int param1);  void Next(float t);
// The pictures are bottom-up 32-bit buffers (blue, green, red, unused).
#pragma once

#include <string>
#include <vector>

namespace kvr::presentation {

class TransitionLibrary {
public:
    TransitionLibrary() = default;
    TransitionLibrary(const TransitionLibrary&) = delete;
    TransitionLibrary& operator=(const TransitionLibrary&) = delete;
    ~TransitionLibrary() { unload(); }

    // Loads the first candidate that opens (the previous library is freed first). False when
    // none does.
    bool load(const std::vector<std::string>& candidates);
    void unload();
    bool loaded() const { return handle_ != nullptr; }
    const std::string& path() const { return path_; }

    // Hands the pictures over in the order the library expects: SetBuffer, SetBufferIn,
    // SetBufferOut, SetDim, SetType.
    void setUp(void* output, void* oldPage, void* newPage, int width, int height, int type);
    // False when the library has no "Next".
    bool hasNext() const { return next_ != nullptr; }
    void next(float t);

private:
    using BufferFn = void (*)(void*);
    using DimFn = void (*)(int, int);
    using TypeFn = void (*)(int);
    using NextFn = void (*)(float);

    void* handle_ = nullptr;
    std::string path_;
    BufferFn setBuffer_ = nullptr, setBufferIn_ = nullptr, setBufferOut_ = nullptr;
    DimFn setDim_ = nullptr;
    TypeFn setType_ = nullptr;
    NextFn next_ = nullptr;
};

// Where effect 18 looks for its library named `name` (path macros already expanded): the name
// itself when it holds a "\" or "/", else `folder` + name; then `folder` + the file name; then
// `folder`/Plugins/ + the file name. A name ending in ".dll" is tried as ".so" first.
std::vector<std::string> transitionLibraryCandidates(const std::string& name,
                                                     const std::string& folder);

}  // namespace kvr::presentation
