// Reading a project document: the envelope (signature, version, optional compressed inner
// archive) and the body with its settings, pages, objects, data blocks and scripts.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "document/embedded_file_store.h"
#include "document/project.h"

namespace kvr::platform {
class MessageSink;
}

namespace kvr::document {

struct ReadOptions {
    platform::MessageSink* messages = nullptr;   // every message of the reader goes here
    EmbeddedFileStore* embeddedFiles = nullptr;  // null: entries keep their data in memory
    Font defaultFont;                            // the user's default object font
    std::string codepage = "CP1252";             // code page of 8-bit text
    int maxEnvelopeDepth = 4;                    // inner archives inside inner archives
    // Threads that decode pictures while the records are read: -1 one per core (at least 2),
    // 0 none (every picture is decoded as its record is read).
    int pictureThreads = -1;
};

enum class ReadFailure {
    None,
    NotAProject,  // the signature lacks "Korvander" (no message)
    VersionZero,  // "This file is corrupted or it was created for new version of KVR player."
    Truncated,    // the data ended in the middle of a record (no message)
    Refused,      // a block was refused with a message; the rest could not be read in step
    Malformed,    // a stored size or count that cannot be right (message names it and where)
    CannotOpen,   // the file could not be opened (no message)
};

struct ReadResult {
    bool failed = false;  // the document failure flag
    ReadFailure failure = ReadFailure::None;
    std::string error;         // what ended the read and where (empty on success)
    uint64_t errorOffset = 0;  // byte offset in the archive where it ended
    bool closePlayer = false;  // the version-0 case: the player closes after the message
};

// Reads a project archive held in memory. `project` receives everything that was read, also
// when the read ends early (the player then carries on with what it has).
ReadResult ReadDocument(std::span<const uint8_t> archive, const ReadOptions& options,
                        Project& project);

// Reads a separate project document from a file; a file that cannot be opened fails without
// a message.
ReadResult ReadDocumentFile(const std::string& path, const ReadOptions& options, Project& project);

const char* readFailureName(ReadFailure failure);

}  // namespace kvr::document
