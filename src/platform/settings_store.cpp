/*
 * Settings are ordered key/value pairs grouped into sections, kept either in memory or in one INI
 * file per section. formatIni and parseIni convert the entries to text and back, writing
 * backslash, line breaks, control characters and key-breaking characters as \\, \n, \r and \xHH.
 * IniSettingsStore loads a section on first read, reloads it before each change, and rewrites the
 * whole file atomically after each change. A file that cannot be read makes its section read-only.
 * A damaged file is renamed aside, or the section becomes read-only if renaming fails. getInt and
 * setInt are built on getString and setString.
 */
#include "platform/settings_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/atomic_file.h"

namespace kvr::platform {

namespace fs = std::filesystem;

// The whole text must be a decimal number within int32 range: "42" gives 42, while "42x", "" and
// "3000000000" give the fallback; strtol skips leading blanks, so " 7" gives 7.
int SettingsStore::getInt(const std::string& section, const std::string& key, int fallback) {
    auto text = getString(section, key);
    if (!text || text->empty()) return fallback;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text->c_str(), &end, 10);
    if (errno != 0 || end == text->c_str() || *end != '\0' || v < INT32_MIN || v > INT32_MAX)
        return fallback;
    return static_cast<int>(v);
}

bool SettingsStore::setInt(const std::string& section, const std::string& key, int value) {
    return setString(section, key, std::to_string(value));
}

// --- memory store

std::optional<std::string> MemorySettingsStore::getString(const std::string& section,
                                                          const std::string& key) {
    // Reading never creates a section; keys are found by linear search.
    auto it = sections_.find(section);
    if (it == sections_.end()) return std::nullopt;
    for (auto& [k, v] : it->second)
        if (k == key) return v;
    return std::nullopt;
}

bool MemorySettingsStore::setString(const std::string& section, const std::string& key,
                                    const std::string& value) {
    // Creates the section if needed, replaces the value of a matching key, or appends a new pair.
    auto& entries = sections_[section];
    for (auto& [k, v] : entries) {
        if (k == key) {
            v = value;
            return true;
        }
    }
    entries.emplace_back(key, value);
    return true;
}

bool MemorySettingsStore::remove(const std::string& section, const std::string& key) {
    // Creates an empty section as a side effect and returns true whether or not the key existed.
    auto& entries = sections_[section];
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->first == key) {
            entries.erase(it);
            return true;
        }
    }
    return true;
}

std::vector<std::string> MemorySettingsStore::keys(const std::string& section) {
    std::vector<std::string> out;
    // Keys come in insertion order; this also creates the section if it is absent.
    for (auto& [k, v] : sections_[section]) out.push_back(k);
    return out;
}

// --- INI text

namespace {

// Appends the escaped text. Keys also escape '=', a leading '[', ';' or '#', and a leading or
// trailing space, so parseIni cannot take them for the separator, a header, a comment or padding:
// the key " a=b" becomes "\x20a\x3Db". Values keep these characters as they are, because parsing
// splits at the first '='. Bytes of 0x80 and above pass through unchanged.
void escapeInto(std::string& out, const std::string& text, bool isKey) {
    static const char hex[] = "0123456789ABCDEF";
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        bool edgeBlank = (c == ' ') && (i == 0 || i + 1 == text.size());
        bool lead = isKey && i == 0 && (c == '[' || c == ';' || c == '#');
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F || (isKey && c == '=') || lead || (isKey && edgeBlank)) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
}

// Returns -1 for any character that is not a hex digit.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reverses escapeInto; it fails on a lone trailing backslash, on an unknown escape, or on \x
// without two hex digits after it.
bool unescape(const std::string& text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= text.size()) return false;
        switch (text[i]) {
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 'x': {
            if (i + 2 >= text.size()) return false;
            int hi = hexDigit(text[i + 1]), lo = hexDigit(text[i + 2]);
            if (hi < 0 || lo < 0) return false;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
            break;
        }
        default: return false;
        }
    }
    return true;
}

}  // namespace

// Writes a comment line, the header, and then one key=value line per entry in order; parseIni
// ignores the header, so its name is only informative.
std::string formatIni(const std::string& section,
                      const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string out = "; Korvander Player settings. Values are written by the player.\n[";
    std::string name;
    escapeInto(name, section, false);
    // A ']' inside the header would end it early; the section name is informative only.
    for (char& c : name)
        if (c == ']') c = '_';
    out += name;
    out += "]\n";
    for (auto& [k, v] : entries) {
        escapeInto(out, k, true);
        out += '=';
        escapeInto(out, v, false);
        out += '\n';
    }
    return out;
}

// Returns false if any line is bad and sets badLine to the first bad line, counting from 1; good
// entries are still collected. A key that appears twice keeps its first position and takes the
// later value. CRLF line ends are accepted.
bool parseIni(const std::string& text, std::vector<std::pair<std::string, std::string>>& entries,
              int& badLine) {
    entries.clear();
    badLine = 0;
    bool ok = true;
    int lineNo = 0;
    size_t pos = 0;
    // After a final newline pos goes past the end, so no extra empty line is counted.
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto fail = [&] {
            if (ok) badLine = lineNo;
            ok = false;
        };
        if (line.find('\0') != std::string::npos) {
            fail();
            continue;
        }
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        // Header contents are not checked beyond the closing ']'; every entry line belongs to the
        // file's one section.
        if (line[0] == '[') {
            if (line.back() != ']') fail();
            continue;
        }
        // The split is at the first '=', because keys always escape '=' and values may contain it.
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            fail();
            continue;
        }
        std::string key, value;
        if (!unescape(line.substr(0, eq), key) || !unescape(line.substr(eq + 1), value) ||
            key.empty()) {
            fail();
            continue;
        }
        bool replaced = false;
        for (auto& [k, v] : entries) {
            if (k == key) {
                v = value;
                replaced = true;
            }
        }
        if (!replaced) entries.emplace_back(std::move(key), std::move(value));
    }
    return ok;
}

// --- INI store

IniSettingsStore::IniSettingsStore(fs::path folder, MessageSink* messages)
    : folder_(std::move(folder)), messages_(messages) {}

fs::path IniSettingsStore::defaultFolder() {
    fs::path base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = fs::path(home && *home ? home : "/tmp") / ".config";
    }
    return base / "Tolmarin" / "Korvander Player";
}

// Keeps ASCII letters, digits, space, '-', '_' and any '.' not in first position, and writes every
// other byte as %HH, '%' included, so the name holds no '/' and cannot start with '.': "../x"
// becomes "%2E.%2Fx". An empty name becomes "%00".
fs::path IniSettingsStore::fileFor(const std::string& section) const {
    static const char hex[] = "0123456789ABCDEF";
    std::string name;
    for (size_t i = 0; i < section.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(section[i]);
        bool plain = std::isalnum(c) || c == ' ' || c == '-' || c == '_' || (c == '.' && i > 0);
        // std::isalnum can depend on the locale; the c < 0x80 test keeps only ASCII characters.
        if (plain && c < 0x80) {
            name += static_cast<char>(c);
        } else {
            name += '%';
            name += hex[c >> 4];
            name += hex[c & 15];
        }
    }
    if (name.empty()) name = "%00";
    return folder_ / (name + ".ini");
}

void IniSettingsStore::report(const std::string& text) {
    if (messages_) messages_->inform(text, {}, Icon::Warning);
}

// fresh forces a reread of a loaded section, which changes use so they start from the file as it
// stands. Read-only sections are never reread, and a missing file gives an empty loaded section.
IniSettingsStore::Section& IniSettingsStore::load(const std::string& name, bool fresh) {
    Section& section = sections_[name];
    if (section.loaded && !fresh) return section;
    if (section.readOnly) return section;
    fs::path file = fileFor(name);
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        section.loaded = true;
        return section;
    }
    std::string data;
    int readError = 0;
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        readError = errno;
    } else {
        char buf[8192];
        for (;;) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            // Reads interrupted by a signal are retried; any other error is recorded, and 0 marks
            // the end.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) readError = errno;
            if (n <= 0) break;
            data.append(buf, static_cast<size_t>(n));
        }
        ::close(fd);
    }
    // If the file cannot be read, the section becomes read-only: values live in memory only and
    // write() refuses.
    if (readError) {
        section.loaded = true;
        section.readOnly = true;
        report("The settings file \"" + file.string() + "\" cannot be read (" +
               std::strerror(readError) +
               ").\nSettings of this section are kept only until the "
               "player closes.");
        return section;
    }
    Entries entries;
    int badLine = 0;
    // A damaged file is renamed with a UTC timestamp suffix, adding -1 to -999 when that name is
    // taken, and the readable entries are written back to a fresh file. If renaming fails, the
    // section becomes read-only but still keeps the readable entries.
    if (!parseIni(data, entries, badLine)) {
        // Keep the damaged file under another name and carry on with what could be read.
        char stamp[32];
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        gmtime_r(&now, &tm);
        std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
        fs::path aside = file;
        aside += std::string(".corrupt-") + stamp;
        for (int n = 1; fs::exists(aside, ec) && n < 1000; ++n) {
            aside = file;
            aside += std::string(".corrupt-") + stamp + "-" + std::to_string(n);
        }
        fs::rename(file, aside, ec);
        if (ec) {
            section.readOnly = true;
            report("The settings file \"" + file.string() + "\" is damaged (line " +
                   std::to_string(badLine) + ") and could not be set aside: " + ec.message() +
                   ".\nIt is left untouched; settings of this section are kept only until the "
                   "player closes.");
        } else {
            report("The settings file \"" + file.string() + "\" is damaged (line " +
                   std::to_string(badLine) + "). It was kept as \"" + aside.filename().string() +
                   "\" and the values that could be read were carried over.");
            section.entries = std::move(entries);
            section.loaded = true;
            write(name, section);
            return section;
        }
    }
    section.entries = std::move(entries);
    section.loaded = true;
    return section;
}

// Refuses read-only sections; otherwise it makes the folder, sets it to 0700, and writes the whole
// section atomically with mode 0600. Success means writeFileAtomically returned an empty string; a
// folder error shows up only as a failed write.
bool IniSettingsStore::write(const std::string& name, Section& section) {
    if (section.readOnly) return false;
    std::error_code ec;
    fs::create_directories(folder_, ec);
    ::chmod(folder_.c_str(), 0700);
    const std::string text = formatIni(name, section.entries);
    AtomicWriteOptions options;
    options.mode = 0600;
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                              text.size());
    return writeFileAtomically(fileFor(name).string(), bytes, options).empty();
}

std::optional<std::string> IniSettingsStore::getString(const std::string& section,
                                                       const std::string& key) {
    // Reads use the cached section, so changes made to the file since it was loaded are not seen.
    Section& s = load(section, false);
    for (auto& [k, v] : s.entries)
        if (k == key) return v;
    return std::nullopt;
}

bool IniSettingsStore::setString(const std::string& section, const std::string& key,
                                 const std::string& value) {
    // Reloads, updates every matching key or appends a new one, and returns the write result; for
    // a read-only section memory changes but the result is false.
    Section& s = load(section, true);
    bool found = false;
    for (auto& [k, v] : s.entries) {
        if (k == key) {
            v = value;
            found = true;
        }
    }
    if (!found) s.entries.emplace_back(key, value);
    return write(section, s);
}

bool IniSettingsStore::remove(const std::string& section, const std::string& key) {
    // If the key is absent, returns true without writing.
    Section& s = load(section, true);
    for (auto it = s.entries.begin(); it != s.entries.end(); ++it) {
        if (it->first == key) {
            s.entries.erase(it);
            return write(section, s);
        }
    }
    return true;
}

std::vector<std::string> IniSettingsStore::keys(const std::string& section) {
    std::vector<std::string> out;
    // Keys come in file order.
    for (auto& [k, v] : load(section, false).entries) out.push_back(k);
    return out;
}

}  // namespace kvr::platform
