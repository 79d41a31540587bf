/*
 * Finds and reads the start project from one of three places: a container appended to this player,
 * a container named on the command line, or a plain project document. readContainer opens a
 * container, copies its single-instance settings and reads the project from the front of its
 * payload. OpenProjectDocument reads a document file without showing messages. loadStartProject
 * tries the sources in that order and shows one message for each failure it reports itself. A
 * partial read still counts as success.
 */
#include "shell/project_source.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "document/document_reader.h"
#include "shell/container.h"

namespace kvr::shell {

namespace {

// Copies the reader settings from the load options; a null message sink is passed on as it is.
document::ReadOptions readOptions(const LoadOptions& options) {
    document::ReadOptions r;
    r.messages = options.messages;
    r.codepage = options.codepage;
    r.embeddedFiles = options.embeddedFiles;
    return r;
}

bool readContainer(const std::string& path, const LoadOptions& options, const StartRequest& request,
                   bool commandLineFirst, LoadedProject& out) {
    platform::RecordingMessageSink quiet;
    // Without a caller sink, openContainer reports into this local recording sink, and its
    // messages are dropped on return.
    platform::MessageSink& sink = options.messages ? *options.messages : quiet;
    std::optional<Container> container = openContainer(path, sink);
    if (!container) return false;
    // The single-instance settings come from the container even when a command-line project
    // replaces its project below.
    out.singleInstance = container->info.singleInstance;
    out.instanceName = container->info.instanceName;
    // A project named on the command line replaces the appended one; when it cannot be read the
    // appended project is used, without a message.
    if (commandLineFirst && !request.projectArgument.empty()) {
        document::Project project;
        if (OpenProjectDocument(request.projectArgument, options, project)) {
            out.project = std::move(project);
            out.path = request.projectArgument;
            out.fromContainer = false;
            return true;
        }
    }
    // Only the first projectSize() bytes of the payload are read as the project.
    document::ReadResult r = document::ReadDocument(
        std::span<const uint8_t>(container->payload.data(), container->info.projectSize()),
        readOptions(options), out.project);
    out.path = path;
    out.fromContainer = true;
    // A read that ends early still starts the player with what it has (initial load); only a
    // payload that is no project at all stops it.
    return r.failure != document::ReadFailure::NotAProject &&
           r.failure != document::ReadFailure::VersionZero;
}

}  // namespace

bool looksLikeProject(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // The file starts with a length-prefixed string: one length byte, or 0xFF followed by a
    // little-endian 16-bit length. For example, 05 reads 5 bytes and FF 34 12 reads 0x1234 = 4660
    // bytes.
    unsigned char len = 0;
    if (!in.read(reinterpret_cast<char*>(&len), 1)) return false;
    size_t size = len;
    if (len == 0xFF) {
        unsigned char b[2];
        if (!in.read(reinterpret_cast<char*>(b), 2)) return false;
        size = b[0] | (b[1] << 8);
        if (size >= 0xFFFE) return false;
    }
    std::string text(size, '\0');
    if (!in.read(text.data(), static_cast<std::streamsize>(size))) return false;
    // A short or missing file gives false before the marker text is searched.
    return text.find("Korvander") != std::string::npos;
}

bool OpenProjectDocument(const std::string& path, const LoadOptions& options,
                         document::Project& project) {
    // Reading into a fresh project leaves the caller's project untouched when a hard failure
    // returns false.
    document::Project fresh;
    document::ReadResult r = document::ReadDocumentFile(path, readOptions(options), fresh);
    if (r.failed && (r.failure == document::ReadFailure::CannotOpen ||
                     r.failure == document::ReadFailure::NotAProject ||
                     r.failure == document::ReadFailure::VersionZero))
        return false;
    project = std::move(fresh);
    // Truncated, refused and malformed reads count as success with the partial project.
    return !r.failed || r.failure == document::ReadFailure::Truncated ||
           r.failure == document::ReadFailure::Refused ||
           r.failure == document::ReadFailure::Malformed;
}

LoadStatus loadStartProject(const StartRequest& request, const LoadOptions& options,
                            LoadedProject& out) {
    // Messages are shown only when a sink was supplied.
    auto say = [&](const std::string& text) {
        if (options.messages) options.messages->inform(text, {}, platform::Icon::Error);
    };
    // A bundled player carries its own project.
    if (!options.selfPath.empty() && isContainerFile(options.selfPath))
        return readContainer(options.selfPath, options, request, true, out) ? LoadStatus::Ok
                                                                            : LoadStatus::Failed;
    // Cancelled lets the caller offer a file dialog.
    if (request.projectArgument.empty()) return LoadStatus::Cancelled;

    const std::string& path = request.projectArgument;
    // Opening the file first lets an unreadable path report the system error before any format
    // check.
    std::ifstream probe(path, std::ios::binary);
    if (!probe) {
        say("Cannot Open " + path + "\n" + std::strerror(errno));
        return LoadStatus::Failed;
    }
    probe.close();
    // A Windows standalone executable: the project is appended to it.
    if (isContainerFile(path))
        return readContainer(path, options, request, false, out) ? LoadStatus::Ok
                                                                 : LoadStatus::Failed;
    if (!looksLikeProject(path)) {
        say("Cannot Open " + path + "\nThe file is not a Korvander project.");
        return LoadStatus::Failed;
    }
    document::Project project;
    // looksLikeProject checked only the header string, so the full read can still reject the file.
    document::ReadResult r = document::ReadDocumentFile(path, readOptions(options), project);
    if (r.failure == document::ReadFailure::CannotOpen ||
        r.failure == document::ReadFailure::NotAProject) {
        say("Cannot Open " + path + "\nThe file is not a Korvander project.");
        return LoadStatus::Failed;
    }
    if (r.failure == document::ReadFailure::VersionZero)
        return LoadStatus::Failed;  // already shown
    // Other failures, such as a partial read, still load. fromContainer is left as the caller had
    // it.
    out.project = std::move(project);
    out.path = path;
    return LoadStatus::Ok;
}

}  // namespace kvr::shell
