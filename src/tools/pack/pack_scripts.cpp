/*
 * Compiles a project's script fields into a script::ScriptBlock and turns every compiler message
 * into a file error in the pack context. readScript accepts three forms. Inline text, or a JSON
 * array of lines joined with "\r\n", always goes through storedText. An object's "file" is loaded,
 * loses a UTF-8 byte-order mark, and is converted only when its bytes read as UTF-8. compileSource
 * first compiles each non-blank line alone, so messages carry line numbers, then compiles the
 * whole text once for block-level checks.
 */
#include "tools/pack/pack_scripts.h"

#include <fstream>
#include <sstream>

#include "document/codepage.h"
#include "platform/message_box.h"
#include "script/compiler.h"
#include "tools/pack/pack_assets.h"

namespace kvr::pack {
namespace {

// Checks lead and continuation bytes only. A lead byte 110xxxxx takes one continuation byte,
// 1110xxxx two and 11110xxx three; anything else, such as a stray 10xxxxxx or 0xF8 and up, gets
// the marker 9. Plain ASCII passes, so ASCII files are converted too.
bool isUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t extra = c < 0x80         ? 0
                       : (c >> 5) == 6  ? 1
                       : (c >> 4) == 14 ? 2
                       : (c >> 3) == 30 ? 3
                                        : 9;
        // Reached with the marker 9, or with too few bytes left for the sequence, e.g. a lone
        // "\xC3" at the end: 1 byte left, extra 1. extra is never 0 here because i < size, so this
        // returns false.
        if (extra == 9 || s.size() - i <= extra) return extra == 0;
        for (size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

// A compiler message on one line: the boxes break their text with "\n".
std::string flatten(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
            // Each run of line breaks becomes one space and none is added at the start, so
            // "a\r\nb" gives "a b".
            if (!out.empty() && out.back() != ' ') out.push_back(' ');
            continue;
        }
        out.push_back(c);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

}  // namespace

bool compileSource(std::string_view text, const std::string& sourceName, PackContext& ctx,
                   script::ScriptBlock& out) {
    // Line by line first, so that each message carries its line number.
    bool ok = true;
    int lineNumber = 0;
    script::forEachScriptLine(text, [&](std::string_view raw) {
        ++lineNumber;
        std::string_view trimmed = script::trimBlanks(raw);
        if (trimmed.empty()) return;
        platform::RecordingMessageSink sink;
        script::ScriptLine scratch;
        // Each line compiles into a throwaway ScriptLine with its own sink, so one line's messages
        // never mix with the next.
        if (script::compileLine(trimmed, scratch, sink)) return;
        ok = false;
        // The compiler can fail without any sink entry; the line then still gets one error, from
        // errorText when it has one.
        if (sink.entries().empty())
            ctx.fileError(sourceName, lineNumber,
                          scratch.errorText.empty() ? "this line does not compile"
                                                    : flatten(scratch.errorText));
        for (const auto& entry : sink.entries())
            ctx.fileError(sourceName, lineNumber, flatten(entry.request.text));
    });
    // Then the block itself, which also checks that If/End and For/Next balance.
    platform::RecordingMessageSink sink;
    bool blockOk = script::compileScript(text, out, sink);
    if (ok && !blockOk) {
        ok = false;
        if (sink.entries().empty()) ctx.fileError(sourceName, 0, "the script does not compile");
        for (const auto& entry : sink.entries())
            ctx.fileError(sourceName, 0, flatten(entry.request.text));
    }
    return ok;
}

void readScript(Fields& fields, const char* key, script::ScriptBlock& out) {
    const Json* v = fields.take(key);
    if (!v) return;
    PackContext& ctx = fields.context();
    std::string path = fields.pathOf(key);
    std::string source = path;  // messages of inline scripts name the JSON path
    std::string utf8;
    if (v->is_string()) {
        utf8 = v->get<std::string>();
    } else if (v->is_array()) {
        for (size_t i = 0; i < v->size(); ++i) {
            if (!(*v)[i].is_string()) {
                ctx.error(indexPath(path, i), "expected a line of script text");
                return;
            }
            utf8 += (*v)[i].get<std::string>();
            utf8 += "\r\n";
        }
    } else if (v->is_object()) {
        Fields file(*v, path, ctx);
        std::string name;
        if (!file.rawText("file", name)) {
            if (!file.has("file"))
                ctx.error(path, "a script object needs \"file\": the path of a script file");
            file.finish();
            return;
        }
        file.finish();
        std::vector<uint8_t> bytes;
        if (!loadAssetFile(name, joinPath(path, "file"), ctx, bytes)) return;
        std::string raw(bytes.begin(), bytes.end());
        // Drops a UTF-8 byte-order mark before the UTF-8 check, so it is neither converted nor
        // compiled as text.
        if (raw.size() >= 3 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0) raw.erase(0, 3);
        // A script file in UTF-8 is converted; any other is taken as already in the code page.
        std::string text = isUtf8(raw) ? ctx.storedText(raw) : raw;
        // Errors name the file as written in "file". The result is not needed here because
        // failures are already recorded in ctx.
        compileSource(text, name, ctx, out);
        return;
    } else {
        ctx.error(path, "a script is text, a list of lines or {\"file\": \"name.kvs\"}");
        return;
    }
    // Strings and joined lines come from the JSON as UTF-8, so they are always converted to the
    // stored code page.
    compileSource(ctx.storedText(utf8), ctx.sourceLabel(source), ctx, out);
}

}  // namespace kvr::pack
