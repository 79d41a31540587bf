// One opened project and everything that plays it: the document, the script engine, the page
// presentation with its fonts, frame and path services, the evaluator's surroundings and the
// command handlers. A session is built whole, in order, and torn down whole; opening another
// project builds a new session (the variable store moves on to it).
//
// The main window keeps window concerns only (frame, backdrop, closing, dragging, the hand-over)
// and forwards timers, repaints and input to the session.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "document/project.h"
#include "media/flash_objects.h"
#include "platform/backend.h"
#include "platform/event_log.h"
#include "platform/settings_store.h"
#include "script/engine.h"
#include "shell/drive_options.h"
#include "shell/project_source.h"

namespace kvr::presentation {
class Presenter;
}
namespace kvr::audio {
class PlaybackService;
class SongList;
}  // namespace kvr::audio

namespace kvr::media {
class SpeechService;
class PrintSpooler;
}  // namespace kvr::media

namespace kvr::shell {

struct SessionServices {
    platform::Platform& platform;
    platform::EventLog& log;
    std::string codepage = "CP1252";
    // Closes the player (the Exit command, the exit timer, "No" to a script error's question).
    std::function<void()> exitPlayer;
    // Opens another project document in this window once no script runs, then shows `page`
    // when it is not empty (a click action).
    std::function<void(const std::string& path, const std::string& page)> openProject;
    std::function<void()> minimise;
    // This player's own executable (a new player window is started with it).
    std::string playerProgram;
    // Script lines this session may run in all before every run is stopped (0: no limit; see
    // ScriptRunner::setLineBudget).
    uint64_t scriptLineBudget = 0;
    // The playback service; null when the project has no sound output.
    audio::PlaybackService* audio = nullptr;
    // Saved variables and the runner of Windows programs; null: none.
    platform::SettingsStore* settings = nullptr;
    // The application's current file, which outlives the session; null: the session keeps one.
    std::string* currentFile = nullptr;
    // Drops a window placement still pending from start-up (the window is placed by a script).
    std::function<void()> cancelStartPlacement;
    // The CD-ROM drive's folder and further drive letters of the project's file names.
    DriveOptions drives;
    // The song list, kept by the main window across projects; null: the session keeps one.
    audio::SongList* songList = nullptr;
    // Flash movies: "none" or "auto" (empty: the setting), and the state shared by the run's
    // projects (null: the session keeps its own).
    std::string flash = std::string();
    media::FlashRunState* flashState = nullptr;
    // Web pages of Browser objects: "none" never starts a web engine. With `browserSettles`
    // (a run on a virtual clock) every load, command and input waits for the pages to settle.
    std::string browser = "auto";
    bool browserSettles = false;
    // Speech and the print jobs' destinations, kept by the main window; null: none.
    media::SpeechService* speech = nullptr;
    media::PrintSpooler* printer = nullptr;
};

class ProjectSession {
public:
    // `carried` is the variable store of the project this one replaces (empty at start).
    ProjectSession(LoadedProject project, SessionServices services,
                   script::VariableStore carried = {});
    ~ProjectSession();
    ProjectSession(const ProjectSession&) = delete;
    ProjectSession& operator=(const ProjectSession&) = delete;

    document::Project& project();
    const LoadedProject& loaded() const;
    script::Engine& engine();
    script::VariableStore& variables() { return engine().variables(); }
    presentation::Presenter& presenter();

    // Enters the page at `startIndex` (0-based) with its masters and marks it all for drawing;
    // the entry script runs separately (runEntryScript), once the command-line variables are
    // set, and the first picture is drawn after it (present).
    void enterStartPage(int startIndex);
    // Runs the current page's entry script now, or after `delayMs` when it must wait for the
    // window (video, MoveTo, Refresh).
    void runEntryScript(uint32_t delayMs);
    // Runs the current page's leave script (another project is about to replace this one).
    void leavePage();
    // Ends every script run at its next line; none starts again until a page is entered.
    void stopScripts();
    // Lets scripts run again on the page shown (another project could not be opened).
    void resumeScripts();
    // Whether a script run is open on the stack (the session must not be replaced meanwhile).
    bool scriptRunning();
    // Stops the scripts and the page timers and takes the page down (the player closes).
    void shutDown();

    // The index of the page shown (0-based).
    int currentPage();
    // The page of the page list called `name` (without regard to case), or -1.
    int findPage(const std::string& name);
    // A reserved "CBK_" object: the master layer's, else the master page's, else the current
    // page's; null when none of them has one.
    document::ObjectRecord* findReservedObject(const std::string& name);
    // Runs an object's main script (reserved objects).
    void runObjectScript(const document::ObjectRecord& object);

    // A "page:" or "script:" link a web page handed over (lower case).
    void followLink(const std::string& link);
    // Script text a Flash movie handed over: compiled and run once.
    void runHandedScript(const std::string& text);

    // A sound on slot `slot` played to its end (the playback service's end message).
    void streamEnded(int slot);

    // Handles one of the presentation's window timers; false for any other identifier.
    bool onTimer(int id);
    // Draws what is invalid (everything with `all`) and shows the frame when anything changed.
    void present(bool all = false);
    // Pointer position and buttons, for the environment functions.
    void notePointer(const platform::InputEvent& event);

    // A modal dialog drawn by the player (the song-list editor) takes every input while it is
    // open; true when it took this one.
    bool modalInput(const platform::InputEvent& event);

    // ---- The pointer and the keyboard (client coordinates) ----
    void pointerMove(int x, int y);
    // True when an object took the press (otherwise the window may be dragged by its page).
    bool pointerDown(int x, int y, bool doubleClick, unsigned modifiers = 0);
    void pointerUp(int x, int y);
    void rightDown(int x, int y);
    void rightUp(int x, int y);
    void wheel(int x, int y, int notches);
    // Files dropped on the window: a List box there that accepts them takes them.
    void drop(int x, int y, const std::vector<std::string>& files);
    // A key press goes to the focused Edit box, then to the Script objects' shortcuts.
    void keyDown(const std::string& key, unsigned modifiers);
    void typed(const std::string& utf8);

    // The variable store in its order: [{"name","number","text"}, ...].
    nlohmann::ordered_json variablesJson();

private:
    bool flashPointer(presentation::FlashPointer kind, int x, int y, bool right);
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace kvr::shell
