// Page navigation and the page lifecycle: leaving a page, entering the next one, the order of
// their scripts, the page's sound, the reserved objects that show the player's state, and the
// links by which a hosted web page switches pages or runs scripts.
#include <nlohmann/json.hpp>
#include <optional>

#include "base/ascii.h"
#include "document/object_views.h"
#include "platform/event_log.h"
#include "platform/message_box.h"
#include "presentation/application_windows.h"
#include "presentation/browser_objects.h"
#include "presentation/edit_box.h"
#include "presentation/flash_exchange.h"
#include "presentation/list_boxes.h"
#include "presentation/media_playback.h"
#include "presentation/painters.h"
#include "presentation/panorama_viewer.h"
#include "presentation/picture_scrollbars.h"
#include "presentation/picture_window.h"
#include "presentation/presenter.h"
#include "presentation/transitions.h"
#include "presentation/video_objects.h"
#include "script/evaluator.h"
#include "script/runner.h"

namespace kvr::presentation {

namespace {

// Shown by followLink when nested link scripts would pass 49 levels.
constexpr const char* kRecursionMessage = "Recursion in Script reached 50 levels.";

// Replaces each non-overlapping occurrence from left to right, so "a%20b%20" becomes "a b ". An
// empty `from` returns the text unchanged, which keeps the search from looping on the same
// position.
std::string replaceAll(const std::string& text, std::string_view from, std::string_view to) {
    if (from.empty()) return text;
    std::string out;
    size_t start = 0;
    for (size_t at; (at = text.find(from, start)) != std::string::npos; start = at + from.size()) {
        out.append(text, start, at - start);
        out.append(to);
    }
    out.append(text, start);
    return out;
}

}  // namespace

Presenter::Presenter(document::Project& project, PresenterServices services)
    : stage_(project),
      services_(std::move(services)),
      pictures_(std::make_unique<PictureCache>()),
      videos_(std::make_unique<VideoObjects>(*this)),
      panoramaViewer_(std::make_unique<PanoramaViewer>(*this)),
      appWindows_(std::make_unique<ApplicationWindows>(*this)),
      listBoxes_(std::make_unique<ListBoxes>(*this)),
      browsers_(std::make_unique<BrowserObjects>(*this)),
      media_(std::make_unique<MediaPlayback>(*this)) {
    // The song list shuffles from the clock the page shows (fixed in a headless run).
    media_->random().seed(static_cast<uint32_t>(clock().secondsSinceEpoch()));
}

Presenter::~Presenter() = default;

audio::SongList& Presenter::songList() { return media_->songList(); }

// Logs the page name and its 1-based index. The index is left out when the stage does not find the
// page.
void Presenter::logPage(const char* event, const Page& page) {
    if (services_.log == nullptr) return;
    nlohmann::ordered_json fields{{"page", page.pageName}};
    const int index = stage_.indexOf(&page);
    if (index >= 0) fields["index"] = index + 1;
    services_.log->write(event, fields);
}

void Presenter::runBlock(const document::ScriptBlock& block) {
    if (services_.runner != nullptr && !block.empty()) services_.runner->run(block);
}

// Enters the first page. Its enter script runs at once or, when it needs a deferred start, after
// 10 ms.
void Presenter::start() {
    if (!enterStartPage(0)) return;
    runEnterScript(10);
}

// A start index of 0 or below keeps the stage's current index. Without a current page, nothing is
// entered or repainted and the clock timer is not started.
bool Presenter::enterStartPage(int startIndex) {
    if (startIndex > 0) stage_.setCurrentIndex(startIndex);
    if (stage_.currentPage() == nullptr) return false;  // a project without pages shows nothing
    enterPage();
    invalidateAll();
    refreshClock();
    startTimer(TIMER_CLOCK, 500);
    return true;
}

// The leave script runs before the log entry, so a page switch made by the script still happens
// before the page is logged as left.
void Presenter::leave(Page& page) {
    runBlock(page.leaveScript);
    logPage("page_leave", page);
}

void Presenter::leaveCurrentPage() {
    if (Page* page = stage_.currentPage()) leave(*page);
}

// Stops every presenter timer, including the clock, and any transition. It then takes down the
// current page, stops the visualizations of the master page and master layer, and shuts the hosted
// components down.
void Presenter::shutDown() {
    for (int id : {TIMER_PAGE, TIMER_SCRIPT, TIMER_SCRIPT_A, TIMER_SCRIPT_B, TIMER_SCRIPT_C,
                   TIMER_DEFERRED_START, TIMER_CLOCK, TIMER_FADE_PAGE, TIMER_FADE_MASTER_PAGE,
                   TIMER_FADE_MASTER_LAYER, TIMER_EFFECTS})
        killTimer(id);
    pageTimerMode_ = 0;
    enterPending_ = false;
    if (transition_) transition_->stop();
    takeDownPage();
    stopVisualizations(stage_.masterPage());
    stopVisualizations(stage_.masterLayer());
    videos_->shutDown();
    appWindows_->shutDown();
    listBoxes_->shutDown();
    browsers_->shutDown();
}

// Stops everything running on the current page. A bitmap that enterObject loaded from a file loses
// that picture, so the next entry finds picture 1 empty and reads the file again.
void Presenter::takeDownPage() {
    Page* page = stage_.currentPage();
    if (page == nullptr) return;
    stopFades(*page);
    stopGifs(*page);
    stopVisualizations(*page);
    dropEffects(*page);
    videos_->closePage(*page);
    panoramaViewer_->destroy();
    appWindows_->leavePage(*page);
    listBoxes_->closePage(*page);
    browsers_->closePage(*page);
    if (scrollBars_) scrollBars_->removeAll(*this);
    for (ObjectRecord& object : page->objects) {
        ObjectRuntime& rt = stage_.runtime(object);
        if (object.kind == KIND_BITMAP && rt.externalPicture) {
            object.picture(1) = {};
            rt.externalPicture = false;
        }
        rt.layoutValid = false;
        if (object.kind == KIND_FLASH && services_.flash != nullptr)
            services_.flash->remove(object);
    }
}

// Takes the page down before checking the request, so a failed move still leaves the page torn
// down. Callers re-enter it through enterPage.
bool Presenter::goToPage(NavigationMode mode) {
    takeDownPage();
    const int count = stage_.pageCount();
    if (count == 0) return false;
    const int current = stage_.currentIndex();
    int target = -1;
    switch (mode) {
    case NavigationMode::First: target = 0; break;
    case NavigationMode::Last: target = count - 1; break;
    case NavigationMode::Previous: target = current - 1; break;
    case NavigationMode::Next: target = current + 1; break;
    }
    // An out-of-range move, such as Next on the last page, returns false and keeps the current
    // index.
    if (target < 0 || target >= count) return false;
    Page* old = stage_.currentPage();
    if (old != nullptr) stage_.previousPageName = old->pageName;
    // With First on page 0, the previous page name is recorded, but no leave script runs and
    // nothing changes.
    if (target == current) return false;
    if (old != nullptr) leave(*old);
    stage_.setCurrentIndex(target);
    return true;
}

bool Presenter::goToPageNamed(const std::string& name, bool ignoreCase) {
    takeDownPage();
    Page* target = stage_.findPageByName(name, ignoreCase);
    if (target == nullptr) return false;
    Page* old = stage_.currentPage();
    if (old != nullptr) stage_.previousPageName = old->pageName;
    // Going to the current page by name leaves and re-enters it, scripts included.
    if (old != nullptr) leave(*old);
    // The leave script may have switched pages itself; the target is looked up by index again.
    const int index = stage_.indexOf(target);
    // When the target can no longer be found, the current index stays as it is, yet true is still
    // returned and the enter script runs.
    if (index >= 0) stage_.setCurrentIndex(index);
    return true;
}

// `x` and `y` are unused. A mode of -1 looks the page up by name, ignoring case; other modes are
// cast to NavigationMode, and followLink passes 0 to 3.
void Presenter::switchPage(int x, int y, int mode, const std::string& name) {
    (void)x;
    (void)y;
    if (services_.runner != nullptr) services_.runner->setPageChanged();
    killTimer(TIMER_PAGE);
    // Script timers whose target names the master layer or master page keep running across the
    // page change. The other slots are stopped.
    for (int slot = 0; slot < 4; ++slot) {
        const std::string& target = scriptTimerTargets_[slot];
        if (target.rfind("Master Layer::", 0) == 0 || target.rfind("Master Page::", 0) == 0)
            continue;
        killTimer(scriptTimerId(slot));
    }
    pageTimerMode_ = 0;
    prepareTransition();
    const bool changed =
        mode == -1 ? goToPageNamed(name, true) : goToPage(static_cast<NavigationMode>(mode));
    // Entered even when nothing changed, because the page was already torn down and must be
    // rebuilt.
    enterPage();
    // Without a transition, the whole client area is repainted.
    if (!runTransition()) invalidateAll();
    // The enter script runs only on a real change, with a 1 ms deferred start when it needs one.
    if (changed) runEnterScript(1);
}

// Unlike switchPage, only TIMER_SCRIPT is stopped among the script timers. The name "<File>" is
// replaced by what the currentFile service returns.
void Presenter::pageCommand(const std::string& rawName) {
    if (rawName.empty()) return;
    if (services_.runner != nullptr) services_.runner->setPageChanged();
    killTimer(TIMER_PAGE);
    killTimer(TIMER_SCRIPT);
    pageTimerMode_ = 0;
    std::string name = rawName;
    if (name == "<File>" && services_.currentFile) name = services_.currentFile();
    prepareTransition();
    const bool changed = goToPageNamed(name, true);
    enterPage();
    if (!runTransition()) invalidateAll();
    if (changed) runEnterScript(1);
}

// Puts the object and its runtime state back into their entry state, then starts whatever its kind
// needs.
void Presenter::enterObject(ObjectRecord& object) {
    ObjectRuntime& rt = stage_.runtime(object);
    object.hidden = object.hiddenOnEntry;
    rt.pointerState = 0;
    rt.layoutValid = false;
    rt.scroll = {};
    rt.edit.focused = false;
    rt.edit.tracking = false;
    const document::BasicPictureOptions options{object};
    // A file picture is loaded only while picture 1 is empty. The path is relative to the images
    // folder when one is set. On success, the object takes the picture's size and stops showing
    // its second picture. On failure, a diagnostic is logged and the stored picture remains.
    if (object.kind == KIND_BITMAP && options.pictureFromFile() && object.picture(1).empty() &&
        services_.loadPicture && !object.text.empty()) {
        std::string path = services_.imagesFolder.empty()
                               ? object.text
                               : services_.imagesFolder + "/" + object.text;
        if (std::optional<document::Picture> picture = services_.loadPicture(path);
            picture && !picture->empty()) {
            object.picture(1) = std::move(*picture);
            object.rect.right = object.rect.left + object.picture(1).width;
            object.rect.bottom = object.rect.top + object.picture(1).height;
            options.setShowsSecondPicture(false);
            rt.externalPicture = true;
        } else if (services_.log) {
            services_.log->diagnostic(platform::kDiagnosticMissingFile, path,
                                      "the picture of the object \"" + object.name +
                                          "\" cannot be read; its stored picture is shown");
        }
    }
    // An animated GIF starts only when it is visible on entry and set to play automatically.
    if (object.kind == KIND_ANIMATED_GIF && object.hidden == 0 &&
        document::Animation(object).autoPlay())
        startGif(object, 0);
    if (object.kind == KIND_EFFECT) enterEffect(object);
    if (object.kind == KIND_AUDIO_VISUALIZATION) enterVisualization(object);
    // Only MCI objects with styleA 0 are entered here.
    if (object.kind == KIND_MCI && object.styleA == 0) videos_->enterMciObject(object);
    if (object.kind == KIND_LIST_BOX) listBoxes_->enter(object);
    if (object.kind == KIND_BROWSER) browsers_->create(object);
    if (object.kind == KIND_FLASH && services_.flash != nullptr && object.hidden == 0)
        services_.flash->show(object);
}

void Presenter::enterObjects(Page& page) {
    for (ObjectRecord& object : page.objects) enterObject(object);
}

// The master page and master layer are entered once per presenter, on the first page entered. The
// current page's GIFs and visualizations are stopped first, so entering restarts them from their
// beginning.
void Presenter::enterPage() {
    if (services_.runner != nullptr) services_.runner->pageEntered();
    if (!mastersEntered_) {
        mastersEntered_ = true;
        enterObjects(stage_.masterPage());
        enterObjects(stage_.masterLayer());
    }
    Page* page = stage_.currentPage();
    if (page == nullptr) return;
    stopGifs(*page);
    stopVisualizations(*page);
    enterObjects(*page);
    // Scroll bars are built after the objects are entered, so they use any size that a file
    // picture set.
    for (ObjectRecord& object : page->objects)
        if (object.kind == KIND_BITMAP || object.kind == KIND_VIDEO)
            pictureScrollBars().build(*this, object);
    panoramaViewer_->pageEntered(*page);
    for (ObjectRecord& object : page->objects)
        if (object.kind == KIND_APPLICATION_WINDOW) appWindows_->show(object, true);
    logPage("page_enter", *page);
    updatePageMirrors();

    script::VariableStore* vars = services_.evaluator ? &services_.evaluator->variables() : nullptr;
    if (services_.media != nullptr) {
        // A page CD track above 0 starts that track and turns on the one-second CD poll.
        if (page->cdTrack > 0) {
            services_.media->playCdTrack(page->cdTrack);
            media_->setCdPoll(true);
        }
        if (!page->pageMusic.empty()) {
            services_.media->playPageMusic(expandPath(page->pageMusic), page->pageMusicLoop != 0);
        }
        // The music volume is published both as the CBK_Volume variable and in its mirror object.
        const int volume = services_.media->musicVolume();
        if (vars) vars->setNumber("CBK_Volume", volume);
        writeMirror("CBK_Volume", std::to_string(volume));
    }
    // Edit boxes hand their text (and its number) to their bound variables.
    if (vars != nullptr) {
        for (ObjectRecord& object : page->objects) {
            if (object.kind == KIND_EDIT_BOX) publishEditBoxText(*vars, object, object.text);
        }
    }
    if (pageEnteredHook_) pageEnteredHook_();
}

// Writes CBK_PageName and, when there is an evaluator, CBK_Error into their mirror objects.
void Presenter::updatePageMirrors() {
    Page* page = stage_.currentPage();
    if (page == nullptr) return;
    if (services_.evaluator != nullptr) {
        script::VariableStore& vars = services_.evaluator->variables();
        vars.setText("CBK_PageName", page->pageName);
        writeMirror("CBK_PageName", page->pageName);
        const double error = vars.getNumber("CBK_Error").value_or(0);
        // The error number is shown truncated to an integer, for example 2.7 as "2". An unset
        // variable shows "0".
        writeMirror("CBK_Error", std::to_string(static_cast<long long>(error)));
    } else {
        writeMirror("CBK_PageName", page->pageName);
    }
}

// An enter script that needs a deferred start runs later from TIMER_DEFERRED_START after
// `delayMs`, but only when there is a message loop. Otherwise it runs at once.
void Presenter::runEnterScript(uint32_t delayMs) {
    Page* page = stage_.currentPage();
    if (page == nullptr) return;
    if (script::ScriptRunner::needsDeferredStart(page->enterScript) && services_.loop != nullptr) {
        enterPending_ = true;
        startTimer(TIMER_DEFERRED_START, delayMs);
        return;
    }
    runBlock(page->enterScript);
}

// Handles "page:" and "script:" addresses and ignores all others. The rest of the address has
// "%20" turned into spaces and blanks trimmed, so "page:My%20Page" switches to "My Page". "back"
// goes to the page named "LASTPAGE".
void Presenter::followLink(const std::string& address) {
    auto decode = [](std::string text) {
        return ascii::trimCopy(replaceAll(text, "%20", " "), ascii::kLineBlanks);
    };
    if (address.rfind("page:", 0) == 0) {
        const std::string target = decode(address.substr(5));
        if (target == "next")
            switchPage(-1, -1, 3, "");
        else if (target == "prev")
            switchPage(-1, -1, 2, "");
        else if (target == "last")
            switchPage(-1, -1, 1, "");
        else if (target == "first")
            switchPage(-1, -1, 0, "");
        else if (target == "back")
            switchPage(-1, -1, -1, "LASTPAGE");
        else
            switchPage(-1, -1, -1, target);
        return;
    }
    if (address.rfind("script:", 0) != 0) return;
    const std::string name = decode(address.substr(7));
    ObjectRecord* object = document::FindScriptLinkObject(project(), name, stage_.currentPage());
    if (object == nullptr) return;
    // linkDepth_ counts link scripts nested inside each other. At the 50th level the message is
    // shown instead of running the script, and the count is decremented on both paths.
    ++linkDepth_;
    if (linkDepth_ > 49) {
        if (services_.messages) services_.messages->inform(kRecursionMessage);
    } else {
        runBlock(object->script);
    }
    --linkDepth_;
}

}  // namespace kvr::presentation
