/*
 * Turns SDL events into the player's InputEvent values and runs the loop that waits for them.
 * handle() skips events aimed at the backdrop window. It fills one InputEvent with page
 * coordinates, global screen coordinates, modifiers and key names, then passes it to the current
 * handler. File names dropped between SDL_DROPBEGIN and SDL_DROPCOMPLETE build up in droppedFiles_
 * and go out as a single Drop event. pump() drains pending events and then runs due queue work,
 * while pumpFor() and run() alternate pump() with waits of at most 50 ms, cut shorter by the
 * queue's next due time.
 */
#include <cctype>

#include "base/ascii.h"
#include "platform/sdl/sdl_internal.h"

namespace kvr::platform::sdl {

namespace {

// Pairs an SDL keycode with the name that handle() puts into InputEvent::key.
struct KeyName {
    SDL_Keycode code;
    const char* name;
};

// Keypad Enter shares "Return", and left and right modifier keys share one name each, so handlers
// cannot tell the sides apart; keyName scans this table linearly and the first match wins.
const KeyName kKeyNames[] = {
    {SDLK_RETURN, "Return"}, {SDLK_KP_ENTER, "Return"}, {SDLK_ESCAPE, "Escape"},
    {SDLK_TAB, "Tab"},       {SDLK_SPACE, "Space"},     {SDLK_BACKSPACE, "BackSpace"},
    {SDLK_DELETE, "Delete"}, {SDLK_INSERT, "Insert"},   {SDLK_HOME, "Home"},
    {SDLK_END, "End"},       {SDLK_PAGEUP, "PageUp"},   {SDLK_PAGEDOWN, "PageDown"},
    {SDLK_LEFT, "Left"},     {SDLK_RIGHT, "Right"},     {SDLK_UP, "Up"},
    {SDLK_DOWN, "Down"},     {SDLK_F1, "F1"},           {SDLK_F2, "F2"},
    {SDLK_F3, "F3"},         {SDLK_F4, "F4"},           {SDLK_F5, "F5"},
    {SDLK_F6, "F6"},         {SDLK_F7, "F7"},           {SDLK_F8, "F8"},
    {SDLK_F9, "F9"},         {SDLK_F10, "F10"},         {SDLK_F11, "F11"},
    {SDLK_F12, "F12"},       {SDLK_LSHIFT, "Shift"},    {SDLK_RSHIFT, "Shift"},
    {SDLK_LCTRL, "Control"}, {SDLK_RCTRL, "Control"},   {SDLK_LALT, "Alt"},
    {SDLK_RALT, "Alt"},      {SDLK_PAUSE, "Pause"},     {SDLK_CAPSLOCK, "CapsLock"},
};

// Named keys come from the table first; otherwise a printable ASCII keycode becomes a
// one-character lowercase string, for example the keycode of '1' gives "1"; anything else gives an
// empty string, which handle() takes as a key not to report.
std::string keyName(SDL_Keycode code) {
    for (const KeyName& k : kKeyNames)
        if (k.code == code) return k.name;
    // The range check comes before std::isprint, whose argument must fit an unsigned char, so
    // keycodes of 128 and above never reach it.
    if (code > 0 && code < 128 && std::isprint(code))
        return std::string(1, ascii::toLower(static_cast<char>(code)));
    return {};
}

// Folds SDL's left and right modifier bits into the player's flags: KMOD_SHIFT covers both Shift
// keys, and every other SDL modifier is dropped.
unsigned modifiers(Uint16 mod) {
    unsigned m = kModNone;
    if (mod & KMOD_SHIFT) m |= kModShift;
    if (mod & KMOD_CTRL) m |= kModCtrl;
    if (mod & KMOD_ALT) m |= kModAlt;
    return m;
}

}  // namespace

void SdlLoop::handle(const SDL_Event& e) {
    EventHandler* h = handler();
    if (!h) return;
    // A zero id means there is no backdrop window, and fromBackdrop is then false for every event.
    Uint32 backdrop = window_->backdropId();
    auto fromBackdrop = [&](Uint32 id) { return backdrop != 0 && id == backdrop; };
    InputEvent in;
    // Reads the global pointer position at the moment the event is handled, not when it was
    // queued.
    auto screen = [&] { SDL_GetGlobalMouseState(&in.screenX, &in.screenY); };
    switch (e.type) {
    case SDL_QUIT: h->onCloseRequest(); break;
    case SDL_WINDOWEVENT:
        if (fromBackdrop(e.window.windowID)) {
            // The backdrop takes no input; shown again when it comes back from the task bar.
            break;
        }
        // Only close, expose and resize matter here; exposure and resizing repaint the window's
        // last frame from its own copy.
        if (e.window.event == SDL_WINDOWEVENT_CLOSE)
            h->onCloseRequest();
        else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                 e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            window_->redraw();
        break;
    case SDL_MOUSEMOTION:
        if (fromBackdrop(e.motion.windowID)) break;
        in.kind = InputEvent::Kind::PointerMove;
        in.x = e.motion.x;
        in.y = e.motion.y;
        screen();
        h->onInput(in);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (fromBackdrop(e.button.windowID)) break;
        // Middle and extra buttons are dropped for both press and release.
        if (e.button.button != SDL_BUTTON_LEFT && e.button.button != SDL_BUTTON_RIGHT) break;
        in.button = e.button.button == SDL_BUTTON_LEFT ? PointerButton::Left : PointerButton::Right;
        in.x = e.button.x;
        in.y = e.button.y;
        // SDL button events carry no modifier state, so the current keyboard state is read
        // instead.
        in.modifiers = modifiers(static_cast<Uint16>(SDL_GetModState()));
        screen();
        // Releases are always PointerUp; presses with a click count of 1 or 3 come out as
        // PointerDown, and only a count of exactly 2 gives DoubleClick.
        if (e.type == SDL_MOUSEBUTTONUP)
            in.kind = InputEvent::Kind::PointerUp;
        else
            // The second press of a double click arrives as the double click itself.
            in.kind = e.button.clicks == 2 ? InputEvent::Kind::DoubleClick
                                           : InputEvent::Kind::PointerDown;
        h->onInput(in);
        break;
    case SDL_MOUSEWHEEL: {
        // Purely horizontal scrolling, where y is 0, is dropped.
        if (fromBackdrop(e.wheel.windowID) || e.wheel.y == 0) break;
        in.kind = InputEvent::Kind::Wheel;
        // Flipped (natural) scrolling is negated, so one physical direction always gives the same
        // sign: a flipped y of 1 becomes -1.
        in.wheel = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        int wx = 0, wy = 0;
        // This polled position is in window pixels, so toPage maps it to page pixels, unlike the
        // motion and button positions, which are taken from the event as they stand.
        SDL_GetMouseState(&wx, &wy);
        window_->toPage(wx, wy, in.x, in.y);
        screen();
        h->onInput(in);
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (fromBackdrop(e.key.windowID)) break;
        in.kind = e.type == SDL_KEYDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
        in.key = keyName(e.key.keysym.sym);
        in.modifiers = modifiers(e.key.keysym.mod);
        if (!in.key.empty()) h->onInput(in);
        break;
    // Each drag-and-drop session starts a fresh list.
    case SDL_DROPBEGIN: droppedFiles_.clear(); break;
    case SDL_DROPFILE:
        if (e.drop.file != nullptr) {
            // Long lists are cut rather than grown without bound.
            if (droppedFiles_.size() < 4096) droppedFiles_.emplace_back(e.drop.file);
            // SDL allocates the dropped name; it is copied first and then released with SDL_free,
            // whether or not it was kept.
            SDL_free(e.drop.file);
        }
        break;
    case SDL_DROPTEXT:
        if (e.drop.file != nullptr) SDL_free(e.drop.file);  // dragged text is not taken
        break;
    case SDL_DROPCOMPLETE: {
        // A drop onto the backdrop, or one with no files, is discarded and no event is sent.
        if (fromBackdrop(e.drop.windowID) || droppedFiles_.empty()) {
            droppedFiles_.clear();
            break;
        }
        in.kind = InputEvent::Kind::Drop;
        int wx = 0, wy = 0;
        SDL_GetMouseState(&wx, &wy);
        window_->toPage(wx, wy, in.x, in.y);
        screen();
        // A moved-from vector is valid but its contents are unspecified, so clear() leaves it
        // truly empty for the next drop.
        in.files = std::move(droppedFiles_);
        droppedFiles_.clear();
        h->onInput(in);
        break;
    }
    // Text events come because show() calls SDL_StartTextInput; they arrive alongside the key
    // events for the same keystrokes.
    case SDL_TEXTINPUT:
        in.kind = InputEvent::Kind::Text;
        in.text = e.text.text;
        h->onInput(in);
        break;
    default: break;
    }
}

// Draining stops as soon as quitting is set, so later events stay queued; dispatchDue runs once on
// each call, even when no event arrived.
void SdlLoop::pump() {
    SDL_Event e;
    while (!quitting() && SDL_PollEvent(&e)) handle(e);
    dispatchDue();
}

void SdlLoop::pumpFor(uint32_t ms) {
    uint64_t end = now() + ms;
    while (!quitting()) {
        pump();
        uint64_t t = now();
        if (t >= end) break;
        uint64_t wait = end - t;
        // The wait is shortened only when the next due time lies ahead: with the end 200 ms away
        // and work due in 30 ms it waits 30 ms; with nothing due it waits at most 50 ms and loops.
        if (auto due = queue().nextDue(); due && *due > t)
            wait = std::min<uint64_t>(wait, *due - t);
        SDL_Event e;
        // An event arriving during the wait is handled straight away; the 50 ms cap keeps the quit
        // check and untimed queue work from waiting longer.
        if (SDL_WaitEventTimeout(&e, static_cast<int>(std::min<uint64_t>(wait, 50)))) handle(e);
    }
}

int SdlLoop::run() {
    while (!quitting()) {
        pump();
        // Stops here so that a handler run inside pump() that asked to quit does not cost one more
        // wait.
        if (quitting()) break;
        int wait = 50;
        uint64_t t = now();
        // Queued messages, or work that is already due, give a wait of 0 and a non-blocking poll;
        // work due in 12 ms gives 12, and work due in 80 ms is capped at 50.
        if (queue().hasMessages())
            wait = 0;
        else if (auto due = queue().nextDue())
            wait = *due > t ? static_cast<int>(std::min<uint64_t>(*due - t, 50)) : 0;
        SDL_Event e;
        if (wait > 0 ? SDL_WaitEventTimeout(&e, wait) : SDL_PollEvent(&e)) handle(e);
    }
    return exitCode();
}

}  // namespace kvr::platform::sdl
