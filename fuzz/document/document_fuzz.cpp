// libFuzzer target: the project document reader, behind the standalone container when the input
// ends with a container trailer.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "document/document_reader.h"
#include "platform/message_box.h"
#include "shell/container.h"

namespace {

class NullSink : public kvr::platform::MessageSink {
public:
    // Every message is answered with Ok, so the reader never waits on a prompt.
    kvr::platform::Answer show(const kvr::platform::MessageRequest&) override {
        return kvr::platform::Answer::Ok;
    }
};

class DiscardStore : public kvr::document::EmbeddedFileStore {
public:
    // Every embedded file is reported as written under a path that does not exist, and its bytes
    // are not kept.
    Result write(const std::string& name, std::span<const uint8_t>) override {
        return {true, "/nonexistent/" + name};
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    NullSink sink;
    DiscardStore store;
    kvr::document::ReadOptions options;
    options.messages = &sink;
    // Odd-sized inputs get the store and even-sized ones get none, so the reader runs both with
    // and without an embedded-file store.
    options.embeddedFiles = size % 2 ? &store : nullptr;
    std::span<const uint8_t> bytes(data, size);

    kvr::shell::MemoryByteSource source(bytes);
    kvr::shell::ContainerInfo info;
    std::vector<uint8_t> payload;
    // Only when a container is found and its payload reads does bytes switch to the payload, which
    // lives until the end of this function. Otherwise the whole input is read as a document.
    if (kvr::shell::locateContainer(source, info) == kvr::shell::ContainerStatus::Ok &&
        kvr::shell::readPayload(source, info, payload) == kvr::shell::PayloadResult::Ok) {
        bytes = payload;
    }
    kvr::document::Project project;
    kvr::document::ReadDocument(bytes, options, project);
    return 0;
}
