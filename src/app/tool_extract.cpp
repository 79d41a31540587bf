// kvrtool extract FILE DIR: embedded files, every picture as PNG and every script block as text.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/tool_document_load.h"
#include "document/codepage.h"
#include "image/image_io.h"
#include "platform/atomic_file.h"
#include "script/decompiler.h"

namespace kvr::app {
namespace {

namespace fs = std::filesystem;

// A name that is safe as one file-name component.
std::string safeName(const std::string& text, const std::string& codepage) {
    // The name is converted to UTF-8 first, so every byte of 0x80 or above belongs to a multibyte
    // character and is kept. Letters, digits, '-' and '.' are also kept, and every other byte
    // becomes '_'. For example "my file/1" becomes "my_file_1".
    std::string utf8 = document::codepageToUtf8(text, codepage);
    std::string out;
    for (unsigned char c : utf8)
        out += (std::isalnum(c) || c == '-' || c == '.' || c >= 0x80) ? char(c) : '_';
    // An empty result, ".", or ".." would not name a file of its own in the directory, so it is
    // replaced by "_".
    if (out.empty() || out == "." || out == "..") out.assign(1, '_');
    // The name is cut to at most 80 bytes.
    return out.substr(0, 80);
}

// Keeps the output directory and running counts of successes and failures, which runExtract prints
// and turns into the exit code.
struct Extractor {
    fs::path dir;
    std::string codepage;
    int written = 0;
    int failed = 0;

    // After close() the stream state covers failures to open, write or close, so one check is
    // enough. Each call adds one to either written or failed.
    bool writeFile(const fs::path& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::fprintf(stderr, "kvrtool extract: cannot write %s\n", path.c_str());
            ++failed;
            return false;
        }
        ++written;
        return true;
    }
    // Empty pictures are skipped and not counted. An empty error string from writeFileAtomically
    // means the PNG was written.
    void picture(const std::string& stem, const document::Picture& p) {
        if (p.empty()) return;
        fs::path path = dir / "pictures" / (stem + ".png");
        const std::string error = platform::writeFileAtomically(path.string(), image::encodePng(p));
        if (error.empty()) {
            ++written;
        } else {
            std::fprintf(stderr, "kvrtool extract: %s\n", error.c_str());
            ++failed;
        }
    }
    void script(const std::string& stem, const script::ScriptBlock& block) {
        if (block.empty()) return;
        std::string text = script::decompileBlock(block);
        writeFile(dir / "scripts" / (stem + ".txt"), text + "\r\n");
    }
    // Names build up from the prefix. For example, page "Intro" under prefix "page2" gives
    // "page2_Intro". Its first object "Btn" then gives "page2_Intro_obj1_Btn_picture3.png". The
    // 1-based object index keeps objects with equal names apart.
    void page(const std::string& prefix, const document::Page& page) {
        std::string stem = prefix + "_" + safeName(page.pageName, codepage);
        picture(stem + "_background", page.background);
        script(stem + "_enter", page.enterScript);
        script(stem + "_leave", page.leaveScript);
        for (size_t i = 0; i < page.objects.size(); ++i) {
            const document::ObjectRecord& o = page.objects[i];
            std::string os =
                stem + "_obj" + std::to_string(i + 1) + "_" + safeName(o.name, codepage);
            for (int n = 1; n <= 4; ++n) picture(os + "_picture" + std::to_string(n), o.picture(n));
            script(os + "_scriptA", o.scriptA);
            script(os + "_script", o.script);
            script(os + "_scriptC", o.scriptC);
            script(os + "_scriptD", o.scriptD);
            script(os + "_scriptE", o.scriptE);
            script(os + "_scriptF", o.scriptF);
            if (!o.gif.empty())
                writeFile(dir / "files" / (os + ".gif"), std::string(o.gif.begin(), o.gif.end()));
            if (!o.metafile.data.empty())
                writeFile(dir / "files" / (os + ".emf"),
                          std::string(o.metafile.data.begin(), o.metafile.data.end()));
        }
    }
};

}  // namespace

// argc counts the subcommand name too, so exactly FILE and DIR must follow it. The codepage here
// is always CP1252.
int runExtract(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kvrtool extract FILE DIR\n");
        return 2;
    }
    std::string codepage = "CP1252";
    ToolDocument doc = loadToolDocument(argv[1], codepage);
    for (const std::string& m : doc.messages) std::fprintf(stderr, "message: %s\n", m.c_str());
    // Only a project that could not be opened stops the extraction. A read that ended early still
    // yields a partial project, which is extracted, and the exit code becomes 1.
    if (doc.result.failure == document::ReadFailure::CannotOpen) {
        std::fprintf(stderr, "kvrtool extract: %s\n", doc.result.error.c_str());
        return 1;
    }
    if (doc.result.failed)
        std::fprintf(stderr, "kvrtool extract: read ended early: %s\n", doc.result.error.c_str());
    Extractor x;
    x.dir = argv[2];
    x.codepage = codepage;
    std::error_code ec;
    // All three subdirectories are created before any file is written, so a failure here leaves
    // nothing extracted.
    for (const char* sub : {"files", "pictures", "scripts"}) {
        fs::create_directories(x.dir / sub, ec);
        if (ec) {
            std::fprintf(stderr, "kvrtool extract: cannot create %s: %s\n", (x.dir / sub).c_str(),
                         ec.message().c_str());
            return 1;
        }
    }
    const document::Project& p = doc.project;
    for (size_t i = 0; i < p.embeddedFiles.size(); ++i) {
        const document::EmbeddedFile& f = p.embeddedFiles[i];
        // The stored entry name is used only when isPlainFileName accepts it. Otherwise the file
        // gets a 1-based name such as "embedded_3".
        std::string name = document::isPlainFileName(f.entryName)
                               ? f.entryName
                               : "embedded_" + std::to_string(i + 1);
        x.writeFile(x.dir / "files" / name, std::string(f.data.begin(), f.data.end()));
    }
    x.picture("backdrop", p.settings.backdropPicture);
    for (size_t i = 0; i < p.pages.size(); ++i) x.page("page" + std::to_string(i + 1), p.pages[i]);
    x.page("master_page", p.masterPage);
    x.page("master_layer", p.masterLayer);
    std::printf("%d files written to %s%s\n", x.written, argv[2], x.failed ? " (some failed)" : "");
    // The exit code is 1 if any single write failed or the read ended early, even though other
    // files were written.
    return (x.failed || doc.result.failed) ? 1 : 0;
}

}  // namespace kvr::app
