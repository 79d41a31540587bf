// Reading a project for kvrtool inspect and extract: a project document, or the project appended
// to a standalone executable (a Windows one or a bundled kvrplayer).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "document/document_reader.h"
#include "platform/message_box.h"
#include "shell/container.h"

namespace kvr::app {

struct ToolDocument {
    document::Project project;
    document::ReadResult result;
    std::vector<std::string> messages;
    nlohmann::json container;  // null for a plain document
};

inline ToolDocument loadToolDocument(const std::string& path, const std::string& codepage) {
    ToolDocument doc;
    platform::RecordingMessageSink sink;
    document::ReadOptions options;
    options.messages = &sink;
    options.codepage = codepage;  // no file store: embedded files stay in memory
    if (shell::isContainerFile(path)) {
        std::optional<shell::Container> container = shell::openContainer(path, sink);
        if (container) {
            const shell::ContainerInfo& info = container->info;
            doc.container = {{"fileSize", info.fileSize},
                             {"payloadOffset", info.payloadOffset},
                             {"payloadSize", info.payloadSize},
                             {"singleInstance", info.singleInstance},
                             {"instanceName", info.instanceName}};
            doc.result = document::ReadDocument(container->payload, options, doc.project);
        } else {
            doc.result.failed = true;
            doc.result.failure = document::ReadFailure::CannotOpen;
            doc.result.error = "cannot read the appended project";
        }
    } else {
        doc.result = document::ReadDocumentFile(path, options, doc.project);
    }
    for (const auto& e : sink.entries()) doc.messages.push_back(e.request.text);
    return doc;
}

}  // namespace kvr::app
