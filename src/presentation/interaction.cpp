// The view's part of pointer handling: drags, the cursor, bubble help, press and click scripts,
// and the click actions that change pages, open projects, play media or close the player.
#include "presentation/interaction.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "base/ascii.h"
#include "document/cursor_table.h"
#include "document/object_views.h"
#include "gfx/canvas.h"
#include "gfx/surface.h"
#include "platform/event_log.h"
#include "platform/event_loop.h"
#include "presentation/application_windows.h"
#include "presentation/hit_test.h"
#include "presentation/list_boxes.h"
#include "presentation/matrix_cells.h"
#include "presentation/panorama_viewer.h"
#include "presentation/picture_scrollbars.h"
#include "presentation/plugin_exchange.h"
#include "presentation/presenter.h"
#include "script/evaluator.h"
#include "script/runner.h"

namespace kvr::presentation {

namespace {

// How long the pointer rests before the bubble shows, in milliseconds, given to the bubble timer.
constexpr uint32_t kBubbleDelayMs = 500;

// A dragged picture stays where it covers its object (a larger picture) or inside it (a
// smaller one): each coordinate lies between 0 and the object's size less the picture's.
gfx::Point limitPictureScroll(const ObjectRecord& o, gfx::Point want) {
    // The room is the object's size less the picture's. An object 100 wide with a 300-wide picture
    // gives room −200, so x stays in −200 to 0; a 60-wide picture gives 40, so x stays in 0 to 40.
    const document::Picture& picture = document::PictureOptions(o).shownPicture();
    auto limit = [](int64_t value, int64_t room) {
        return static_cast<int32_t>(
            std::clamp(value, std::min<int64_t>(0, room), std::max<int64_t>(0, room)));
    };
    const int64_t w = static_cast<int64_t>(o.rect.right) - o.rect.left;
    const int64_t h = static_cast<int64_t>(o.rect.bottom) - o.rect.top;
    return {limit(want.x, w - picture.width), limit(want.y, h - picture.height)};
}

// Kinds whose cursor number selects the pointer's shape while it is over them.
bool showsOwnCursor(const ObjectRecord& o) {
    switch (o.kind) {
    case KIND_TEXT:
    case KIND_RECTANGLE:
    case KIND_BITMAP:
    case KIND_HOT_SPOT:
    case KIND_BITMAP_BUTTON:
    case KIND_ELLIPSE:
    case KIND_TEXT_BUTTON:
    case KIND_POLYGON:
    case KIND_MATRIX:
    case KIND_EDIT_BOX:
    case KIND_OUTLINE_HOT_SPOT: return true;
    default: return false;
    }
}

}  // namespace

Interaction::Interaction(Presenter& presenter, InteractionServices services)
    : presenter_(presenter), services_(std::move(services)) {}

Interaction::~Interaction() = default;

// Empty blocks, or no runner in the presenter's services, run nothing.
void Interaction::runScript(const document::ScriptBlock& block) {
    if (block.empty()) return;
    if (script::ScriptRunner* runner = presenter_.services().runner) runner->run(block);
}

void Interaction::pageEntered() {
    // A page's objects start without hover, press or focus; the masters keep theirs.
    Stage& stage = presenter_.stage();
    // Per-layer state is kept only for the master layer and the master page; every other entry is
    // dropped.
    for (auto it = layers_.begin(); it != layers_.end();) {
        if (it->first == &stage.masterLayer() || it->first == &stage.masterPage())
            ++it;
        else
            it = layers_.erase(it);
    }
    pressedObject_ = nullptr;
    hotObject_ = nullptr;
    heldParagraph_ = nullptr;
    // A picture drag in progress gives up the pointer capture it took on the press.
    if (dragScroll_ != nullptr) {
        dragScroll_ = nullptr;
        if (services_.capturePointer) services_.capturePointer(false);
    }
    // The paragraph repeat timer stops with the held paragraph cleared above.
    if (services_.loop != nullptr) services_.loop->killTimer(TIMER_PARAGRAPH_REPEAT);
    // With no hot object, the cursor falls back to the new page's cursor or 0.
    updateCursor(nullptr);
    logFocus(focusedEditBox());
}

// ---- pointer

void Interaction::pointerMove(int x, int y) {
    // Handlers are tried from the top: the scroll bar thumb, the panorama, list boxes, a picture
    // drag. The first that takes the move ends it, so the bubble and the hot object are left as
    // they were.
    lastPointer_ = {x, y};
    // A picture scroll bar's thumb follows the pointer while held.
    if (presenter_.pictureScrollBars().drag(presenter_, x, y)) return;
    if (presenter_.panoramaViewer().pointerMove(x, y)) {
        showCursor(presenter_.panoramaViewer().cursor());
        return;
    }
    if (presenter_.listBoxes().pointerMove(x, y)) return;
    if (dragScroll_ != nullptr) {
        ObjectRecord& o = *dragScroll_;
        // The picture follows the pointer's offset from the press: pressed at (50, 50) with scroll
        // (0, 0), moving to (30, 45) asks for (−20, −5) before limiting.
        const gfx::Point want{dragScrollStart_.x + (x - pressPoint_.x),
                              dragScrollStart_.y + (y - pressPoint_.y)};
        const gfx::Point limited = limitPictureScroll(o, want);
        // Both scroll bars and the object's scroll take the limited value, then the whole view
        // repaints.
        presenter_.pictureScrollBars().setPosition(presenter_, o, true, limited.x);
        presenter_.pictureScrollBars().setPosition(presenter_, o, false, limited.y);
        o.scroll = {limited.x, limited.y};
        presenter_.invalidateAll();
        return;
    }
    // Applies a BubbleHelp effect: stops or starts the bubble timer and, when the bubble changed,
    // repaints its last area and logs it.
    auto bubbleEffect = [this](BubbleHelp::Effect e) {
        if (e.stopTimer && services_.loop) services_.loop->killTimer(TIMER_BUBBLE);
        if (e.startTimer && services_.loop) services_.loop->setTimer(TIMER_BUBBLE, kBubbleDelayMs);
        if (e.changed) {
            presenter_.invalidate(bubble_.lastArea());
            if (services_.log != nullptr)
                services_.log->write("tooltip",
                                     {{"text", bubble_.text()}, {"shown", bubble_.shown()}});
        }
    };
    bubbleEffect(bubble_.moved({x, y}));

    // Layers are asked top first; the first whose layerMove gives an object makes it the hot
    // object.
    Page* layers[3];
    const int n = layersTopDown(layers);
    ObjectRecord* object = nullptr;
    for (int i = 0; i < n && object == nullptr; ++i) object = layerMove(*layers[i], x, y);
    hotObject_ = object;
    // With a last argument of 1, only plug-ins whose pointerLevel is above 1 get moves.
    toPlugin(object, PluginEvent::Move, x, y, 1);
    // A bubble is offered only when the object has the tooltip flag and some text; otherwise any
    // bubble is hidden.
    if (object != nullptr && object->hasTooltip != 0 && !object->tooltipText.empty())
        bubbleEffect(bubble_.offer(object->tooltipText, {x, y}));
    else
        bubbleEffect(bubble_.hide());
    updateCursor(object);
}

// Returns true when something took the press and false only when no object was hit.
bool Interaction::pointerDown(int x, int y, bool doubleClick, unsigned modifiers) {
    lastPointer_ = {x, y};
    // The transition layer covers the page: a press on it ends the transition, and the picture
    // scroll bars lie over the page too.
    if (presenter_.pressTransition()) return true;
    if (presenter_.pictureScrollBars().press(presenter_, x, y)) return true;
    if (presenter_.appWindows().pointerDown(x, y)) return true;
    if (PanoramaViewer& viewer = presenter_.panoramaViewer(); viewer.pointerDown(x, y)) {
        // A panorama press that starts a drag captures the pointer and shows the viewer's cursor;
        // pointerUp releases it.
        if (viewer.dragging()) {
            if (services_.capturePointer) services_.capturePointer(true);
            showCursor(viewer.cursor());
        }
        return true;
    }
    // List boxes lie over the page and take the presses on them.
    // A double click on a list closes the pop-up menus as a press on the page does.
    const auto closeAllMenus = [this, x, y] {
        Page* layers[3];
        const int n = layersTopDown(layers);
        for (int i = 0; i < n; ++i) closeMenus(*layers[i], nullptr, x, y);
    };
    // A press taken by a list box clears the focus on every layer's objects and counts as user
    // activity.
    if (presenter_.listBoxes().pointerDown(x, y, doubleClick, modifiers, closeAllMenus)) {
        Page* layers[3];
        const int n = layersTopDown(layers);
        for (int i = 0; i < n; ++i) setFocus(*layers[i], nullptr);
        logFocus(focusedEditBox());
        presenter_.userActed();
        return true;
    }
    // Any press that reaches the objects hides the bubble and stops its timer.
    if (BubbleHelp::Effect e = bubble_.hide(); e.changed || e.stopTimer) {
        if (services_.loop) services_.loop->killTimer(TIMER_BUBBLE);
        if (e.changed) {
            presenter_.invalidate(bubble_.lastArea());
            if (services_.log) services_.log->write("tooltip", {{"text", ""}, {"shown", false}});
        }
    }
    Page* layers[3];
    const int n = layersTopDown(layers);
    ObjectRecord* object = nullptr;
    // The first layer whose layerPress gives an object owns the press.
    for (int i = 0; i < n && object == nullptr; ++i) object = layerPress(*layers[i], x, y);
    pressedObject_ = object;
    // pressPoint_ is the origin of a picture drag's offsets in pointerMove.
    pressPoint_ = {x, y};
    logFocus(focusedEditBox());
    if (object == nullptr) {
        updateCursor(hotObject_);
        return false;
    }
    presenter_.userActed();
    // A double click on an edit box selects all its text.
    if (doubleClick && object->kind == KIND_EDIT_BOX) {
        editSelectAll(*object);
        logFocus(focusedEditBox());
    }
    // A draggable Bitmap starts a picture drag from its current scroll and holds the pointer
    // capture until release.
    if (dragScrollsPicture(*object)) {
        dragScroll_ = object;
        dragScrollStart_ = {object->scroll.x, object->scroll.y};
        if (services_.capturePointer) services_.capturePointer(true);
    }
    // Buttons capture the pointer; pointerUp releases it and acts only when the release hits the
    // pressed object.
    if (object->kind == KIND_TEXT_BUTTON || object->kind == KIND_BITMAP_BUTTON) {
        if (services_.capturePointer) services_.capturePointer(true);
    }
    // A press on a Matrix stores the cell under the point in MXCOL and MXROW before scriptA runs.
    if (object->kind == KIND_MATRIX) storeMatrixCell(*object, x, y);
    toPlugin(object, PluginEvent::Down, x, y, 0);
    updateCursor(hotObject_);
    // scriptA runs on the press; the object's script runs on the release over the same object.
    runScript(object->scriptA);
    return true;
}

void Interaction::pointerUp(int x, int y) {
    lastPointer_ = {x, y};
    // As in pointerMove, the overlays come first; a panorama release also drops the capture.
    if (presenter_.pictureScrollBars().release(presenter_)) return;
    if (presenter_.panoramaViewer().pointerUp(x, y)) {
        if (services_.capturePointer) services_.capturePointer(false);
        return;
    }
    if (presenter_.listBoxes().pointerUp()) return;
    if (dragScroll_ != nullptr) dragScroll_ = nullptr;
    // The capture is released for every release that gets this far, whether it ended a drag or a
    // button press.
    if (services_.capturePointer) services_.capturePointer(false);
    if (BubbleHelp::Effect e = bubble_.hide(); e.changed || e.stopTimer) {
        if (services_.loop) services_.loop->killTimer(TIMER_BUBBLE);
        if (e.changed) {
            presenter_.invalidate(bubble_.lastArea());
            if (services_.log) services_.log->write("tooltip", {{"text", ""}, {"shown", false}});
        }
    }
    heldParagraph_ = nullptr;
    if (services_.loop) services_.loop->killTimer(TIMER_PARAGRAPH_REPEAT);

    Page* layers[3];
    const int n = layersTopDown(layers);
    ObjectRecord* released = nullptr;
    int releasedAction = 0;
    std::string releasedTarget;
    // Layers are asked top first. A later layer's object replaces an earlier one only when it is
    // the pressed object, and finding the pressed object ends the walk, so a pressed button under
    // another hit object still gets its release.
    for (int i = 0; i < n; ++i) {
        int action = 0;
        std::string target;
        ObjectRecord* object = layerRelease(*layers[i], x, y, action, target);
        if (object != nullptr && (released == nullptr || object == pressedObject_)) {
            released = object;
            releasedAction = action;
            releasedTarget = target;
        }
        if (object != nullptr && object == pressedObject_) break;
    }
    ObjectRecord* const pressed = pressedObject_;
    pressedObject_ = nullptr;
    updateCursor(hotObject_);
    // Releasing away from the pressed object cancels the click.
    if (released == nullptr || released != pressed) return;
    presenter_.userActed();
    // A non-zero action takes the place of the Matrix cell, the plug-in event and the release
    // script.
    if (releasedAction != 0) {
        performAction(*released, releasedAction, releasedTarget);
        return;
    }
    if (released->kind == KIND_MATRIX) storeMatrixCell(*released, x, y);
    toPlugin(released, PluginEvent::Up, x, y, 0);
    runScript(released->script);
}

// Only Plug-in objects with an instance whose pointerLevel is above `below` get events.
// Coordinates are relative to the object's bounds, so bounds left 100 and pointer x 130 give 30;
// the bounds repaint after each event.
void Interaction::toPlugin(ObjectRecord* object, PluginEvent event, int x, int y, int below) {
    PluginHost* host = presenter_.services().plugins;
    if (object == nullptr || object->kind != KIND_PLUGIN || host == nullptr) return;
    PluginInstance* plugin = host->instance(*object);
    if (plugin == nullptr || plugin->pointerLevel() <= below) return;
    const gfx::Rect bounds = presenter_.objectBounds(*object);
    plugin->pointer(event, x - bounds.left, y - bounds.top);
    presenter_.invalidate(bounds);
}

void Interaction::rightButton(int x, int y, PluginEvent event) {
    lastPointer_ = {x, y};
    // Only Plug-in objects of the current page take the right button.
    Page* page = presenter_.stage().currentPage();
    if (page == nullptr) return;
    // Objects are tried from the end of the list; hidden ones are skipped and only the first whose
    // bounds hold the point gets the event.
    for (auto it = page->objects.rbegin(); it != page->objects.rend(); ++it) {
        ObjectRecord& object = *it;
        if (object.kind != KIND_PLUGIN || object.hidden != 0) continue;
        const gfx::Rect bounds = presenter_.objectBounds(object);
        if (x < bounds.left || x >= bounds.right || y < bounds.top || y >= bounds.bottom) continue;
        toPlugin(&object, event, x, y, 0);
        return;
    }
}

void Interaction::rightDown(int x, int y) { rightButton(x, y, PluginEvent::RightDown); }

void Interaction::rightUp(int x, int y) { rightButton(x, y, PluginEvent::RightUp); }

void Interaction::wheel(int x, int y, int notches) {
    // Zero notches do nothing.
    if (notches == 0) return;
    if (presenter_.listBoxes().wheel(x, y, notches)) return;
    Page* layers[3];
    const int n = layersTopDown(layers);
    for (int i = 0; i < n; ++i) {
        // The first layer with an object under the point takes the wheel; when that object is not
        // a Paragraph, nothing scrolls.
        ObjectRecord* object = hitTest(*layers[i], x, y);
        if (object == nullptr) continue;
        // A turn of one notch scrolls a Paragraph by three lines, as text views do.
        if (object->kind == KIND_PARAGRAPH) paragraphScroll(*object, -3 * notches);
        return;
    }
}

void Interaction::storeMatrixCell(ObjectRecord& object, int x, int y) {
    // The cell comes from picture 1's size and styleA and styleB at the object's top-left; with no
    // evaluator it is not stored.
    const CellPosition cell =
        matrixCellAt(x, y, object.rect.left, object.rect.top, 0, 0, object.picture(1).width,
                     object.picture(1).height, object.styleA, object.styleB);
    if (script::Evaluator* evaluator = presenter_.services().evaluator) {
        evaluator->variables().setNumber("MXCOL", cell.column);
        evaluator->variables().setNumber("MXROW", cell.row);
    }
}

void Interaction::performAction(ObjectRecord& object, int action, const std::string& target) {
    ClickActions* actions = services_.actions;
    MediaActions* media = services_.media;
    // Every action uses the pointer position of the last event.
    const gfx::Point at = lastPointer_;
    // Unknown action numbers do nothing. The page-switch cases break out to reevaluate the hot
    // object; every other case returns.
    switch (action) {
    case 5: {
        if (actions == nullptr) return;
        // The page to show: the argument after its first comma, or all of it.
        std::string page = object.actionArgument;
        // An argument "a,b,c" gives the page "b,c".
        if (const size_t comma = page.find(','); comma != std::string::npos)
            page = page.substr(comma + 1);
        actions->openProject(presenter_.expandPath(target), page);
        return;
    }
    case 6:
        if (actions != nullptr) actions->exitPlayer();
        return;
    case 7: presenter_.switchPage(at.x, at.y, 0, ""); break;
    case 8: presenter_.switchPage(at.x, at.y, 1, ""); break;
    case 9: presenter_.switchPage(at.x, at.y, 3, ""); break;
    case 10: presenter_.switchPage(at.x, at.y, 2, ""); break;
    // This switch passes −1 with the target; the others pass a fixed number and no name.
    case 11: presenter_.switchPage(at.x, at.y, -1, target); break;
    case 12:
        if (actions != nullptr) actions->minimise();
        return;
    case 13:
        if (target.empty()) {
            // ".mp3" lets the user choose music files; the object's script runs after.
            if (media) media->perform(".mp3");
            runScript(object.script);
        } else if (media) {
            media->perform(presenter_.expandPath(target));
        }
        return;
    case 14:
        if (media) media->stopStream();
        return;
    case 15:
        if (media) media->playOrResumeStream();
        return;
    case 16:
        if (media) media->togglePauseStream();
        return;
    case 17:
        // seekStream takes a signed offset: +10000 here, −10000 in the next case.
        if (media) media->seekStream(10000);
        return;
    case 18:
        if (media) media->seekStream(-10000);
        return;
    default: return;
    }
    // A page switch: what is under the pointer on the new page becomes hot.
    reevaluate(at.x, at.y);
}

// ---- cursor

void Interaction::updateCursor(ObjectRecord* hot) {
    // A Paragraph whose text is being dragged shows the grab cursor above all else; then comes the
    // hot object's own cursor, then the page's, and 0 when none is usable.
    for (const auto& [page, layer] : layers_) {
        (void)page;
        if (layer.scrolledParagraph != nullptr &&
            presenter_.stage().runtime(*layer.scrolledParagraph).scroll.textDragged) {
            showCursor(kGrabCursor);
            return;
        }
    }
    // A number outside 1-17, or one whose table entry is empty, shows nothing of its own.
    auto usable = [this](int32_t number) {
        // Usable means the number has a cursor table entry and, when cursorAvailable is set, that
        // it accepts the number.
        return document::cursorEntryForNumber(number).has_value() &&
               (!services_.cursorAvailable || services_.cursorAvailable(number));
    };
    // The object's cursor number is param6.
    if (hot != nullptr && showsOwnCursor(*hot) && usable(hot->param6)) {
        showCursor(hot->param6);
        return;
    }
    if (Page* page = presenter_.stage().currentPage()) {
        // The page's cursor setting goes through pageCursorNumber before the same check.
        const int32_t number = document::pageCursorNumber(page->pageCursor);
        if (usable(number)) {
            showCursor(number);
            return;
        }
    }
    showCursor(0);
}

void Interaction::showCursor(int cursor) {
    // An unchanged cursor is neither shown again nor logged.
    if (cursor == cursor_) return;
    cursor_ = cursor;
    if (services_.showCursor) services_.showCursor(cursor);
    if (services_.log == nullptr) return;
    // The grab cursor is logged by name and the others by number.
    if (cursor == kGrabCursor)
        services_.log->write("cursor", {{"cursor", "grab"}});
    else
        services_.log->write("cursor", {{"cursor", cursor}});
}

// ---- timers and the bubble

bool Interaction::onTimer(int id) {
    // Returns whether the timer belonged to this class; the bubble timer stops itself when it
    // fires, so it fires once per start.
    switch (id) {
    case TIMER_BUBBLE: {
        if (services_.loop) services_.loop->killTimer(TIMER_BUBBLE);
        BubbleHelp::Effect e = bubble_.delayElapsed();
        if (e.changed) {
            // The first paint after this draws it; the page under it repaints when it goes.
            presenter_.invalidate(gfx::Rect{bubble_.anchor().x, bubble_.anchor().y,
                                            bubble_.anchor().x + 1, bubble_.anchor().y + 1});
            if (services_.log)
                services_.log->write("tooltip", {{"text", bubble_.text()}, {"shown", true}});
        }
        return true;
    }
    // While a paragraph is held, each tick of this timer goes to paragraphRepeat.
    case TIMER_PARAGRAPH_REPEAT: paragraphRepeat(); return true;
    default: return false;
    }
}

// The bubble is painted last onto the finished frame, over the page, laid out against the client
// size.
void Interaction::paintOverlay(gfx::Surface& frame) {
    if (!bubble_.shown()) return;
    gfx::Canvas canvas(frame);
    const gfx::Size client = presenter_.clientSize();
    bubble_.paint(canvas, presenter_.services().fonts, client);
}

}  // namespace kvr::presentation
