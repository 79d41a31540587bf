#include "document/body_reader.h"

#include "document/schema/body_schema.h"
#include "document/schema/read_archive.h"

namespace kvr::document::detail {

void readBody(ReaderContext& ctx, Project& project) {
    project.version = ctx.version;
    schema::ReadArchive ar(ctx);
    try {
        schema::serializeBody(ar, project);
    } catch (...) {
        // Settings that were read stay; the derived ones still hold for what was read.
        schema::deriveSeeThrough(project.settings);
        throw;
    }
    schema::deriveSeeThrough(project.settings);
}

}  // namespace kvr::document::detail
