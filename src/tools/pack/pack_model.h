// The parts of a description: objects, pages, settings, embedded files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "document/project.h"
#include "tools/pack/pack_context.h"

namespace kvr::pack {

// Kind codes by name ("text", "Bitmap button", "bitmapButton", "pushButton" ...), and click
// action codes by name ("nextPage", "goToPage" ...). Names compare without regard to case,
// blanks, '-' and '_'.
std::optional<int32_t> kindByName(const std::string& name);
std::optional<int32_t> actionByName(const std::string& name);
// Embedded entry types by name ("wav", "mod", "midi", "s3m", "xm", "it", "rmi", "file") and
// the type a file name's extension suggests (sounds by extension, anything else a file).
std::optional<int32_t> embeddedTypeByName(const std::string& name);
int32_t embeddedTypeForFile(const std::string& fileName);

void readObject(const Json& value, const std::string& path, PackContext& ctx,
                document::ObjectRecord& out);
// A page record; `master` pages may leave out their name.
void readPage(const Json& value, const std::string& path, PackContext& ctx, document::Page& out);
void readSettings(const Json& value, const std::string& path, PackContext& ctx,
                  document::Settings& out);
void readEmbeddedFile(const Json& value, const std::string& path, PackContext& ctx,
                      document::EmbeddedFile& out);

}  // namespace kvr::pack
