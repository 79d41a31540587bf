// Objects as the commands see them: finding a command's target by name, showing and hiding
// (groups included), moving, and the mirror objects that show built-in values.
#include <cstdlib>
#include <optional>
#include <unordered_set>

#include "presentation/application_windows.h"
#include "presentation/flash_exchange.h"
#include "presentation/list_boxes.h"
#include "presentation/presenter.h"
#include "script/evaluator.h"

namespace kvr::presentation {

namespace {

// Member groups are followed at most this deep, and every object is visited once per
// operation: a group that contains itself (directly or through other groups) is not followed
// again.
constexpr int kMaxGroupDepth = 32;

}  // namespace

// Resolves an index suffix using the numbers of existing variables only, then lets the variable
// store expand the name as a text argument. The result is searched relative to the current page.
// Without an evaluator, the suffix is resolved with an empty lookup and the name is not expanded.
ObjectRecord* Presenter::findTarget(const std::string& rawName) {
    script::VariableStore* vars = services_.evaluator ? &services_.evaluator->variables() : nullptr;
    document::VariableNumber variableNumber;
    if (vars != nullptr) {
        variableNumber = [vars](const std::string& name) -> std::optional<double> {
            if (const script::Variable* v = vars->find(name)) return v->number;
            return std::nullopt;
        };
    }
    std::string name = document::ApplyIndexSuffix(rawName, variableNumber);
    if (vars != nullptr) name = vars->textArgument(name);
    return document::FindCommandTarget(project(), name, stage_.currentPage());
}

// Returns null when the name is not a matrix target name.
ObjectRecord* Presenter::findMatrixTarget(const std::string& rawName) {
    const std::optional<std::string> name = document::MatrixTargetName(rawName);
    return name ? findTarget(*name) : nullptr;
}

ObjectRecord* Presenter::findMirror(const std::string& name) {
    return document::FindMirrorObject(project(), name, stage_.currentPage());
}

// Does nothing when no mirror object has this name. The old bounds are invalidated before the text
// changes and the new bounds after measuring, because the object's size follows its text.
void Presenter::writeMirror(const std::string& name, const std::string& text) {
    ObjectRecord* object = findMirror(name);
    if (object == nullptr) return;
    // A Text object takes the size of its new text: both the old and the new place repaint.
    invalidate(gfx::inflate(objectBounds(*object), 2, 2));
    object->text = text;
    stage_.runtime(*object).layoutValid = false;
    measureObject(*object);
    invalidate(gfx::inflate(objectBounds(*object), 2, 2));
}

Page& Presenter::pageForHide(const std::string& name) {
    return document::FindPageForHide(project(), name, stage_.currentPage());
}

// Each call starts a fresh visited set, so one object is changed at most once per operation.
void Presenter::setHidden(Page& page, ObjectRecord& object, bool hidden) {
    VisitedObjects visited;
    setHiddenGuarded(page, object, hidden, 0, visited);
}

// The object is marked visited before its members are followed, which stops cycles. Members that
// are missing or already visited are skipped. Each member repaints after its change. A group
// reached at depth 32 is still hidden or shown itself, but its members are not followed.
void Presenter::setHiddenGuarded(Page& page, ObjectRecord& object, bool hidden, int depth,
                                 VisitedObjects& visited) {
    visited.insert(&object);
    if (object.kind == KIND_GROUP && depth < kMaxGroupDepth) {
        for (const std::string& member : object.lines) {
            ObjectRecord* m = Stage::findObjectOnPage(page, member, false);
            if (m == nullptr || visited.count(m) != 0) continue;
            setHiddenGuarded(page, *m, hidden, depth + 1, visited);
            invalidate(gfx::inflate(objectBounds(*m), 2, 2));
        }
    }
    // Showing an object cancels any fade running on it.
    if (!hidden) cancelFade(object);
    object.hidden = hidden ? 1 : 0;
    if (object.kind == KIND_APPLICATION_WINDOW) appWindows_->show(object, !hidden);
    showGif(object, !hidden);
    showEffect(object, !hidden);
    showVisualization(object, !hidden);
    if (object.kind == KIND_LIST_BOX) listBoxes_->setShown(object, !hidden);
    // A Flash object shown on its page gets its player now, when it has none yet.
    if (object.kind == KIND_FLASH && !hidden && services_.flash != nullptr &&
        &page == stage_.currentPage())
        services_.flash->show(object);
}

void Presenter::moveObject(Page& page, ObjectRecord& object, int left, int top, bool sizeChanged) {
    VisitedObjects visited;
    moveGuarded(page, object, left, top, sizeChanged, 0, visited);
}

void Presenter::moveGuarded(Page& page, ObjectRecord& object, int left, int top, bool sizeChanged,
                            int depth, VisitedObjects& visited) {
    visited.insert(&object);
    if (object.kind == KIND_GROUP) {
        // A group without members does not move, not even its own rectangle.
        if (object.lines.empty()) return;
        if (depth < kMaxGroupDepth) {
            for (const std::string& member : object.lines) {
                ObjectRecord* m = Stage::findObjectOnPage(page, member, false);
                if (m == nullptr || visited.count(m) != 0) continue;
                // Members keep their offset from the group's old corner. A group at (100,50) moved
                // to (120,40) moves a member at (130,70) to (150,60). The sum is taken in 64 bits
                // and clamped, and it needs the group's rectangle still unchanged.
                const long long ml = static_cast<long long>(m->rect.left) + left - object.rect.left;
                const long long mt = static_cast<long long>(m->rect.top) + top - object.rect.top;
                invalidate(gfx::inflate(objectBounds(*m), 1, 1));
                moveGuarded(page, *m, gfx::clampCoord(ml), gfx::clampCoord(mt), false, depth + 1,
                            visited);
                invalidate(gfx::inflate(objectBounds(*m), 1, 1));
            }
        }
    }
    // Width and height are kept, so a rectangle from 10 to 60 moved to left 100 ends at 150. The
    // far edges are clamped to the coordinate range.
    const long long width = static_cast<long long>(object.rect.right) - object.rect.left;
    const long long height = static_cast<long long>(object.rect.bottom) - object.rect.top;
    object.rect.left = left;
    object.rect.top = top;
    object.rect.right = gfx::clampCoord(left + width);
    object.rect.bottom = gfx::clampCoord(top + height);
    if (object.kind == KIND_BITMAP || object.kind == KIND_POLYGON ||
        object.kind == KIND_OUTLINE_HOT_SPOT)
        followPicture(object, sizeChanged);
    (void)sizeChanged;  // picture views and hosted windows follow once those components exist
    stage_.runtime(object).layoutValid = false;
}

// Normalized, so a rectangle stored backwards still gives ordered edges.
gfx::Rect Presenter::objectBounds(ObjectRecord& object) {
    return gfx::normalized(
        gfx::Rect{object.rect.left, object.rect.top, object.rect.right, object.rect.bottom});
}

// The area is clipped to the client area and added to the single pending rectangle. Two far-apart
// areas therefore grow it to their bounding box.
void Presenter::invalidate(const gfx::Rect& area) {
    const gfx::Size size = clientSize();
    const gfx::Rect clipped = gfx::intersect(area, gfx::Rect{0, 0, size.cx, size.cy});
    invalid_ = gfx::unite(invalid_, clipped);
}

void Presenter::invalidateAll() {
    const gfx::Size size = clientSize();
    invalid_ = gfx::Rect{0, 0, size.cx, size.cy};
}

// The client size set on the presenter wins. Otherwise the project's window size is used, with
// negative values raised to 0.
gfx::Size Presenter::clientSize() const {
    if (clientSize_) return *clientSize_;
    const auto& s = stage_.project().settings;
    return gfx::Size{std::max(0, s.windowWidth), std::max(0, s.windowHeight)};
}

}  // namespace kvr::presentation
