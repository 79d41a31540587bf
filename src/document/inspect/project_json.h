// The whole project as JSON, and a readable summary, for kvrtool inspect.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "document/document_reader.h"
#include "document/project.h"

namespace kvr::document::inspect {

struct InspectInput {
    const Project* project = nullptr;
    const ReadResult* result = nullptr;
    std::vector<std::string> messages;  // what reading showed, in order
    std::string codepage = "CP1252";
    nlohmann::json container;  // null, or what the container check found
};

nlohmann::json projectToJson(const InspectInput& input);
nlohmann::json pictureToJson(const Picture& picture);
nlohmann::json scriptToJson(const script::ScriptBlock& block, const std::string& codepage);
std::string projectSummary(const InspectInput& input);

}  // namespace kvr::document::inspect
