/*
 * Builds the HTML page that a browser view loads to play a Flash movie with Ruffle.
 * ruffleMovieOptions reads an object's fields into options, ruffleConfig turns them into a JSON
 * configuration, and rufflePage embeds that configuration and the movie address in an inline
 * script. The script creates a Ruffle player, loads the movie and posts arrays of texts through a
 * WebKit message handler named kvrplayer. Every text spliced into the script passes through
 * jsonText, so quotes, backslashes, control bytes and the characters < > & cannot end the string
 * or the script element.
 */
#include "media/ruffle_page.h"

#include <cstdio>

namespace kvr::media {

namespace {

// A JSON string literal that is also safe inside an HTML script element.
std::string jsonText(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        // The unsigned copy is needed because bytes of 0x80 and above are negative as char; those
        // bytes are copied unchanged, so UTF-8 text passes through as is.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || c == '<' || c == '>' || c == '&') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string colourText(int rgb) {
    char text[8];
    // Only the low 24 bits are shown, for example 0x1A2B3C gives "#1A2B3C".
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(rgb) & 0xFFFFFFu);
    return text;
}

}  // namespace

RuffleMovieOptions ruffleMovieOptions(const document::ObjectRecord& object) {
    RuffleMovieOptions o;
    o.play = object.transparent1 != 0;
    o.loop = object.transparent2 != 0;
    o.fullMenu = object.transparent3 != 0;
    o.hideMenu = object.styleE != 0;
    // Any param3 other than 0 and 2, including negative values, means HIGH.
    o.quality = object.param3 == 0 ? "LOW" : object.param3 == 2 ? "MEDIUM" : "HIGH";
    if (object.styleA != 0) {
        // Stored as 0x00BBGGRR; the movie takes 0xRRGGBB.
        const uint32_t c = object.colour1;
        // For example a stored 0x00336699 (red 0x99, green 0x66, blue 0x33) becomes 0x996633. When
        // styleA is 0 the background stays -1.
        o.background = static_cast<int>(((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu));
    }
    o.startFrame = object.styleD != 0;
    o.frame = object.styleB;
    return o;
}

std::string ruffleConfig(const RuffleMovieOptions& o) {
    // Ruffle takes lowercase quality names; anything other than LOW or MEDIUM becomes "high".
    std::string quality = o.quality == "LOW" ? "low" : o.quality == "MEDIUM" ? "medium" : "high";
    std::string c = "{";
    c += "\"publicPath\":" + jsonText(kRuffleFilesPath);
    c += ",\"polyfills\":false";
    c += ",\"autoplay\":\"on\"";
    c += ",\"unmuteOverlay\":\"hidden\"";
    c += ",\"splashScreen\":false";
    c += ",\"letterbox\":\"off\"";
    c += ",\"allowNetworking\":\"all\"";
    c += ",\"allowScriptAccess\":true";
    c += ",\"openUrlMode\":\"deny\"";
    c += ",\"upgradeToHttps\":false";
    c += ",\"warnOnUnsupportedContent\":false";
    c += ",\"showSwfDownload\":false";
    c += ",\"allowFullscreen\":false";
    c += ",\"logLevel\":\"error\"";
    c += ",\"preferredRenderer\":\"canvas\"";
    // hideMenu decides whether a context menu appears at all; fullMenu only chooses between
    // Ruffle's full and reduced menus.
    c += ",\"contextMenu\":" + std::string(o.hideMenu ? "\"off\"" : "\"on\"");
    c += ",\"menu\":" + std::string(o.fullMenu ? "true" : "false");
    c += ",\"quality\":" + jsonText(quality);
    c += ",\"scale\":\"showAll\"";
    c += ",\"wmode\":\"opaque\"";
    c += ",\"backgroundColor\":" +
         (o.background < 0 ? std::string("null") : jsonText(colourText(o.background)));
    c += "}";
    return c;
}

std::string rufflePage(const RuffleMovieOptions& options, const std::string& movieAddress) {
    // Nothing but the view's own local addresses is ever fetched; WebAssembly needs to compile.
    const std::string policy =
        "default-src 'none'; script-src kvr-local: 'unsafe-inline' 'unsafe-eval' "
        "'wasm-unsafe-eval'; connect-src kvr-local:; img-src kvr-local: data: blob:; "
        "media-src kvr-local: data: blob:; style-src 'unsafe-inline'; font-src kvr-local: data:; "
        "worker-src kvr-local: blob:";
    // kvrPost swallows exceptions, so the script still runs where the kvrplayer message handler is
    // absent. addFSCommandHandler is used when the player has it, and the onFSCommand property
    // otherwise. When play is false the player is paused as soon as its metadata arrive. "ready"
    // is posted only after two animation frames, so the first frames have been drawn. A rejected
    // load and any throw while creating the player both post "error". The url comes first in
    // Object.assign, so the configuration's keys are added alongside it.
    std::string page =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
        policy +
        "\">\n"
        "<style>html,body{margin:0;padding:0;width:100%;height:100%;overflow:hidden;"
        "background:#000}#movie{width:100%;height:100%}</style>\n"
        "</head><body><div id=\"movie\"></div>\n"
        "<script src=\"" +
        std::string(kRuffleFilesPath) +
        "ruffle.js\"></script>\n"
        "<script>\n"
        "\"use strict\";\n"
        "const kvrConfig = " +
        ruffleConfig(options) +
        ";\n"
        "const kvrPost = (fields) => {\n"
        "  try { window.webkit.messageHandlers.kvrplayer.postMessage(fields.map(String)); }"
        " catch (e) {}\n"
        "};\n"
        "let kvrPlayer = null;\n"
        "try {\n"
        "  kvrPlayer = window.RufflePlayer.newest().createPlayer();\n"
        "  kvrPlayer.style.width = \"100%\";\n"
        "  kvrPlayer.style.height = \"100%\";\n"
        "  document.getElementById(\"movie\").appendChild(kvrPlayer);\n"
        "  const kvrCommand = (command, args) => {\n"
        "    kvrPost([\"fscommand\", command, args]);\n"
        "    return true;\n"
        "  };\n"
        "  if (typeof kvrPlayer.addFSCommandHandler === \"function\")\n"
        "    kvrPlayer.addFSCommandHandler(kvrCommand);\n"
        "  else\n"
        "    kvrPlayer.onFSCommand = kvrCommand;\n"
        "  kvrPlayer.addEventListener(\"loadedmetadata\", () => {\n"
        "    if (!" +
        std::string(options.play ? "true" : "false") +
        ") kvrPlayer.pause();\n"
        "    requestAnimationFrame(() => requestAnimationFrame(() => kvrPost([\"ready\"])));\n"
        "  });\n"
        "  kvrPlayer.load(Object.assign({url: " +
        jsonText(movieAddress) +
        "}, kvrConfig)).catch((e) => kvrPost([\"error\", e]));\n"
        "} catch (e) {\n"
        "  kvrPost([\"error\", e]);\n"
        "}\n"
        "</script></body></html>\n";
    return page;
}

}  // namespace kvr::media
