// Audio visualization objects on the pages: each gets its display on its first page entry and
// keeps it until the document closes; its window timer (10 to 99, `styleD`, every `styleB` ms)
// runs while its page is shown and the object is not hidden, and each tick that changes the
// picture repaints the object.
#include "presentation/painters.h"
#include "presentation/presenter.h"
#include "presentation/visualization_display.h"

namespace kvr::presentation {

namespace {

// A styleB below this, zero or negative included, runs every 10 ms.
constexpr uint32_t kShortestTimerMs = 10;

bool isObjectTimer(int id) { return id >= 10 && id <= 99; }

uint32_t intervalOf(const ObjectRecord& object) {
    // Example: styleB 5 gives 10 ms; styleB 40 gives 40 ms.
    return object.styleB < static_cast<int32_t>(kShortestTimerMs)
               ? kShortestTimerMs
               : static_cast<uint32_t>(object.styleB);
}

}  // namespace

VisualizationDisplay* Presenter::visualizationOf(ObjectRecord& object) {
    if (object.kind != KIND_AUDIO_VISUALIZATION) return nullptr;
    return stage_.runtime(object).visualization.get();
}

void Presenter::enterVisualization(ObjectRecord& object) {
    if (object.kind != KIND_AUDIO_VISUALIZATION) return;
    ObjectRuntime& rt = stage_.runtime(object);
    // The display is made once and kept across page entries; later entries only restart the timer.
    if (!rt.visualization)
        rt.visualization = std::make_shared<VisualizationDisplay>(object, services_.audio);
    // An id outside 10 to 99 means the object never ticks.
    if (object.hidden == 0 && isObjectTimer(object.styleD))
        startTimer(object.styleD, intervalOf(object));
}

void Presenter::showVisualization(ObjectRecord& object, bool shown) {
    // Showing and hiding only start and stop the timer; the display is kept.
    if (object.kind != KIND_AUDIO_VISUALIZATION || !isObjectTimer(object.styleD)) return;
    if (shown)
        startTimer(object.styleD, intervalOf(object));
    else
        killTimer(object.styleD);
}

void Presenter::stopVisualizations(Page& page) {
    for (const ObjectRecord& object : page.objects)
        if (object.kind == KIND_AUDIO_VISUALIZATION && isObjectTimer(object.styleD))
            killTimer(object.styleD);
}

bool Presenter::visualizationTick(int id) {
    if (!isObjectTimer(id)) return false;
    bool owned = false;
    // Several objects may share one timer id; each visible one is refreshed.
    for (Page* page : {stage_.currentPage(), &stage_.masterPage(), &stage_.masterLayer()}) {
        if (page == nullptr) continue;
        for (ObjectRecord& object : page->objects) {
            if (object.kind != KIND_AUDIO_VISUALIZATION || object.styleD != id) continue;
            owned = true;
            VisualizationDisplay* display = visualizationOf(object);
            // Hidden objects, objects with styleC set and objects without a display still claim
            // the tick, so it counts as handled even when nothing repaints.
            if (display == nullptr || object.hidden != 0 || object.styleC != 0) continue;
            if (display->refresh(services_.audio)) invalidate(objectBounds(object));
        }
    }
    return owned;
}

void paintVisualization(PaintContext& pc, DrawTarget& t) {
    const VisualizationDisplay* display = t.runtime.visualization.get();
    if (display == nullptr || !display->picture().valid()) return;
    const gfx::Surface& picture = display->picture();
    const gfx::Rect r = t.eff;
    // Sizes are taken in 64 bits so extreme coordinates cannot overflow; a size equal to the
    // picture's copies it 1:1, any other stretches it, with clampCoord bringing the size back into
    // range.
    const int64_t w = static_cast<int64_t>(r.right) - r.left;
    const int64_t h = static_cast<int64_t>(r.bottom) - r.top;
    if (w == picture.width() && h == picture.height())
        pc.canvas.bitBlt(r.left, r.top, picture.width(), picture.height(), picture, 0, 0);
    else
        pc.canvas.stretchBlt(r.left, r.top, gfx::clampCoord(w), gfx::clampCoord(h), picture, 0, 0,
                             picture.width(), picture.height());
}

}  // namespace kvr::presentation
