// State shared by the record readers while one archive is read (internal to the reader).
#pragma once

#include <string>

#include "document/archive_reader.h"
#include "document/document_reader.h"
#include "platform/message_box.h"

namespace kvr::document::detail {

// Thrown after a message when a block is refused and the rest of the archive cannot be read in
// step, or when a stored size cannot be right.
struct ReadStop : std::exception {
    ReadFailure failure;
    std::string text;
    uint64_t offset;
    ReadStop(ReadFailure f, std::string t, uint64_t o)
        : failure(f), text(std::move(t)), offset(o) {}
    const char* what() const noexcept override { return text.c_str(); }
};

class PictureJobs;

struct ReaderContext {
    ArchiveReader& in;
    const ReadOptions& options;
    int32_t version;
    // Workers that decode pictures while the records are read; null: decoded here.
    PictureJobs* jobs = nullptr;
    // Where the reader is, for messages.
    const char* section = "document";
    int page = -1;    // index in the page list; -2 master page, -3 master layer
    int object = -1;  // index in the page's object list

    void message(const std::string& text) const {
        if (options.messages) options.messages->inform(text);
    }
    std::string where() const;
    // Shows `text` and stops the read (a block was refused).
    [[noreturn]] void refuse(const std::string& text, uint64_t offset) const;
    // Stops the read with a message naming what was wrong and where.
    [[noreturn]] void malformed(const std::string& what, uint64_t offset) const;
};

}  // namespace kvr::document::detail
