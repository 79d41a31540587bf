// Helpers for building project fixtures with the project writer, and for reading them back.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "document/document_reader.h"
#include "document/project.h"
#include "document/writer/project_writer.h"
#include "platform/message_box.h"

namespace kvr::testing {

// A picture with a deterministic pattern (gradients and a little noise from `seed`).
document::Picture makePicture(int32_t width, int32_t height, uint32_t seed = 1);

script::ScriptLine makeLine(int32_t opcode, std::string object, std::string argument,
                            std::string limit = {}, int32_t argForm = 0);
script::ScriptBlock makeBlock(std::initializer_list<script::ScriptLine> lines);

// An object of `kind` named `name` with every field set to something other than its default.
document::ObjectRecord makeObject(int32_t kind, std::string name, uint32_t seed = 1);

// A project with pages, objects of every kind, pictures, scripts, a window shape, master page
// and layer and embedded files (sounds and files).
document::Project makeSampleProject();

// An embedded file store that keeps what it is given in memory (and can be told to fail).
class MemoryFileStore : public document::EmbeddedFileStore {
public:
    Result write(const std::string& name, std::span<const uint8_t> bytes) override;
    std::map<std::string, std::vector<uint8_t>> files;
    std::vector<std::string> order;  // names in the order written
    bool fail = false;
};

// Reads `bytes` with a recording message sink (and an optional store).
struct ReadBack {
    document::Project project;
    document::ReadResult result;
    std::vector<std::string> messages;
};
ReadBack readBack(std::span<const uint8_t> bytes, document::EmbeddedFileStore* store = nullptr);

// Writes then reads a project.
ReadBack roundTrip(const document::Project& project,
                   const document::writer::WriteOptions& options = {},
                   document::EmbeddedFileStore* store = nullptr);

}  // namespace kvr::testing
