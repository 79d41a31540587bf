/*
 * Reads and writes the play-list files the player knows: plain text, M3L, M3U and PLS. Every
 * parser first cuts the bytes at "\r\n" with splitLines. parseListFile gives only the file paths,
 * with the list's folder (from listFolder) put before relative ones, while parseListBoxFile also
 * keeps a title and a display time made by listBoxTime. Both read an M3U that has no "#EXTINF:" as
 * M3L, and writeListFile joins entries back with "\r\n".
 */
#include "audio/list_file.h"

#include <algorithm>
#include <cstdio>

#include "base/ascii.h"

namespace kvr::audio {

namespace {

// The text cut at every "\r\n" after one more "\r\n" is added: "a\r\nb" gives a, b; "a\r\n" gives
// a and an empty line; a bare "\n" stays inside its line.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    if (text.empty()) return lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        if (end == std::string_view::npos) {
            // The last piece has no "\r\n" after it and is taken whole, possibly with a bare "\n"
            // inside.
            lines.push_back(text.substr(start));  // ended by the added line end
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    // The text ended with "\r\n": the added one ends one more, empty, line.
    lines.emplace_back();
    return lines;
}

std::string withFolder(std::string_view entry, std::string_view folder) {
    // An entry with a colon anywhere is kept as it is; any other entry gets the folder put
    // straight in front, so the folder must already end with its separator: "a.mp3" in folder
    // "lists\" gives "lists\a.mp3".
    if (entry.find(':') != std::string_view::npos) return std::string(entry);
    std::string out(folder);
    out.append(entry);
    return out;
}

}  // namespace

// A named format wins, matched without regard to case; otherwise the first three characters after
// the last dot decide, so "x.m3u8" is read as M3U, and no dot or any other extension gives TXT.
ListFormat listFormatFor(std::string_view formatName, std::string_view fileName) {
    if (ascii::equalsNoCase(formatName, "M3L")) return ListFormat::M3L;
    if (ascii::equalsNoCase(formatName, "M3U")) return ListFormat::M3U;
    if (ascii::equalsNoCase(formatName, "PLS")) return ListFormat::PLS;
    if (ascii::equalsNoCase(formatName, "TXT")) return ListFormat::TXT;
    const size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos) return ListFormat::TXT;
    const std::string_view ext = fileName.substr(dot + 1, 3);
    if (ascii::equalsNoCase(ext, "PLS")) return ListFormat::PLS;
    if (ascii::equalsNoCase(ext, "M3U")) return ListFormat::M3U;
    if (ascii::equalsNoCase(ext, "M3L")) return ListFormat::M3L;
    return ListFormat::TXT;
}

// Keeps everything up to and including the last "\" or "/": "lists\a.m3u" gives "lists\", and a
// bare name gives an empty folder.
std::string listFolder(std::string_view listFileName) {
    const size_t slash = listFileName.find_last_of("\\/");
    return slash == std::string_view::npos ? std::string()
                                           : std::string(listFileName.substr(0, slash + 1));
}

std::vector<std::string> parseListFile(std::string_view bytes, ListFormat format,
                                       std::string_view folder) {
    const std::vector<std::string_view> lines = splitLines(bytes);
    if (format == ListFormat::M3U && bytes.find("#EXTINF:") == std::string_view::npos)
        format = ListFormat::M3L;
    std::vector<std::string> entries;
    switch (format) {
    case ListFormat::TXT:
        // Plain text keeps empty lines and adds no folder, unlike M3L.
        for (std::string_view line : lines) entries.emplace_back(line);
        break;
    case ListFormat::M3L:
        for (std::string_view line : lines)
            if (!line.empty()) entries.push_back(withFolder(line, folder));
        break;
    case ListFormat::M3U:
        // An information line with no line after it, or an empty one, names no file.
        for (size_t i = 0; i + 1 < lines.size(); ++i) {
            if (lines[i].find("#EXTINF:") == std::string_view::npos) continue;
            if (!lines[i + 1].empty()) entries.push_back(withFolder(lines[i + 1], folder));
            ++i;
        }
        break;
    case ListFormat::PLS:
        for (std::string_view line : lines) {
            // "File" may stand anywhere in the line and the '=' is looked for after it:
            // "File1=a.mp3" gives "a.mp3".
            const size_t key = line.find("File");
            if (key == std::string_view::npos) continue;
            const size_t equals = line.find('=', key + 4);
            if (equals == std::string_view::npos) continue;
            entries.push_back(withFolder(line.substr(equals + 1), folder));
        }
        break;
    }
    return entries;
}

// Hours appear only from 3600 on: 3725 gives "1:02:05" and 75 gives "01:15". With unknownBelowOne,
// anything below 1, such as the -1 of an M3U entry of unknown length, gives "unkn."; otherwise a
// negative count shows as "00:00".
std::string listBoxTime(int64_t seconds, bool unknownBelowOne) {
    if (unknownBelowOne && seconds < 1) return "unkn.";
    if (seconds < 0) seconds = 0;
    char text[48];
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02d:%02d", static_cast<long long>(seconds / 3600),
                      static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(seconds / 60),
                      static_cast<int>(seconds % 60));
    return text;
}

// Unlike listFormatFor, a name without a dot gives false and leaves `format` as it was.
bool listBoxFormatFor(std::string_view fileName, ListFormat& format) {
    const size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view ext = fileName.substr(dot + 1, 3);
    format = ascii::equalsNoCase(ext, "PLS")   ? ListFormat::PLS
             : ascii::equalsNoCase(ext, "M3U") ? ListFormat::M3U
             : ascii::equalsNoCase(ext, "M3L") ? ListFormat::M3L
                                               : ListFormat::TXT;
    return true;
}

namespace {

// The leading decimal integer of a text as the C library reads it (blanks, a sign, digits),
// limited to what fits comfortably; 0 without digits.
int64_t leadingInteger(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t{1} << 40);
    return negative ? -value : value;
}

}  // namespace

std::vector<ListBoxFileEntry> parseListBoxFile(std::string_view bytes, ListFormat format,
                                               std::string_view folder) {
    const std::vector<std::string_view> lines = splitLines(bytes);
    if (format == ListFormat::M3U && bytes.find("#EXTINF:") == std::string_view::npos)
        format = ListFormat::M3L;
    std::vector<ListBoxFileEntry> entries;
    switch (format) {
    case ListFormat::TXT:
        for (std::string_view line : lines)
            if (!line.empty()) entries.push_back({false, std::string(line), {}, {}});
        break;
    case ListFormat::M3L:
        for (std::string_view line : lines)
            if (!line.empty()) entries.push_back({true, {}, std::string(line), {}});
        break;
    case ListFormat::M3U:
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string_view line = lines[i];
            const size_t info = line.find("#EXTINF:");
            if (info == std::string_view::npos) continue;
            // The comma ends the seconds and starts the title: "#EXTINF:215,Song" gives the time
            // "03:35" and the title "Song".
            const size_t comma = line.find(',', info + 8);
            if (comma == std::string_view::npos) continue;
            ListBoxFileEntry entry;
            entry.time = listBoxTime(leadingInteger(line.substr(info + 8, comma - info - 8)), true);
            entry.title = std::string(line.substr(comma + 1));
            if (i + 1 < lines.size()) {
                std::string_view path = lines[i + 1];
                // A relative path loses one leading backslash and gets the folder in front; an
                // empty next line leaves the path empty, and an information line at the very end
                // keeps no path at all.
                if (!path.empty() && path.find(':') == std::string_view::npos) {
                    if (!path.empty() && path.front() == '\\') path.remove_prefix(1);
                    entry.path = std::string(folder);
                }
                entry.path.append(path);
            }
            entries.push_back(std::move(entry));
            ++i;
        }
        break;
    case ListFormat::PLS: {
        // One entry is filled across lines and stored at each Length line, so File and Title have
        // to come before their Length; a group with no Length line is dropped, and PLS paths get
        // no folder here.
        ListBoxFileEntry entry;
        for (std::string_view line : lines) {
            const size_t key = line.find("File");
            if (key != std::string_view::npos) {
                const size_t equals = line.find('=', key + 4);
                if (equals != std::string_view::npos) entry.path = line.substr(equals + 1);
            }
            const size_t equals = line.find('=');
            if (equals == std::string_view::npos) continue;
            if (line.starts_with("Title")) {
                entry.title = line.substr(equals + 1);
            } else if (line.starts_with("Length")) {
                entry.time = listBoxTime(leadingInteger(line.substr(equals + 1)), true);
                entries.push_back(std::move(entry));
                entry = {};
            }
        }
        break;
    }
    }
    return entries;
}

std::string writeListFile(const std::vector<std::string>& entries, bool lineEndAfterLast) {
    std::string out;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) out += "\r\n";
        out += entries[i];
    }
    // A list without entries gives an empty text whatever `lineEndAfterLast` says.
    if (lineEndAfterLast && !entries.empty()) out += "\r\n";
    return out;
}

}  // namespace kvr::audio
