// Plug-in objects: each Plug-in object of a project gets a holder that runs its library in a
// child process (plugin_process.h). The holders are set up once the project is opened, in page
// order and object order, and live as long as the project.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "document/project.h"
#include "presentation/plugin_exchange.h"

namespace kvr::platform {
class EventLog;
}

namespace kvr::media {

class PluginProcess;

struct PluginServices {
    // Path macros of the object's library name; empty: names are used as written.
    std::function<std::string(const std::string&)> expandPath;
    // The host file of an expanded name with a folder (drive table, case-insensitive match);
    // empty: backslashes become slashes.
    std::function<std::string(const std::string&)> hostFileName;
    std::string folder;                 // where libraries are looked for: the project's folder
    platform::EventLog* log = nullptr;  // diagnostics; null: none
    int timeoutMs = 5000;               // how long any call into a plug-in may take
};

// One loaded plug-in library with its child process.
class PluginHolder : public presentation::PluginInstance {
public:
    PluginHolder(std::unique_ptr<PluginProcess> process, std::string path, std::string subject,
                 platform::EventLog* log);
    ~PluginHolder() override;

    void setString(const std::string& value) override;
    void setInteger(int value) override;
    std::string getString() override;
    int getInteger() override;
    void run(const std::string& text) override;
    void draw(gfx::Canvas& canvas, const gfx::Rect& area) override;
    void pointer(presentation::PluginEvent event, int x, int y) override;
    int pointerLevel() const override { return level_; }

    // After loading: what the library said of itself.
    int type = 0;
    bool hasObject = false;
    std::string info, notice, shortInfo;
    void setLevel(int level) { level_ = level; }

    // Set-up in the documented order for `object`; `findRect` looks up another object's
    // rectangle by name.
    void setUp(const document::ObjectRecord& object, const std::string& folder,
               const std::function<const document::ObjectRecord*(const std::string&)>& find);
    bool running() const;
    const std::string& path() const { return path_; }

private:
    bool call(int op, std::initializer_list<int32_t> args, const std::string& text = {},
              std::string* replyText = nullptr, int32_t* value = nullptr, uint64_t shared = 0);

    std::unique_ptr<PluginProcess> process_;
    std::string path_;
    std::string subject_;
    platform::EventLog* log_;
    int level_ = 0;
};

class PluginObjects : public presentation::PluginHost {
public:
    explicit PluginObjects(PluginServices services);
    ~PluginObjects() override;

    // Loads and sets up the library of every Plug-in object of every page.
    void setUp(document::Project& project);

    presentation::PluginInstance* instance(document::ObjectRecord& object) override;
    presentation::PluginStatus status(document::ObjectRecord& object) override;

private:
    // Loads the object's library; null when it does not load (reported as a diagnostic).
    std::unique_ptr<PluginHolder> load(const document::ObjectRecord& object);

    PluginServices services_;
    std::unordered_map<const document::ObjectRecord*, std::unique_ptr<PluginHolder>> holders_;
};

// Where the library named `expanded` (path macros done) is looked for, in order: the name itself
// when it holds a folder, else `folder` and the name; `folder` and the file name; `folder`/Plugins
// and the file name. A ".dll" name is tried as ".so" first. `hostFileName` turns a name with a
// Windows folder into a host path. Each candidate is matched without regard to case.
std::vector<std::string> pluginCandidates(
    const std::string& expanded, const std::string& folder,
    const std::function<std::string(const std::string&)>& hostFileName);

// The path with each component matched without regard to case where the exact name does not
// exist; the path unchanged when nothing matches.
std::string matchCaseInsensitive(const std::string& path);

}  // namespace kvr::media
