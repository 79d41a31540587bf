// The standalone container reader on arbitrary file contents: it must never read outside the
// data, and whatever it accepts must describe a payload inside the file.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "shell/container.h"
#include "shell/container_writer.h"

using namespace kvr::shell;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> file(data, size);
    MemoryByteSource source(file);
    ContainerInfo info;
    if (locateContainer(source, info) != ContainerStatus::Ok) return 0;

    if (info.payloadOffset + info.payloadSize + kTrailerSize != size) std::abort();
    if (info.instanceName.size() > kInstanceNameSize) std::abort();
    if (info.projectSize() > info.payloadSize) std::abort();
    std::vector<std::uint8_t> payload;
    if (readPayload(source, info, payload) != PayloadResult::Ok) std::abort();
    if (std::memcmp(payload.data() + 1, kSignatureText.data(), kSignatureText.size()) != 0)
        std::abort();

    // Taking the container off and putting the same project back gives the same file.
    std::span<const std::uint8_t> bare = bareExecutable(file);
    if (bare.size() != info.payloadOffset) std::abort();
    BundleOptions options;
    if (info.singleInstance && !info.instanceName.empty()) options.instanceName = info.instanceName;
    std::span<const std::uint8_t> project(payload.data(),
                                          static_cast<std::size_t>(info.projectSize()));
    if (checkBundle(project, options).empty()) {
        std::vector<std::uint8_t> rebuilt(bare.begin(), bare.end());
        std::vector<std::uint8_t> tail = containerTail(project, options);
        rebuilt.insert(rebuilt.end(), tail.begin(), tail.end());
        MemoryByteSource again(rebuilt);
        ContainerInfo second;
        if (locateContainer(again, second) != ContainerStatus::Ok) std::abort();
        if (options.instanceName && !second.singleInstance) std::abort();
        if (second.payloadOffset != info.payloadOffset) std::abort();
        // Without an instance block the file is rebuilt byte for byte.
        if (!info.singleInstance &&
            (rebuilt.size() != size || std::memcmp(rebuilt.data(), data, size) != 0))
            std::abort();
    }
    return 0;
}
