// The presentation side of the player's main window: it owns the page state, switches pages
// with their scripts and timers, keeps the window's invalid area and repaints it.
//
// The project session creates one Presenter per opened project; the main window forwards the
// window timers (page timer, script timers, deferred page start, clock) to it and asks it to
// paint. Everything runs on the window thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "document/project.h"
#include "gfx/geometry.h"
#include "platform/wall_clock.h"
#include "presentation/stage.h"
#include "script/screen_rect.h"

namespace kvr::gfx {
class FontLibrary;
class Surface;
class Canvas;
}  // namespace kvr::gfx

namespace kvr::media {
class SpeechService;
class PrintSpooler;
}  // namespace kvr::media

namespace kvr::platform {
class Clipboard;
class Dialogs;
class EventLoop;
class EventLog;
class MessageSink;
class SettingsStore;
class ProgramWindows;
}  // namespace kvr::platform

namespace kvr::audio {
class PlaybackService;
class MediaActions;
class SongList;
class SoundEngine;
}  // namespace kvr::audio

namespace kvr::script {
class ScriptRunner;
class Evaluator;
}  // namespace kvr::script

namespace kvr::presentation::effects {
class RandomSource;
}  // namespace kvr::presentation::effects

namespace kvr::presentation {

class ApplicationHost;
class MediaPlayback;
class VideoObjects;
class PanoramaViewer;
class ApplicationWindows;
class PageTransition;
class PictureWindow;
class PictureScrollBars;
class PluginHost;
class ListBoxes;
class FlashHost;
class VisualizationDisplay;
class BrowserEngine;
class BrowserObjects;
class SongListDialog;

// The window timer identifiers of pages and scripts. The main window's own timers use other
// identifiers.
enum TimerId : int {
    TIMER_PAGE = 0,
    TIMER_FADE_PAGE = 1,
    TIMER_FADE_MASTER_PAGE = 5,
    TIMER_FADE_MASTER_LAYER = 6,
    TIMER_SCRIPT = 4,
    TIMER_SCRIPT_A = 101,
    TIMER_SCRIPT_B = 102,
    TIMER_SCRIPT_C = 103,
    TIMER_EFFECTS = 100,
    TIMER_DEFERRED_START = 105,
    TIMER_CLOCK = 600,
};

// Sound on page entry; the audio service implements it. Without one the player has no sound
// engine: no page music, no CD track, no "CBK_Volume".
class PageMedia {
public:
    virtual ~PageMedia() = default;
    virtual void playCdTrack(int track) = 0;
    // `file` has its path macros expanded.
    virtual void playPageMusic(const std::string& file, bool loop) = 0;
    virtual int musicVolume() = 0;  // 0..100
};

// What the presentation needs from the player around it.
struct PresenterServices {
    script::ScriptRunner* runner = nullptr;     // required
    script::Evaluator* evaluator = nullptr;     // required
    platform::MessageSink* messages = nullptr;  // required
    platform::EventLoop* loop = nullptr;        // window timers; null: timers are not started
    platform::EventLog* log = nullptr;          // "page" events; null: not logged
    PageMedia* media = nullptr;
    gfx::FontLibrary* fonts = nullptr;  // null: texts are not drawn
    // Path macros of stored and scripted file names; empty: names are used as written.
    std::function<std::string(const std::string&)> expandPath;
    // A host file name for an expanded scripted name (drive table, case-insensitive match).
    std::function<std::string(const std::string&)> hostFileName;
    // Reads a picture file into 24-bit RGB (external Bitmap pictures); empty: none is read.
    std::function<std::optional<document::Picture>(const std::string& path)> loadPicture;
    // The folder "Images" beside the player program (external Bitmap pictures).
    std::string imagesFolder;
    // The application's current file (what "<File>" names in a Page command).
    std::function<std::string()> currentFile;
    // Makes a file chosen in a file dialog the application's current file.
    std::function<void(const std::string&)> setCurrentFile;
    // The folder the project comes from (transition libraries are looked for there).
    std::string playerFolder;
    // Closes the player as the Exit command does (the exit timer).
    std::function<void()> exitPlayer;
    // The date and time that clock objects show; null: the system clock.
    const platform::WallClock* clock = nullptr;
    // The window and application commands; null: they do nothing.
    ApplicationHost* application = nullptr;
    platform::Dialogs* dialogs = nullptr;         // null: every dialog counts as cancelled
    platform::Clipboard* clipboard = nullptr;     // null: nothing is exchanged
    platform::SettingsStore* settings = nullptr;  // saved variables; null: none are kept
    // Sound: the playback service (null without sound output), the media action executor, and
    // the song list, which outlives the opened project (null: the presenter keeps its own).
    audio::PlaybackService* audio = nullptr;
    audio::MediaActions* mediaActions = nullptr;
    audio::SongList* songList = nullptr;
    // The song-list editor: shows the entries and returns them edited, or nothing when the
    // user cancels; empty: every edit counts as cancelled.
    std::function<std::optional<std::vector<std::string>>(const std::vector<std::string>&)>
        editSongList;
    // Without `editSongList`: the player draws the editor itself (song_list_dialog.h) and runs
    // the event loop while it is open. Off: every edit counts as cancelled.
    bool drawSongListEditor = false;
    // The mixer that plays the sound of videos; null (or not running): videos play silent.
    audio::SoundEngine* sound = nullptr;
    PluginHost* plugins = nullptr;  // hosted plug-in objects; null: none is loaded
    // Other programs' windows inside Application window objects; null: every host stays empty.
    platform::ProgramWindows* programWindows = nullptr;
    FlashHost* flash = nullptr;  // Flash objects' players; null: none is created
    // The web engine of Browser objects; null: they say no web browser is available, for the
    // reason in `browserUnavailable`. With `browserSettles` (a run on a virtual clock) every
    // load, command and input waits for the views to settle.
    BrowserEngine* browser = nullptr;
    std::string browserUnavailable;
    bool browserSettles = false;
    // Speech and printing, kept by the main window for the whole run; null: their commands do
    // nothing. The 8-bit texts they take are in `codepage`.
    media::SpeechService* speech = nullptr;
    media::PrintSpooler* printer = nullptr;
    std::string codepage = "CP1252";
};

enum class NavigationMode : int { First = 0, Last = 1, Previous = 2, Next = 3 };

class Presenter {
public:
    Presenter(document::Project& project, PresenterServices services);
    ~Presenter();

    Stage& stage() { return stage_; }
    document::Project& project() { return stage_.project(); }
    PresenterServices& services() { return services_; }
    // The services' clock, or the system clock when none was given.
    const platform::WallClock& clock() const {
        return services_.clock ? *services_.clock : systemClock_;
    }

    // ---- Navigation and the page lifecycle (navigation.cpp) ----
    // Enters the first page at start-up (masters included) and defers its entry script by 10 ms.
    void start();
    // Enters the page at `startIndex` (0-based; the first page when out of range) with its
    // masters and starts the clock, without running its entry script (see runEnterScript).
    // False for a project without pages, which shows nothing.
    bool enterStartPage(int startIndex);
    // Runs the current page's leave script and logs the leave (another project is opened).
    void leaveCurrentPage();
    // Stops every timer of the pages and takes down the current page (the player closes or
    // another project replaces this one).
    void shutDown();
    // Mode form; true when the current page changed. Runs the leave script on a change.
    bool goToPage(NavigationMode mode);
    // By name ("LASTPAGE": the previous page); true when a page was found.
    bool goToPageNamed(const std::string& name, bool ignoreCase);
    // The complete switch: flags, timers, leave, enter, repaint, entry script.
    // `mode` −1 switches by name. (x, y): pointer to re-evaluate, x < 0 for none.
    void switchPage(int x, int y, int mode, const std::string& name);
    // Page-entry work for the current page.
    void enterPage();
    // Runs the current page's entry script now or, when it must wait for the window, after
    // `delayMs` through the deferred-start timer.
    void runEnterScript(uint32_t delayMs);
    // The Page command: like switchPage by name, but only the page timer and script timer 4
    // stop, and "<File>" names the application's current file.
    void pageCommand(const std::string& name);
    // A page link from a hosted web page ("page:..." or "script:...").
    void followLink(const std::string& address);
    // Takes down the components of the current page (page leave, player close).
    void takeDownPage();

    // ---- Timers (page_timers.cpp) ----
    // Handles a window timer; false when the identifier is not one of the presentation's.
    bool onTimer(int id);
    // The page timer: mode 2 exits, mode 3 goes to `target` when it fires.
    void setPageTimer(int mode, uint32_t delayMs, const std::string& target);
    void cancelPageTimer();
    int pageTimerMode() const { return pageTimerMode_; }
    const std::string& pageTimerTarget() const { return pageTimerTarget_; }
    // Script timer slot 0..3 (timers 4, 101, 102, 103).
    void setScriptTimer(int slot, uint32_t delayMs, const std::string& target);
    const std::string& scriptTimerTarget(int slot) const { return scriptTimerTargets_[slot]; }
    // The user acted on an object: a pending "IF_IDLE" page timer is cancelled.
    void userActed();
    // Waits `ms` while the window stays alive (timers, input and nested scripts go on).
    // False when the waiting script must end: a page change or the player stopping.
    bool wait(uint32_t ms);
    // A key press: runs the script of the Script object whose shortcut matches the key and the
    // modifiers (current page first, then the master page). True when one ran.
    bool runKeyShortcut(const std::string& platformKey, unsigned modifiers);
    // Runs an object's main script under the script-depth limit (RunScript, script timers).
    void runObjectScript(ObjectRecord& object);

    // ---- Objects (object_ops.cpp) ----
    // The target lookup of the object commands (index suffix, masters, "CBK_", "Page::Name").
    ObjectRecord* findTarget(const std::string& name);
    // The lookup of MatrixSet/MatrixGet: only the text before the first "[" names the object.
    ObjectRecord* findMatrixTarget(const std::string& name);
    // The page whose set-hidden operation Hide/Show/Invert call.
    Page& pageForHide(const std::string& name);
    // Sets `hidden` (groups: every member first, following member groups once).
    void setHidden(Page& page, ObjectRecord& object, bool hidden);
    // Moves an object to (left, top) keeping its size (groups move their members).
    void moveObject(Page& page, ObjectRecord& object, int left, int top, bool sizeChanged);
    // The object's rectangle as drawn (Text objects measured by their drawing rule).
    gfx::Rect objectBounds(ObjectRecord& object);
    // Writes a built-in value's display text into its mirror object, if there is one.
    void writeMirror(const std::string& name, const std::string& text);
    // The mirror lookup: master layer, master page, then the current page.
    ObjectRecord* findMirror(const std::string& name);

    // ---- Animated GIFs (animated_gifs.cpp) ----
    // Starts the object's frame timer with frame `frame`'s delay (nothing without frames).
    void startGif(ObjectRecord& object, int frame);
    void stopGif(ObjectRecord& object);
    void stopGifs(Page& page);
    // Showing a GIF plays it again from its first frame; hiding it stops it.
    void showGif(ObjectRecord& object, bool shown);

    // ---- Audio visualizations (audio_visualizations.cpp) ----
    // The object's display; null for another kind or before its first page entry.
    VisualizationDisplay* visualizationOf(ObjectRecord& object);
    // Page entry: makes the display when there is none and starts its timer unless hidden.
    void enterVisualization(ObjectRecord& object);
    // Showing starts the timer, hiding stops it.
    void showVisualization(ObjectRecord& object, bool shown);
    void stopVisualizations(Page& page);

    // ---- Video objects and MCI devices (video_objects.cpp) ----
    VideoObjects& videos() { return *videos_; }
    // The panorama viewer of the current page's first Image viewer object (panorama_viewer.cpp).
    PanoramaViewer& panoramaViewer() { return *panoramaViewer_; }
    // The hosts of Application window objects (application_windows.cpp).
    ApplicationWindows& appWindows() { return *appWindows_; }

    // ---- Browser objects (browser_objects.cpp) ----
    BrowserObjects& browsers() { return *browsers_; }

    // ---- List box objects (list_boxes.cpp) ----
    ListBoxes& listBoxes() { return *listBoxes_; }

    // ---- Fading out (fades.cpp) ----
    // Starts fading `object` of `page` from `start` (1 for an object drawn blended, else 0: it is
    // hidden at the first tick); a Group fades its members. Nothing when it is already fading.
    void startFade(Page& page, ObjectRecord& object, double start);
    // Showing an object stops its fade and gives its opacity back.
    void cancelFade(ObjectRecord& object);
    bool isFading(const ObjectRecord& object);
    // The page is left: its fades end.
    void stopFades(Page& page);

    // ---- Effects (effect_objects.cpp) ----
    // Effect objects step on timer 100: entering or showing one starts it with the object's
    // interval, hiding one stops it.
    void enterEffect(ObjectRecord& object);
    void showEffect(ObjectRecord& object, bool shown);
    // The page is left: its effect engines are dropped and timer 100 stops.
    void dropEffects(Page& page);
    // The random generator the effects draw from (the script evaluator's, shared by the player).
    effects::RandomSource& effectRandom();

    // Called at the end of every page entry (the interaction starts the page's pointer state
    // afresh).
    void setPageEnteredHook(std::function<void()> hook) { pageEnteredHook_ = std::move(hook); }

    // ---- Clock (clock.cpp) ----
    // Publishes the clock values whose mirror objects are on the page.
    void refreshClock();

    // ---- Painting (render.cpp) ----
    // Repaints the invalid area into `frame` (client-sized) and clears it. Returns the area
    // painted (empty when nothing was invalid).
    gfx::Rect paint(gfx::Surface& frame);
    // Repaints `area` of `frame` whatever is invalid.
    void paintArea(gfx::Surface& frame, const gfx::Rect& area);
    // Sizes a Text object for its text, and a clone for the object it draws, as drawing would
    // (commands that change texts, the object-size functions).
    void measureObject(ObjectRecord& object);
    // The size of `text` in an object's font.
    gfx::Size measureText(const document::Font& font, std::string_view text);

    // ---- Layers over the page (view_layers.cpp) ----
    // The picture scroll bars, the page transition and the picture window, drawn over a frame
    // that `paint` has brought up to date.
    void paintLayers(gfx::Surface& frame);
    // True once after a layer changed: the frame must be presented again even when no page
    // area was invalid.
    bool takeLayersChanged() {
        const bool changed = layersChanged_;
        layersChanged_ = false;
        return changed;
    }
    void noteLayersChanged() { layersChanged_ = true; }
    // The page transition of the page being left: prepared before a switch from the page as it
    // is drawn, run after it with the new page drawn off screen. False when none runs.
    void prepareTransition();
    bool runTransition();
    bool transitionBusy() const;
    // A press on the transition layer ends it (true when one was busy).
    bool pressTransition();
    PageTransition& transition();
    // The scroll bars of pictures in viewer mode.
    PictureScrollBars& pictureScrollBars();
    // The picture window (ViewImage), created on first use.
    PictureWindow& pictureWindow();
    // A picture-bearing object was moved: a new size refits its picture, a move takes its
    // scroll bars along.
    void followPicture(ObjectRecord& object, bool sizeChanged);
    // Renders the whole current page into a new client-sized surface.
    gfx::Surface renderOffscreen();

    // ---- A modal dialog over the page (song_list_dialog.h) ----
    // While one is open the page gets no input; it is drawn over the presented frame.
    void openModal(SongListDialog* dialog) {
        modal_ = dialog;
        noteLayersChanged();
    }
    // The area the dialog covered is repainted.
    void closeModal();
    SongListDialog* modal() const { return modal_; }

    // ---- Invalid area ----
    void invalidate(const gfx::Rect& area);
    void invalidate(const script::ScreenRect& area) {
        invalidate(gfx::Rect{area.left, area.top, area.right, area.bottom});
    }
    void invalidateAll();
    const gfx::Rect& invalidArea() const { return invalid_; }
    void clearInvalid() { invalid_ = {}; }
    // Client area size (page size of the project settings unless told otherwise).
    gfx::Size clientSize() const;
    void setClientSize(gfx::Size size) { clientSize_ = size; }
    void setWindowVisible(bool visible) { windowVisible_ = visible; }
    bool windowVisible() const { return windowVisible_; }

    // Pointer position and buttons as the window last saw them (environment functions).
    struct PointerState {
        int x = 0, y = 0;
        bool left = false, right = false, middle = false;
    };
    PointerState& pointer() { return pointer_; }

    // A stored or scripted file name with its path macros expanded.
    std::string expandPath(const std::string& text) const;
    // The host file of an expanded name; the name itself when the host knows no better.
    std::string hostPath(const std::string& expanded) const;

    // The song list and the publishing of what plays (media_playback.h).
    MediaPlayback& media() { return *media_; }
    audio::SongList& songList();

private:
    void leave(Page& page);
    void enterObjects(Page& page);
    void enterObject(ObjectRecord& object);
    void updatePageMirrors();
    void logPage(const char* event, const Page& page);
    void startTimer(int id, uint32_t ms);
    void killTimer(int id);
    void firePageTimer();
    void fadeTick();
    void effectTick();
    void transitionTick();
    bool gifTick(int id);
    bool visualizationTick(int id);
    uint32_t gifInterval(ObjectRecord& object, int frame);
    int fadeTimerFor(const Page& page) const;
    void fireScriptTimer(int slot);
    void runBlock(const document::ScriptBlock& block);
    using VisitedObjects = std::unordered_set<const ObjectRecord*>;
    void setHiddenGuarded(Page& page, ObjectRecord& object, bool hidden, int depth,
                          VisitedObjects& visited);
    void moveGuarded(Page& page, ObjectRecord& object, int left, int top, bool sizeChanged,
                     int depth, VisitedObjects& visited);

    void drawLayer(gfx::Canvas& canvas, Page& page);
    void drawObject(gfx::Canvas& canvas, ObjectRecord& object, int dx, int dy, bool forClone);
    // `picture`: the page's background picture as a surface (null when it has none).
    void drawBackground(gfx::Canvas& canvas, const Page& page, const gfx::Surface* picture,
                        gfx::Size pageSize);
    // The area a page's background picture paints over completely (empty when none does).
    gfx::Rect backgroundCover(const Page& page, const gfx::Surface* picture);

    Stage stage_;
    PresenterServices services_;
    SongListDialog* modal_ = nullptr;  // not owned: the command that opened it keeps it
    platform::SystemWallClock systemClock_;
    std::unique_ptr<class PictureCache> pictures_;
    std::shared_ptr<effects::RandomSource> effectRandom_;
    std::unique_ptr<VideoObjects> videos_;
    std::unique_ptr<PanoramaViewer> panoramaViewer_;
    std::unique_ptr<ApplicationWindows> appWindows_;
    std::unique_ptr<ListBoxes> listBoxes_;
    std::unique_ptr<BrowserObjects> browsers_;
    bool mastersEntered_ = false;
    bool enterPending_ = false;
    int pageTimerMode_ = 0;
    std::string pageTimerTarget_;
    std::array<std::string, 4> scriptTimerTargets_;
    int linkDepth_ = 0;
    gfx::Rect invalid_{};
    std::optional<gfx::Size> clientSize_;
    bool windowVisible_ = true;
    PointerState pointer_;
    std::unique_ptr<MediaPlayback> media_;
    std::unordered_map<const Page*, int> fadingCount_;
    std::function<void()> pageEnteredHook_;
    std::unique_ptr<PageTransition> transition_;
    std::unique_ptr<PictureWindow> pictureWindow_;
    std::unique_ptr<PictureScrollBars> scrollBars_;
    bool layersChanged_ = false;
};

// Window timer of script timer slot 0..3.
int scriptTimerId(int slot);

}  // namespace kvr::presentation
