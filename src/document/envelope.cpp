/*
 * Reads a project document from bytes or from a file. The signature string gives the version.
 * Versions above 12 may wrap the rest in an inner archive, either stored or zlib-compressed, which
 * is read recursively up to options.maxEnvelopeDepth, and the innermost layer's body goes to the
 * body reader. Each layer is appended to the project's envelope list as it is met. With picture
 * workers, one read runs with its messages recorded, and its result is kept only when every
 * picture came out whole; otherwise the project is reset and read again on the calling thread.
 * Failures are written into a ReadResult through fail.
 */
#include "document/envelope.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "document/body_reader.h"
#include "document/document_reader.h"
#include "document/file_bytes.h"
#include "document/picture_jobs.h"
#include "document/reader_context.h"
#include "document/streamed_inflate.h"
#include "document/zlib_inflate.h"

namespace kvr::document {

// Every occurrence of the signature word is removed, then the rest is parsed in the manner of
// atol. Example: the word followed by " 13" leaves " 13"; the blank is skipped and 13 is read.
// "-2147483648" gives INT32_MIN, and any larger magnitude clamps to INT32_MAX or INT32_MIN.
int32_t versionFromSignature(std::string_view signature) {
    std::string rest;
    constexpr std::string_view kName = "Korvander";
    size_t i = 0;
    while (i < signature.size()) {
        if (signature.substr(i, kName.size()) == kName) {
            i += kName.size();
        } else {
            rest += signature[i++];
        }
    }
    size_t p = 0;
    while (p < rest.size() && (rest[p] == ' ' || (rest[p] >= '\t' && rest[p] <= '\r'))) ++p;
    bool negative = false;
    if (p < rest.size() && (rest[p] == '+' || rest[p] == '-')) negative = rest[p++] == '-';
    int64_t value = 0;
    while (p < rest.size() && rest[p] >= '0' && rest[p] <= '9') {
        value = value * 10 + (rest[p++] - '0');
        // Capping at INT32_MAX + 1 keeps value * 10 inside int64 on the next digit and still lets
        // a minus sign reach exactly INT32_MIN.
        if (value > INT32_MAX) value = INT32_MAX + int64_t{1};  // saturate
    }
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    if (value < INT32_MIN) value = INT32_MIN;
    return static_cast<int32_t>(value);
}

// Gives a short lowercase name for each failure, as shown by inspect output; a value outside the
// enumeration gives "unknown".
const char* readFailureName(ReadFailure failure) {
    switch (failure) {
    case ReadFailure::None: return "none";
    case ReadFailure::NotAProject: return "not a project";
    case ReadFailure::VersionZero: return "version 0";
    case ReadFailure::Truncated: return "truncated";
    case ReadFailure::Refused: return "refused";
    case ReadFailure::Malformed: return "malformed";
    case ReadFailure::CannotOpen: return "cannot open";
    }
    return "unknown";
}

namespace {

// A later call overwrites the failure kind, text and offset of an earlier one.
void fail(ReadResult& r, ReadFailure failure, std::string text, uint64_t offset) {
    r.failed = true;
    r.failure = failure;
    r.error = std::move(text);
    r.errorOffset = offset;
}

// Reads one layer. depth 0 is the file itself, and each inner archive adds one. When source is
// set, the bytes come from a streaming inflater instead of data. Errors raised inside the try
// become failures: an early end gives Truncated with the offset and the needed and remaining byte
// counts, a ReadStop carries its own failure kind, and an allocation failure gives Refused after
// an out-of-memory message.
void readArchive(std::span<const uint8_t> data, const ReadOptions& options, Project& project,
                 ReadResult& result, int depth, detail::PictureJobs* jobs,
                 ArchiveSource* source = nullptr) {
    ArchiveReader in(data, options.codepage, source);
    detail::ReaderContext ctx{in, options, kNewestVersion, jobs};
    // Example: at depth 2 every failure text ends with " of inner archive 2".
    std::string layerName = depth == 0 ? "" : " of inner archive " + std::to_string(depth);
    try {
        ctx.section = "signature";
        EnvelopeLayer layer;
        layer.signature = in.readString();
        // A first string without the word is rejected before anything is recorded in the project.
        if (layer.signature.find("Korvander") == std::string::npos) {
            fail(result, ReadFailure::NotAProject,
                 "not a project document (no \"Korvander\" signature)", 0);
            return;
        }
        layer.version = versionFromSignature(layer.signature);
        ctx.version = layer.version;
        project.version = layer.version;
        // The layer is recorded before the version-0 check, so even a refused document shows its
        // envelope.
        project.envelope.push_back(layer);
        size_t layerIndex = project.envelope.size() - 1;
        // Version 0 means no digits were found after the word; the result also asks the player to
        // close.
        if (layer.version == 0) {
            const char* text =
                "This file is corrupted or it was created for new version of KVR player.";
            ctx.message(text);
            fail(result, ReadFailure::VersionZero, text, 0);
            result.closePlayer = true;
            return;
        }
        // Only versions above 12 carry the inner-archive flag; older versions go straight to the
        // body.
        if (layer.version > 12) {
            ctx.section = "envelope";
            int32_t flag = in.readInt32();
            // The pushed layer is a copy, so updates go through layerIndex and not through the
            // local layer.
            project.envelope[layerIndex].hasFlag = true;
            project.envelope[layerIndex].flag = flag;
            if (flag != 0) {
                uint32_t u = in.readUInt32();
                project.envelope[layerIndex].uncompressedSize = u;
                // An empty inner archive ends the read with no body and no failure.
                if (u == 0) return;  // nothing is loaded
                uint32_t c = in.readUInt32();
                project.envelope[layerIndex].compressedSize = c;
                uint64_t innerAt = in.offset();
                // The depth is checked before any inner bytes are read; going past the limit is
                // reported as malformed at the inner archive's offset.
                if (depth + 1 > options.maxEnvelopeDepth)
                    ctx.malformed("nesting of inner archives (more than " +
                                      std::to_string(options.maxEnvelopeDepth) + ")",
                                  innerAt);
                // A compressed size of 0 means the next u bytes are the inner archive as they are,
                // read as a span of this layer.
                if (c == 0) {
                    std::span<const uint8_t> stored = in.readBytes(u);
                    readArchive(stored, options, project, result, depth + 1, jobs);
                    return;
                }
                std::span<const uint8_t> stream = in.readBytes(c);
                // With workers, the inner archive is read while it is inflated. A stream that
                // does not give exactly its stated size shows a message before anything of the
                // inner archive is read, so then the read is not trusted and is done again on
                // this thread alone, where the message comes in its place.
                if (jobs != nullptr)
                    if (std::unique_ptr<detail::StreamedInflate> streamed =
                            detail::StreamedInflate::start(stream, u)) {
                        {
                            // The workers read from the inner archive: they finish before it
                            // goes.
                            struct FinishJobs {
                                detail::PictureJobs* jobs;
                                // Unlike the fallback below, jobs is known to be non-null here.
                                ~FinishJobs() { jobs->wait(); }
                            } finish{jobs};
                            // An empty data span together with streamed as the source makes the
                            // inner read pull its bytes from the inflater as they come out.
                            readArchive({}, options, project, result, depth + 1, jobs,
                                        streamed.get());
                        }
                        // If the stream did not give exactly u bytes, the jobs are marked failed;
                        // that is how this streamed read is given up in favour of the
                        // single-thread reread.
                        if (!streamed->finish()) jobs->fail();
                        return;
                    }
                // This is reached without workers, or when streaming could not start. The stream
                // is inflated whole, bounded by u. On failure a message is shown, but reading goes
                // on with the bytes that came out.
                bool ok = false;
                std::vector<uint8_t> inner = inflateBounded(stream, u, ok);
                if (!ok) ctx.message("Uncompression failed (Secure layer)");
                // The workers read from the inner archive: they finish before it goes.
                struct FinishJobs {
                    detail::PictureJobs* jobs;
                    ~FinishJobs() {
                        // jobs can be null on this path, so the wait is skipped then.
                        if (jobs) jobs->wait();
                    }
                } finish{jobs};
                readArchive(inner, options, project, result, depth + 1, jobs);
                return;
            }
        }
        // The body is read with ctx.version set from this layer's signature.
        detail::readBody(ctx, project);
    } catch (const ArchiveEnd& e) {
        // Example: an end at byte 100 that needs 4 bytes in a 102-byte layer reports "4 bytes
        // needed, 2 left". The min keeps "left" at 0 when the offset lies past the end.
        std::string where = ctx.where();
        fail(result, ReadFailure::Truncated,
             "unexpected end of the document at byte " + std::to_string(e.offset) + layerName +
                 " (" + std::to_string(e.needed) + " bytes needed, " +
                 std::to_string(in.size() - std::min<uint64_t>(e.offset, in.size())) + " left" +
                 (where.empty() ? "" : "; " + where) + ")",
             e.offset);
    } catch (const detail::ReadStop& e) {
        fail(result, e.failure, e.text + layerName, e.offset);
    } catch (const std::bad_alloc&) {
        // The user is told first, then the failure records the offset reached.
        ctx.message("Out of memory.");
        fail(result, ReadFailure::Refused,
             "out of memory at byte " + std::to_string(in.offset()) + layerName, in.offset());
    }
}

// Keeps the messages of a read that may be thrown away.
class RecordedMessages : public platform::MessageSink {
public:
    // Stores each request and answers Ok without showing anything, so a read that is thrown away
    // leaves no visible messages.
    platform::Answer show(const platform::MessageRequest& request) override {
        requests_.push_back(request);
        return platform::Answer::Ok;
    }
    // Shows the stored requests in their original order; the answers of the real sink are ignored,
    // and a null sink drops them.
    void replay(platform::MessageSink* to) const {
        if (to)
            for (const platform::MessageRequest& r : requests_) to->show(r);
    }

private:
    std::vector<platform::MessageRequest> requests_;
};

}  // namespace

// Returns with project holding whatever was read before any failure; the project is always reset
// at the start of each attempt.
ReadResult ReadDocument(std::span<const uint8_t> archive, const ReadOptions& options,
                        Project& project) {
    // Pictures are decoded by workers while the records are read. When a picture does not come
    // out whole (a damaged block), the document is read again on this thread alone, so what a
    // damaged document gives, and the order of its messages, never depend on the workers.
    if (const int threads = detail::pictureThreadCount(options.pictureThreads); threads > 0) {
        // The options are copied so that only the worker attempt sends its messages to the
        // recorder.
        RecordedMessages messages;
        ReadOptions recorded = options;
        recorded.messages = &messages;
        ReadResult result;
        project = Project{};
        bool whole = false;
        {
            detail::PictureJobs jobs(threads);
            readArchive(archive, recorded, project, result, 0, &jobs);
            // wait reports whether every picture came out whole; the pictures are installed into
            // the project before the jobs are destroyed.
            whole = jobs.wait();
            if (whole) jobs.install(project);
        }
        if (whole) {
            // Messages reach the real sink only when the worker read is kept, and then in the
            // order they were shown.
            messages.replay(options.messages);
            return result;
        }
    }
    ReadResult result;
    // The reset drops everything from the abandoned worker attempt before the single-thread read.
    project = Project{};
    readArchive(archive, options, project, result, 0, nullptr);
    return result;
}

// Checks that the path is a regular file, reads it whole, then parses it with ReadDocument; every
// open or read failure is reported as CannotOpen with its own text.
ReadResult ReadDocumentFile(const std::string& path, const ReadOptions& options, Project& project) {
    ReadResult result;
    // A folder opens as a stream on Linux, and its end lies at an absurd offset: only regular
    // files are read, and their size comes from the file system.
    std::error_code error;
    // The error_code overloads report problems through error instead of throwing.
    if (!std::filesystem::is_regular_file(path, error)) {
        fail(result, ReadFailure::CannotOpen, "cannot open " + path + " (not a file)", 0);
        return result;
    }
    const uintmax_t length = std::filesystem::file_size(path, error);
    if (error) {
        fail(result, ReadFailure::CannotOpen, "cannot open " + path, 0);
        return result;
    }
    std::unique_ptr<uint8_t[]> bytes;
    // TooLarge means the buffer for length bytes could not be allocated.
    switch (detail::readFileBytes(path, length, bytes)) {
    case detail::FileRead::Ok: break;
    case detail::FileRead::CannotOpen:
        fail(result, ReadFailure::CannotOpen, "cannot open " + path, 0);
        return result;
    case detail::FileRead::TooLarge:
        fail(result, ReadFailure::CannotOpen, "cannot read " + path + " (too large)", 0);
        return result;
    case detail::FileRead::CannotRead:
        fail(result, ReadFailure::CannotOpen, "cannot read " + path, 0);
        return result;
    }
    // length is known to fit in size_t here, because a buffer of that size was allocated.
    return ReadDocument(std::span<const uint8_t>(bytes.get(), static_cast<size_t>(length)), options,
                        project);
}

}  // namespace kvr::document
