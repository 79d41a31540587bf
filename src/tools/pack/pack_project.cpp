// Pages, settings, embedded files and the description as a whole.
#include <iconv.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/atomic_file.h"
#include "tools/pack/pack.h"
#include "tools/pack/pack_assets.h"
#include "tools/pack/pack_fields.h"
#include "tools/pack/pack_model.h"

namespace kvr::pack {

namespace fs = std::filesystem;

// Reads the table rows, then an optional transition mask file and an optional objects list, each
// object read at "path.objects[i]". Names of listed pages are checked by the caller, not here.
void readPage(const Json& value, const std::string& path, PackContext& ctx, document::Page& page) {
    Fields f(value, path, ctx);
    if (!f.valid()) return;
    readFields(f, document::schema::pageFields(), page);
    // hasPicture follows whether the table rows loaded a background, so it must come after
    // readFields.
    if (!page.background.empty()) page.hasPicture = 1;
    std::string mask;
    if (f.rawText("transitionMask", mask))
        loadMask(mask, f.pathOf("transitionMask"), ctx, page.transitionMaskWidth,
                 page.transitionMaskHeight, page.transitionMask);
    if (const Json* objects = f.take("objects")) {
        std::string listPath = f.pathOf("objects");
        if (!objects->is_array()) {
            ctx.error(listPath, "expected a list of objects");
        } else {
            // The list is sized before reading, so each object is read into a default record at
            // its own index; an entry that fails stays a default record in its place.
            page.objects.resize(objects->size());
            for (size_t i = 0; i < objects->size(); ++i)
                readObject((*objects)[i], indexPath(listPath, i), ctx, page.objects[i]);
        }
    }
    f.finish();
}

void readSettings(const Json& value, const std::string& path, PackContext& ctx,
                  document::Settings& s) {
    Fields f(value, path, ctx);
    if (!f.valid()) return;
    readFields(f, document::schema::settingsFields(), s);
    // A loaded backdrop picture also fills the stored size fields from the picture itself. Without
    // "backdrop": true this is reported, but the picture is kept.
    if (!s.backdropPicture.empty()) {
        s.backdropHasPicture = 1;
        s.backdropPictureWidth = s.backdropPicture.width;
        s.backdropPictureHeight = s.backdropPicture.height;
        if (!s.backdrop)
            ctx.error(f.pathOf("backdropPicture"),
                      "a backdrop picture is stored only with \"backdrop\": true");
    }
    // Checked on the final values, defaults included; an empty path is replaced by "settings" in
    // the message.
    if (s.windowWidth <= 0 || s.windowHeight <= 0)
        ctx.error(path.empty() ? "settings" : path,
                  "windowWidth and windowHeight must be positive");
    f.finish();
}

// A bare string is a file name; an object gives "file", an optional "name" and an optional "type".
// The entry name defaults to the file's base name converted to the code page. The type defaults to
// what that name's extension suggests, and an explicit type then overrides it.
void readEmbeddedFile(const Json& value, const std::string& path, PackContext& ctx,
                      document::EmbeddedFile& e) {
    std::string file;
    const Json* type = nullptr;
    // Optional so that the string form has no Fields and no unknown-key check; pathOf and finish
    // are used only when it exists.
    std::optional<Fields> f;
    if (value.is_string()) {
        file = value.get<std::string>();
    } else {
        f.emplace(value, path, ctx);
        if (!f->valid()) return;
        if (!f->rawText("file", file)) ctx.error(path, "an embedded file needs \"file\"");
        f->text("name", e.entryName);
        type = f->take("type");
    }
    // e.g. file "sounds/Loop.wav" gives the entry name "Loop.wav".
    if (e.entryName.empty()) e.entryName = ctx.storedText(fs::path(file).filename().string());
    if (e.entryName.find_first_of("/\\") != std::string::npos)
        ctx.error(path,
                  "an entry name is a plain file name, without folders: \"" + e.entryName + "\"");
    // The guess uses the entry name, not the file path, so a "name" given in the object decides
    // the default type.
    e.type = embeddedTypeForFile(e.entryName);
    // A name goes through embeddedTypeByName. A number must lie from 1 to 7 or be 10 or more, so
    // 8, 9, 0 and negatives are reported.
    if (type) {
        std::string typePath = joinPath(path, "type");
        if (type->is_string()) {
            std::optional<int32_t> t = embeddedTypeByName(type->get<std::string>());
            if (t)
                e.type = *t;
            else
                ctx.error(typePath, "unknown type \"" + type->get<std::string>() +
                                        "\" (wav, mod, midi, s3m, xm, it, rmi or file)");
        } else if (parseInt(*type, typePath, ctx, e.type) &&
                   !((e.type >= 1 && e.type <= 7) || e.type >= 10)) {
            ctx.error(typePath, "a type is 1 to 7 (sounds) or 10 and above (files)");
        }
    }
    // size is taken from the loaded bytes, only when the load succeeds. Errors point at
    // "path.file" in the object form and at the entry itself for a bare string.
    if (!file.empty() && loadAssetFile(file, f ? f->pathOf("file") : path, ctx, e.data))
        e.size = e.data.size();
    if (f) f->finish();
}

namespace {

// Form names must match exactly, case included. The error lists the accepted names in table order,
// e.g. unknown form "zip" (zlib, stored).
void readWriteOptions(const Json& value, const std::string& path, PackContext& ctx,
                      document::writer::WriteOptions& w) {
    using namespace document::writer;
    Fields f(value, path, ctx);
    if (!f.valid()) return;
    // choose takes the target by reference along with a table of names and enum values; the value
    // type comes from the target, so each table must match the field it sets.
    auto choose =
        [&](const char* key, auto& target,
            std::initializer_list<std::pair<const char*, std::decay_t<decltype(target)>>> rows) {
            std::string name;
            if (!f.rawText(key, name)) return;
            for (const auto& row : rows) {
                if (name == row.first) {
                    target = row.second;
                    return;
                }
            }
            std::string names;
            for (const auto& row : rows)
                names += names.empty() ? row.first : std::string(", ") + row.first;
            ctx.error(f.pathOf(key), "unknown form \"" + name + "\" (" + names + ")");
        };
    choose("envelope", w.envelope,
           {{"compressed", EnvelopeForm::Compressed},
            {"stored", EnvelopeForm::Stored},
            {"plain", EnvelopeForm::Plain}});
    // One list serves both objectPictures and picture4, which share the ObjectPictureForm values.
    std::initializer_list<std::pair<const char*, ObjectPictureForm>> objectForms = {
        {"zlib", ObjectPictureForm::Zlib}, {"zlibStored", ObjectPictureForm::ZlibStored},
        {"jpeg", ObjectPictureForm::Jpeg}, {"jpegRaw", ObjectPictureForm::JpegRaw},
        {"raw", ObjectPictureForm::Raw},   {"methodRaw", ObjectPictureForm::MethodRaw}};
    choose("objectPictures", w.objectPictures, objectForms);
    choose("picture4", w.picture4, objectForms);
    choose("pagePictures", w.pagePictures,
           {{"zlib", PagePictureForm::Zlib},
            {"jpeg", PagePictureForm::Jpeg},
            {"raw", PagePictureForm::Raw},
            {"compressedRaw", PagePictureForm::CompressedRaw}});
    choose("blocks", w.blocks, {{"zlib", BlockForm::Zlib}, {"stored", BlockForm::Stored}});
    // Routed through byteFlag so that true, false or a number are accepted; the result is stored
    // back as a bool only when the key was read.
    uint8_t backdropJpeg = w.backdropJpeg ? 1 : 0;
    if (f.byteFlag("backdropJpeg", backdropJpeg)) w.backdropJpeg = backdropJpeg != 0;
    // integer has already stored the value when the range check runs, so an out-of-range quality
    // or level is reported after it is written into w.
    if (f.integer("jpegQuality", w.jpegQuality) && (w.jpegQuality < 1 || w.jpegQuality > 100))
        ctx.error(f.pathOf("jpegQuality"), "a JPEG quality runs from 1 to 100");
    if (f.integer("zlibLevel", w.zlibLevel) && (w.zlibLevel < 0 || w.zlibLevel > 9))
        ctx.error(f.pathOf("zlibLevel"), "a zlib level runs from 0 to 9");
    f.finish();
}

// Reads the root object in a fixed order. codepage must be settled before settings, pages and
// embedded files, because their text is converted with ctx.codepage as it is read.
void readDescription(const Json& root, PackContext& ctx, PackResult& result) {
    document::Project& project = result.project;
    Fields f(root, "", ctx);
    if (!f.valid()) return;
    // The code page comes first: every text after it is converted to it.
    std::string codepage;
    if (f.rawText("codepage", codepage)) {
        // The converter is opened only to test the name and is closed at once. An unknown name is
        // reported and keeps the default code page.
        iconv_t probe = iconv_open(codepage.c_str(), "UTF-8");
        if (probe == reinterpret_cast<iconv_t>(-1)) {
            ctx.error("codepage", "unknown code page \"" + codepage + "\"");
        } else {
            iconv_close(probe);
            ctx.codepage = codepage;
        }
    }
    if (f.integer("version", project.version) &&
        (project.version < 1 || project.version > document::kNewestVersion))
        ctx.error("version",
                  "a document version runs from 1 to " + std::to_string(document::kNewestVersion));
    // Copied whether or not version was given or accepted, so the options carry the project's
    // version value.
    result.options.version = project.version;
    if (const Json* w = f.take("write")) readWriteOptions(*w, "write", ctx, result.options);
    if (const Json* s = f.take("settings")) readSettings(*s, "settings", ctx, project.settings);

    if (const Json* pages = f.take("pages")) {
        if (!pages->is_array()) {
            ctx.error("pages", "expected a list of pages");
        } else {
            project.pages.resize(pages->size());
            for (size_t i = 0; i < pages->size(); ++i) {
                std::string path = indexPath("pages", i);
                // The name check is done here rather than in readPage because master pages may
                // leave the name out; a non-object page gets its own error from readPage.
                if ((*pages)[i].is_object() && !(*pages)[i].contains("name"))
                    ctx.error(path, "every page needs a \"name\"");
                readPage((*pages)[i], path, ctx, project.pages[i]);
            }
        }
    }
    if (const Json* m = f.take("masterPage")) readPage(*m, "masterPage", ctx, project.masterPage);
    if (const Json* m = f.take("masterLayer"))
        readPage(*m, "masterLayer", ctx, project.masterLayer);
    f.points("windowShapePoints", project.windowShapePoints);
    std::string mask;
    // present is set only when the mask file loads.
    if (f.rawText("windowShapeMask", mask) &&
        loadMask(mask, "windowShapeMask", ctx, project.windowShapeMask.width,
                 project.windowShapeMask.height, project.windowShapeMask.bytes))
        project.windowShapeMask.present = true;
    if (const Json* files = f.take("embeddedFiles")) {
        if (!files->is_array()) {
            ctx.error("embeddedFiles", "expected a list of files");
        } else {
            project.embeddedFiles.resize(files->size());
            for (size_t i = 0; i < files->size(); ++i)
                readEmbeddedFile((*files)[i], indexPath("embeddedFiles", i), ctx,
                                 project.embeddedFiles[i]);
        }
    }
    // Reports misspelled top-level keys, e.g. "page" for "pages".
    f.finish();
}

}  // namespace

PackResult buildProject(std::string_view jsonText, const std::string& sourceName,
                        const std::string& baseDir) {
    PackResult result;
    PackContext ctx(sourceName, baseDir);
    Json root;
    try {
        root =
            Json::parse(jsonText.begin(), jsonText.end(), nullptr, true, /*ignore_comments=*/true);
    } catch (const nlohmann::json::parse_error& e) {
        // The library's text names the line and column.
        std::string what = e.what();
        // Keeps the text from "parse error" onward, dropping the library's leading tag, or keeps
        // the whole text when the phrase is missing.
        size_t at = what.find("parse error");
        ctx.error("", at == std::string::npos ? what : what.substr(at));
        result.errors = ctx.errors();
        return result;
    }
    readDescription(root, ctx, result);
    result.errors = ctx.errors();
    // ok depends only on the collected messages, so any reported problem, even in a nested object,
    // blocks writing.
    result.ok = result.errors.empty();
    return result;
}

// Reads the whole file as bytes. Messages are prefixed with the file's name only, and relative
// asset paths start at its folder.
PackResult buildProjectFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        PackResult result;
        result.errors.push_back(path + ": cannot open the description");
        return result;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // For a bare name like "project.json" the parent is empty, so resolve leaves relative paths as
    // they are.
    std::string base = fs::path(path).parent_path().string();
    return buildProject(text, fs::path(path).filename().string(), base);
}

// Returns an empty list on success. Description errors stop it before writing, and a write failure
// returns that single message.
std::vector<std::string> packFile(const std::string& jsonPath, const std::string& outPath) {
    PackResult result = buildProjectFile(jsonPath);
    if (!result.ok) return result.errors;
    std::vector<uint8_t> bytes = document::writer::writeProject(result.project, result.options);
    if (std::string error = platform::writeFileAtomically(outPath, bytes); !error.empty())
        return {error};
    return {};
}

}  // namespace kvr::pack
