/*
 * Walks a project without playing it and lists the files, fonts and components it needs from this
 * machine. finish drives the walk in this order: each page's music, transition picture and
 * entry/leave scripts, then its objects (sounds, action targets, kind-specific components,
 * scripts). Font faces are counted along the way in faces_ and resolved only after all pages. CD
 * use and advice come last, since both depend on everything collected. File names are resolved
 * through the optional NeedsServices callbacks, and a missing callback leaves the text unchanged.
 * finish moves needs_ out, so each Collector is finished once; findProjectNeeds uses a temporary
 * one.
 */
#include "app/project_needs.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>

#include "base/ascii.h"
#include "document/kinds.h"
#include "media/browser_engine.h"
#include "script/command_table.h"

namespace kvr::app {

namespace {

using document::ObjectRecord;
using document::Page;

// ASCII-only tests, so the result does not depend on the C locale as std::isalpha's would.
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAlnum(char c) { return isAlpha(c) || (c >= '0' && c <= '9'); }

bool exists(const std::string& path) {
    struct stat st {};
    // An empty path is "not there" without calling stat; success means anything exists at the
    // path, folders included.
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

std::string extensionOf(const std::string& name) {
    const size_t dot = name.rfind('.');
    // The dot must come after the last separator: "dir.v2/file" has no extension, while
    // "Intro.WAV" gives "wav".
    if (dot == std::string::npos || name.find_first_of("/\\", dot) != std::string::npos) return {};
    return ascii::lower(name.substr(dot + 1));
}

// A literal script argument that names a file: it has an extension of one to four letters or
// digits, or starts with a path macro or a drive. Variables ("name$") and numbers do not.
bool looksLikeFile(const std::string& text) {
    // A trailing '$' marks a variable, and any double quote rules the text out.
    if (text.empty() || text.back() == '$' || text.find('"') != std::string::npos) return false;
    // Starts with a path macro such as "<CD>...".
    if (text[0] == '<' && text.find('>') != std::string::npos) return true;
    // A drive prefix such as "C:\" or "C:/".
    if (text.size() > 2 && text[1] == ':' && (text[2] == '\\' || text[2] == '/')) return true;
    const std::string ext = extensionOf(text);
    if (ext.empty() || ext.size() > 4) return false;
    for (char c : ext)
        if (!isAlnum(c)) return false;
    // "3.5" is a number, not a file.
    return std::any_of(text.begin(), text.end(), [](char c) { return isAlpha(c); });
}

// The extension decides first; the caller's role is used only when the extension is unknown.
std::string roleOf(const std::string& name, const std::string& fallback) {
    static const std::map<std::string, std::string> kRoles = {
        {"wav", "sound"},    {"mp3", "sound"},    {"ogg", "sound"},     {"mid", "sound"},
        {"rmi", "sound"},    {"mod", "sound"},    {"s3m", "sound"},     {"xm", "sound"},
        {"it", "sound"},     {"wma", "sound"},    {"bmp", "picture"},   {"jpg", "picture"},
        {"jpeg", "picture"}, {"gif", "picture"},  {"png", "picture"},   {"emf", "picture"},
        {"wmf", "picture"},  {"avi", "video"},    {"mpg", "video"},     {"mpeg", "video"},
        {"wmv", "video"},    {"mov", "video"},    {"mp4", "video"},     {"exe", "program"},
        {"com", "program"},  {"bat", "program"},  {"kvp", "project"},   {"dll", "plug-in"},
        {"txt", "document"}, {"htm", "document"}, {"html", "document"}, {"pdf", "document"},
        {"ttf", "font"},     {"swf", "flash"},    {"m3u", "list"},      {"pls", "list"},
        {"lst", "list"}};
    const auto it = kRoles.find(extensionOf(name));
    return it != kRoles.end() ? it->second : fallback;
}

bool isWindowsProgram(const std::string& name) {
    const std::string ext = extensionOf(name);
    return ext == "exe" || ext == "com" || ext == "bat";
}

bool isAddress(const std::string& name) {
    const std::string lower = ascii::lower(name);
    return lower.rfind("http:", 0) == 0 || lower.rfind("https:", 0) == 0 ||
           lower.rfind("mailto:", 0) == 0 || lower.rfind("www.", 0) == 0;
}

class Collector {
public:
    Collector(const document::Project& project, const NeedsServices& services)
        : project_(project), services_(services) {
        for (const auto& file : project.embeddedFiles)
            embedded_.insert(ascii::lower(file.entryName));
    }

    // Status starts as "missing". Only an extensionless name is matched, case-insensitively,
    // against the embedded entries. Anything else is expanded, then mapped to a host path, and
    // found only if that path exists. A host path of "" therefore stays missing.
    void file(const std::string& reference, const std::string& place, const std::string& role) {
        if (reference.empty() || isAddress(reference)) return;
        if (reference.find("<CD>") != std::string::npos) usesCd_ = true;
        FileNeed need{reference, place, roleOf(reference, role), {}, "missing"};
        // A name without an extension may be one of the project's embedded files.
        if (extensionOf(reference).empty() && embedded_.count(ascii::lower(reference))) {
            need.status = "embedded";
        } else {
            const std::string expanded = services_.expand ? services_.expand(reference) : reference;
            need.host = services_.hostPath ? services_.hostPath(expanded) : expanded;
            if (exists(need.host)) need.status = "found";
        }
        // The component is added before the file, so its place matches; whether a Windows program
        // counts as available follows hasWindowsRunner, and a plug-in is never available.
        if (need.role == "program" && isWindowsProgram(reference))
            component("windows-program", place, reference, services_.hasWindowsRunner);
        if (need.role == "plug-in") component("plug-in", place, reference, false);
        needs_.files.push_back(std::move(need));
    }

    void component(const std::string& name, const std::string& place, const std::string& detail,
                   bool available) {
        needs_.components.push_back({name, place, detail, available});
    }

    void font(const document::Font& font) {
        // Counts objects per face; faces_ is a std::map, so fonts later come out sorted by face
        // name.
        if (!font.faceName.empty()) ++faces_[font.faceName];
    }

    void script(const script::ScriptBlock& block, const std::string& place) {
        for (size_t i = 0; i < block.lines.size(); ++i) {
            const script::ScriptLine& line = block.lines[i];
            // Skipped control lines still advance i, so "line N" keeps the line's position in the
            // block.
            if (script::isControlOpcode(line.opcode)) continue;
            const std::string at = place + ", line " + std::to_string(i + 1);
            // An opcode missing from the table gives a null entry and an empty name, so none of
            // the tests below match and the line is not scanned.
            const script::CommandEntry* entry = command(line.opcode);
            const std::string name = entry ? entry->name : "";
            // A CD audio command marks CD use even when it names no file.
            if (entry && entry->group == script::CommandGroup::CdAudio) usesCd_ = true;
            if (name == "InstallFont" || name == "Run" || name == "RunKVP" ||
                (entry && (entry->group == script::CommandGroup::Audio ||
                           entry->group == script::CommandGroup::SongList ||
                           entry->group == script::CommandGroup::Video ||
                           entry->group == script::CommandGroup::Picture ||
                           entry->group == script::CommandGroup::ObjectPage ||
                           entry->group == script::CommandGroup::ExternalProgram))) {
                // Both the object and the argument field are tried; each one that looks like a
                // file is recorded with the fallback role "file".
                for (const std::string* argument : {&line.object, &line.argument})
                    if (looksLikeFile(*argument)) file(*argument, at + " (" + name + ")", "file");
            }
        }
    }

    void object(const ObjectRecord& object, const std::string& pageName) {
        const std::string place = "page " + pageName + ", object " + object.name;
        font(object.font);
        file(object.overSound, place + ", over sound", "sound");
        file(object.clickSound, place + ", click sound", "sound");
        // The role given per action is only a fallback: a run-action target "readme.txt" is still
        // recorded as a document.
        switch (object.action) {
        case 1: file(object.actionTarget, place + ", run action", "program"); break;
        case 2:
        case 3: file(object.actionTarget, place + ", open action", "document"); break;
        case 5: file(object.actionTarget, place + ", project action", "project"); break;
        case 13: file(object.actionTarget, place + ", sound action", "sound"); break;
        default: break;
        }
        switch (object.kind) {
        case document::KIND_FLASH:
            component("flash", place, "Flash movies are not played on this system", false);
            break;
        case document::KIND_BROWSER:
            if (media::browserEngineBuiltIn())
                component("web-browser", place, "web pages are shown with WPE WebKit", true);
            else
                component("web-browser", place, "web pages are not shown on this system", false);
            break;
        case document::KIND_PLUGIN:
            component("plug-in", place, "plug-in libraries of Windows do not load here", false);
            break;
        case document::KIND_APPLICATION_WINDOW:
            component("application-window", place,
                      "other programs' windows are not embedded on this system", false);
            break;
        default: break;
        }
        script(object.scriptA, place + ", press script");
        script(object.script, place + ", script");
        script(object.scriptC, place + ", script C");
    }

    ProjectNeeds finish() {
        const auto pageName = [](const Page& page) { return page.pageName; };
        for (const Page& page : project_.pages) {
            const std::string place = "page " + pageName(page);
            file(page.pageMusic, place + ", music", "sound");
            if (page.cdTrack > 0) usesCd_ = true;
            if (page.transition == 18)
                file(page.transitionPicture, place + ", transition", "plug-in");
            script(page.enterScript, place + ", entry script");
            script(page.leaveScript, place + ", leave script");
            // `this->` is needed because the loop variable `object` hides the member function of
            // the same name.
            for (const ObjectRecord& object : page.objects) this->object(object, pageName(page));
        }
        for (const auto& [face, count] : faces_) {
            // Family defaults to the face itself and status to "installed", which stays when no
            // fontFamily callback is set. A family that differs only in case is still "installed".
            // Otherwise it is "substitute" if isSubstitute confirms it and "fallback" if not, e.g.
            // Arial drawn as a confirmed metric-compatible family is a substitute.
            FontNeed need{face, face, "installed", count};
            if (services_.fontFamily) need.family = services_.fontFamily(face);
            if (ascii::lower(need.family) != ascii::lower(face))
                need.status = services_.isSubstitute && services_.isSubstitute(face, need.family)
                                  ? "substitute"
                                  : "fallback";
            needs_.fonts.push_back(std::move(need));
        }
        // Added once for the whole project after the walk, however many places use the CD.
        if (usesCd_) {
            component("cd-drive", "project", "the project reads from the CD-ROM drive",
                      services_.hasCdDrive);
            if (!services_.hasCdDrive)
                needs_.advice.push_back(
                    "The project uses the CD-ROM drive: copy the disc to a folder and give it "
                    "with --cd DIR (or the setting CDFolder).");
        }
        // One sentence of advice however many Windows programs lack a runner.
        if (std::any_of(needs_.components.begin(), needs_.components.end(), [](const auto& c) {
                return c.component == "windows-program" && !c.available;
            }))
            needs_.advice.push_back(
                "The project starts Windows programs: set the program that runs them (the key "
                "WindowsRunner of the settings section Player, for example wine).");
        if (std::any_of(needs_.fonts.begin(), needs_.fonts.end(),
                        [](const FontNeed& f) { return f.status == "fallback"; }))
            needs_.advice.push_back(
                "Some fonts are drawn with a fallback: install them (for example from the "
                "disc's fonts) into ~/.local/share/fonts.");
        // needs_ is left moved-from; the Collector must not be finished again.
        return std::move(needs_);
    }

private:
    // A linear search of the table for each script line; the first entry with the code wins.
    static const script::CommandEntry* command(int32_t code) {
        for (const script::CommandEntry& entry : script::commandTable())
            if (entry.code == code) return &entry;
        return nullptr;
    }

    const document::Project& project_;
    const NeedsServices& services_;
    std::set<std::string> embedded_;
    std::map<std::string, int> faces_;
    bool usesCd_ = false;
    ProjectNeeds needs_;
};

}  // namespace

// Only files still "missing" and unavailable components count; found and embedded files and every
// font, fallbacks included, add nothing.
int ProjectNeeds::missing() const {
    int count = 0;
    for (const FileNeed& f : files) count += f.status == "missing";
    for (const ComponentNeed& c : components) count += !c.available;
    return count;
}

nlohmann::ordered_json ProjectNeeds::toJson() const {
    nlohmann::ordered_json out;
    out["missing"] = missing();
    // Arrays are set explicitly so that empty lists serialise as [] rather than null, and
    // ordered_json keeps the keys in this order.
    out["files"] = nlohmann::ordered_json::array();
    for (const FileNeed& f : files)
        out["files"].push_back({{"reference", f.reference},
                                {"place", f.place},
                                {"role", f.role},
                                {"status", f.status},
                                {"host", f.host}});
    out["fonts"] = nlohmann::ordered_json::array();
    for (const FontNeed& f : fonts)
        out["fonts"].push_back(
            {{"face", f.face}, {"family", f.family}, {"status", f.status}, {"objects", f.objects}});
    out["components"] = nlohmann::ordered_json::array();
    for (const ComponentNeed& c : components)
        out["components"].push_back({{"component", c.component},
                                     {"place", c.place},
                                     {"detail", c.detail},
                                     {"available", c.available}});
    out["advice"] = advice;
    return out;
}

ProjectNeeds findProjectNeeds(const document::Project& project, const NeedsServices& services) {
    return Collector(project, services).finish();
}

}  // namespace kvr::app
