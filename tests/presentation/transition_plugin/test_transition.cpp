// A transition library for the tests: it records the calls it receives and fills the output
// with the new page's pixels on the left t × width columns and the old page's on the rest.
#include <cstdint>

namespace {
uint32_t* output = nullptr;
const uint32_t* oldPage = nullptr;
const uint32_t* newPage = nullptr;
int width = 0, height = 0, type = -1;
int calls = 0;
}  // namespace

extern "C" {
void SetBuffer(void* p) { output = static_cast<uint32_t*>(p); }
void SetBufferIn(void* p) { oldPage = static_cast<const uint32_t*>(p); }
void SetBufferOut(void* p) { newPage = static_cast<const uint32_t*>(p); }
void SetDim(int w, int h) {
    width = w;
    height = h;
}
void SetType(int t) { type = t; }
void Next(float t) {
    ++calls;
    if (output == nullptr || oldPage == nullptr || newPage == nullptr) return;
    const int split = static_cast<int>(t * static_cast<float>(width));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int i = y * width + x;
            output[i] = x < split ? newPage[i] : oldPage[i];
        }
}
int TestCalls() { return calls; }
int TestType() { return type; }
}
