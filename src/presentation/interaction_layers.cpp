// The layers' part of pointer handling: the object under the pointer, hover and pressed states,
// the objects that hovering and pressing show and hide, and the run actions of a release.
#include <algorithm>

#include "base/ascii.h"
#include "presentation/hit_test.h"
#include "presentation/interaction.h"
#include "presentation/presenter.h"
#include "script/evaluator.h"

namespace kvr::presentation {

namespace {

constexpr int kShowAndHold = 0;
constexpr int kShow = 8;
constexpr int kHideOrHold = 9;
constexpr int kToggle = 10;

bool isMenuObject(const ObjectRecord& o) { return o.name.rfind("CBK_Menu", 0) == 0; }

// Whether a release of `action` with this argument starts a program or another player.
bool runsProgram(const ObjectRecord& o) {
    // Actions 1 to 4 always run a program; action 5 only with "NEW_WINDOW" (any case) alone or
    // before a comma. For example, "new_window,x" is true, while "NEW_WINDOWS" is false. A shorter
    // argument fails the comparison before index 10 is read.
    if (o.action >= 1 && o.action <= 4) return true;
    if (o.action != 5) return false;
    // "NEW_WINDOW" in the first ten characters, then the end or a comma.
    const std::string head = ascii::upper(o.actionArgument.substr(0, 10));
    if (head != "NEW_WINDOW") return false;
    return o.actionArgument.size() == 10 || o.actionArgument[10] == ',';
}

gfx::Rect boundsOf(const ObjectRecord& o) {
    // Normalizing keeps invalidation and menu tests right for rects stored with left/right or
    // top/bottom swapped.
    return gfx::normalized(gfx::Rect{o.rect.left, o.rect.top, o.rect.right, o.rect.bottom});
}

}  // namespace

// Fills `out` top-down with the master layer, the current page when there is one, then the master
// page, and returns 2 or 3 as the count used.
int Interaction::layersTopDown(Page* out[3]) {
    Stage& stage = presenter_.stage();
    int n = 0;
    out[n++] = &stage.masterLayer();
    if (Page* page = stage.currentPage()) out[n++] = page;
    out[n++] = &stage.masterPage();
    return n;
}

// Objects are tried from the back of the list to the front, so an object later in `objects` wins
// over one it overlaps; objects that `takesPointer` rejects are never hit.
ObjectRecord* Interaction::hitTest(Page& page, int x, int y) {
    Stage& stage = presenter_.stage();
    for (auto it = page.objects.rbegin(); it != page.objects.rend(); ++it) {
        ObjectRecord& o = *it;
        if (!takesPointer(o)) continue;
        // Only a shaped button's test depends on its state.
        const int state =
            o.kind == KIND_BITMAP_BUTTON && o.param2 != 0 ? stage.runtime(o).pointerState : 0;
        if (hitsObject(o, state, x, y, 0, true)) return &o;
    }
    return nullptr;
}

// Redraws only on a real change. This file uses 0 for an object that is not hot, 1 for hovered and
// 2 for pressed.
void Interaction::setState(ObjectRecord& object, int state) {
    ObjectRuntime& rt = presenter_.stage().runtime(object);
    if (rt.pointerState == state) return;
    rt.pointerState = state;
    redraw(object);
}

void Interaction::redraw(const ObjectRecord& object, int grow) {
    presenter_.invalidate(gfx::inflate(boundsOf(object), grow, grow));
}

// The hot object is no longer hot: the object its hovering showed goes back by its hover mode.
void Interaction::leaveHover(Page& page, LayerState& layer) {
    // The hover-shown object is restored only while a hot object exists, because its `overMode`
    // decides how; both fields are cleared at the end, so a second call does nothing.
    if (layer.hot != nullptr) setState(*layer.hot, 0);
    if (layer.hoverShown != nullptr && layer.hot != nullptr) {
        ObjectRecord& shown = *layer.hoverShown;
        switch (layer.hot->overMode) {
        case 0: presenter_.setHidden(page, shown, true); break;
        case 1: {
            // Drawn blended, it fades from full opacity; otherwise it goes at the first tick.
            const bool blended = shown.blend != 0;
            presenter_.startFade(page, shown, blended ? 1.0 : 0.0);
            break;
        }
        default: break;  // 2 and 3 leave it as it is
        }
        redraw(shown);
    }
    layer.hot = nullptr;
    layer.hoverShown = nullptr;
}

// The edit box comes first, then a thumb or text drag in progress, which keeps the scrolled
// paragraph even when the pointer leaves it; only after these does the hover change.
ObjectRecord* Interaction::layerMove(Page& page, int x, int y) {
    LayerState& layer = this->layer(page);
    ObjectRecord* object = hitTest(page, x, y);
    if (object != nullptr && object->kind == KIND_EDIT_BOX) {
        editMove(*object, x, y);
        return object;
    }
    if (layer.scrolledParagraph != nullptr &&
        presenter_.stage().runtime(*layer.scrolledParagraph).scroll.thumbDragged) {
        paragraphThumbDrag(layer, *layer.scrolledParagraph, y);
        return layer.scrolledParagraph;
    }
    if (object == nullptr) {
        leaveHover(page, layer);
        return nullptr;
    }
    // Moving within the same hot object neither replays its sound nor shows its hover target
    // again.
    if (object == layer.hot) return object;

    leaveHover(page, layer);
    layer.hot = object;
    // Pointer arriving with the button already down shows the object as pressed (2), not hovered
    // (1).
    setState(*object, layer.buttonDown ? 2 : 1);
    if (!object->overSound.empty() && services_.media != nullptr)
        services_.media->perform(object->overSound);
    // Skipped while a press target is held. Mode 4 runs the target's script; mode 3 hides the
    // target; any other mode shows it. In both cases it is remembered in `hoverShown` so
    // `leaveHover` can undo it.
    if (!object->overObject.empty() && layer.held == nullptr) {
        if (ObjectRecord* target = Stage::findObjectOnPage(page, object->overObject, false)) {
            if (object->overMode == 4) {
                runScript(target->script);
            } else {
                presenter_.setHidden(page, *target, object->overMode == 3);
                layer.hoverShown = target;
                redraw(*target);
            }
        }
    }
    return object;
}

// `second` marks the clickObject2 target. Held targets (`held`, `held2`) are hidden again by
// `layerRelease`, so mode 0 shows an object only while the button is down. Mode 9 without a second
// target holds it without showing it.
void Interaction::applyPressTarget(Page& page, LayerState& layer, ObjectRecord& target, int mode,
                                   bool second, bool hasSecondTarget) {
    switch (mode) {
    case kShowAndHold:
        presenter_.setHidden(page, target, false);
        (second ? layer.held2 : layer.held) = &target;
        break;
    case kShow: presenter_.setHidden(page, target, false); break;
    case kHideOrHold:
        if (!second && hasSecondTarget)
            presenter_.setHidden(page, target, true);
        else
            (second ? layer.held2 : layer.held) = &target;
        break;
    case kToggle: presenter_.setHidden(page, target, target.hidden == 0); break;
    default: {
        // Modes 1 to 7 are video operations, e.g. mode 3 gives `kOps[2]`, Pause. These return
        // early and skip the hover hiding and redraw below, as does any other unnamed mode.
        if (services_.media == nullptr || mode < 1 || mode > 7) return;
        static constexpr VideoOperation kOps[] = {
            VideoOperation::Play,        VideoOperation::Stop,         VideoOperation::Pause,
            VideoOperation::StepForward, VideoOperation::StepBackward, VideoOperation::DoubleRate,
            VideoOperation::HalveRate};
        services_.media->video(target, kOps[mode - 1]);
        return;
    }
    }
    // For the first target, an object shown by hovering is hidden so that it does not stay up
    // beside the press target; `layerRelease` shows it again when the release lands on the pressed
    // object.
    if (!second && layer.hoverShown != nullptr && layer.hoverShown != &target) {
        presenter_.setHidden(page, *layer.hoverShown, true);
        redraw(*layer.hoverShown);
    }
    redraw(target);
}

// Pop-up menus made of objects close when the press falls outside them.
void Interaction::closeMenus(Page& page, const ObjectRecord* pressed, int x, int y) {
    // Only visible objects whose names start with "CBK_Menu" are closed. A menu that is the
    // pressed object's click target stays open so the press can act on it.
    for (ObjectRecord& menu : page.objects) {
        if (!isMenuObject(menu) || menu.hidden != 0) continue;
        if (hitsObject(menu, 0, x, y, 1, false)) continue;
        if (pressed != nullptr && !pressed->clickObject.empty() &&
            pressed->clickObject == menu.name)
            continue;
        presenter_.setHidden(page, menu, true);
        redraw(menu);
    }
}

// Menus close and edit focus moves before anything else, so even a press on empty space (returning
// null) closes menus and unfocuses the edit box.
ObjectRecord* Interaction::layerPress(Page& page, int x, int y) {
    LayerState& layer = this->layer(page);
    ObjectRecord* object = hitTest(page, x, y);
    closeMenus(page, object, x, y);

    if (layer.focusedEdit != nullptr && layer.focusedEdit != object) {
        presenter_.stage().runtime(*layer.focusedEdit).edit.focused = false;
        redraw(*layer.focusedEdit);
        layer.focusedEdit = nullptr;
    }
    if (object == nullptr) {
        layer.buttonDown = false;
        return nullptr;
    }
    // No return here: a paragraph also goes through the button handling below, becoming hot and
    // pressed and running its click targets.
    if (object->kind == KIND_PARAGRAPH) {
        layer.scrolledParagraph = object;
        paragraphPress(page, layer, *object, x, y);
    }
    if (object->kind == KIND_EDIT_BOX) {
        editPress(*object, x, y);
        layer.focusedEdit = object;
        return object;
    }

    // A press without a move before it (a touch, a scripted press) still ends the old hover.
    if (layer.hot != object) leaveHover(page, layer);
    layer.hot = object;
    layer.pressed = object;
    layer.buttonDown = true;
    layer.pressOffset = {x - object->rect.left, y - object->rect.top};
    setState(*object, 2);

    if (!object->clickObject.empty()) {
        if (ObjectRecord* target = Stage::findObjectOnPage(page, object->clickObject, false))
            applyPressTarget(page, layer, *target, object->clickMode, false,
                             !object->clickObject2.empty());
    }
    if (!object->clickObject2.empty()) {
        if (ObjectRecord* target = Stage::findObjectOnPage(page, object->clickObject2, false)) {
            // Mode 1 for the second target plays video directly; every other mode goes through
            // `applyPressTarget` with `second` set.
            if (object->clickMode2 == 1 && services_.media != nullptr) {
                services_.media->video(*target, VideoOperation::Play);
            } else {
                applyPressTarget(page, layer, *target, object->clickMode2, true, true);
            }
        }
    }
    if (!object->clickSound.empty() && services_.media != nullptr)
        services_.media->perform(object->clickSound);
    return object;
}

// `action` and `target` are reset first, so callers see 0 and an empty string whenever no action
// applies.
ObjectRecord* Interaction::layerRelease(Page& page, int x, int y, int& action,
                                        std::string& target) {
    LayerState& layer = this->layer(page);
    ObjectRecord* object = hitTest(page, x, y);
    action = 0;
    target.clear();

    if (object != nullptr && object->kind == KIND_PARAGRAPH) paragraphRelease(*object);
    if (layer.scrolledParagraph != nullptr) paragraphRelease(*layer.scrolledParagraph);
    layer.scrolledParagraph = nullptr;
    if (object != nullptr && object->kind == KIND_EDIT_BOX) editRelease(*object, x, y);
    if (layer.focusedEdit != nullptr && layer.focusedEdit != object)
        editRelease(*layer.focusedEdit, x, y);

    ObjectRecord* const pressed = layer.pressed;
    // On release on the pressed object, the hover-shown object that the press hid is shown again.
    if (layer.held != nullptr) {
        presenter_.setHidden(page, *layer.held, true);
        redraw(*layer.held);
        if (object != nullptr && object == pressed && layer.hoverShown != nullptr) {
            presenter_.setHidden(page, *layer.hoverShown, false);
            redraw(*layer.hoverShown);
        }
    }
    if (layer.held2 != nullptr) {
        presenter_.setHidden(page, *layer.held2, true);
        redraw(*layer.held2);
    }
    layer.pressed = layer.held = layer.held2 = nullptr;
    layer.buttonDown = false;
    // A pressed object the pointer has left returns to hovered if it is still hot, else to normal.
    if (pressed != nullptr && pressed != object) setState(*pressed, pressed == layer.hot ? 1 : 0);

    if (object == nullptr) return nullptr;
    if (object->kind == KIND_EDIT_BOX) return object;
    setState(*object, 1);
    layer.hot = object;

    // Action 6 is reported with an empty target. Program runs are done here and reported as 0. Any
    // other nonzero action goes back to the caller with its target.
    if (object->action == 6) {
        action = 6;
    } else if (runsProgram(*object)) {
        // Starting a program takes a press and a release on the same object, like every other
        // click action.
        if (object == pressed) performRunAction(*object);
    } else if (object->action != 0) {
        action = object->action;
        target = object->actionTarget;
    }
    return object;
}

void Interaction::performRunAction(ObjectRecord& object) {
    int result = 0;
    if (services_.actions != nullptr) {
        const int mode = object.action == 5 ? 5 : object.action;
        // The launcher's result, or 0 without an actions service, is stored as CBK_ReturnVal in
        // the script variables and the mirror.
        result = services_.actions->launch(object.actionTarget, object.actionArgument, mode);
    }
    if (script::Evaluator* evaluator = presenter_.services().evaluator)
        evaluator->variables().setNumber("CBK_ReturnVal", result);
    presenter_.writeMirror("CBK_ReturnVal", std::to_string(result));
}

}  // namespace kvr::presentation
