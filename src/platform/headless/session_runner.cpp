/*
 * Plays a parsed session script on the headless backend, one step at a time. Each step becomes one
 * or more input events delivered to the headless loop, an advance of its clock, a dialog answer
 * queued for later, a snapshot, or a log entry. Pointer steps carry page pixels, and pointerEvent
 * also works out their screen position from the window's position and frame size. Once the player
 * is not running, steps other than start, wait and answer are skipped with a diagnostic, so the
 * loop always reaches the end of the script and logs session_end.
 */
#include "platform/headless/session_runner.h"

#include <cstdio>

#include "platform/headless/headless_backend.h"
#include "platform/headless/snapshot_file.h"

namespace kvr::platform::headless {

namespace {

// Builds a pointer event at the step's page position, with the step's button and a matching screen
// position.
InputEvent pointerEvent(InputEvent::Kind kind, const SessionStep& step, const HostWindow& window) {
    InputEvent e;
    e.kind = kind;
    e.x = step.x;
    e.y = step.y;
    e.button = step.button;
    // Where that page pixel is on the screen: the window position, the left border and the
    // caption bar.
    Size extra = window.frameExtra();
    // Half the extra width counts as the left border, and the rest of the extra height counts as
    // the caption. With frameExtra (16, 39), page point (10, 20) lands at position plus (18, 51).
    int border = extra.width / 2;
    e.screenX = window.position().x + border + step.x;
    e.screenY = window.position().y + (extra.height - border) + step.y;
    return e;
}

}  // namespace

int runSession(const SessionScript& script, Platform& platform, SessionPlayer& player,
               EventLog& log, std::FILE* diagnostics) {
    // The cast requires platform.loop to be the headless backend's HeadlessLoop.
    auto* loop = static_cast<HeadlessLoop*>(platform.loop.get());
    AnswerQueues& answers = headlessAnswers(platform);
    auto note = [&](const SessionStep& step, const std::string& text) {
        if (diagnostics)
            std::fprintf(diagnostics, "session line %d: %s\n", step.line, text.c_str());
    };

    for (const SessionStep& step : script.steps) {
        // The parser applies the same rule, so only a player that closed during the session can
        // trigger the skip.
        bool needsPlayer = step.kind != StepKind::Start && step.kind != StepKind::Wait &&
                           step.kind != StepKind::Answer;
        if (needsPlayer && !player.running()) {
            note(step, "the player has closed; step ignored");
            continue;
        }
        switch (step.kind) {
        case StepKind::Start:
            // A second start while the player is running is only noted, never restarted.
            if (player.running()) {
                note(step, "the player is already running; 'start' ignored");
                break;
            }
            player.start(step.args);
            break;
        // Time passes only through wait steps, which advance the loop by step.ms.
        case StepKind::Wait: loop->advance(step.ms); break;
        case StepKind::Move:
            loop->deliver(pointerEvent(InputEvent::Kind::PointerMove, step, *platform.window));
            break;
        case StepKind::Press:
            loop->deliver(pointerEvent(InputEvent::Kind::PointerDown, step, *platform.window));
            break;
        case StepKind::Release:
            loop->deliver(pointerEvent(InputEvent::Kind::PointerUp, step, *platform.window));
            break;
        case StepKind::Click:
            // The pointer first moves to the spot, so the press and release arrive where it
            // already is.
            loop->deliver(pointerEvent(InputEvent::Kind::PointerMove, step, *platform.window));
            loop->deliver(pointerEvent(InputEvent::Kind::PointerDown, step, *platform.window));
            loop->deliver(pointerEvent(InputEvent::Kind::PointerUp, step, *platform.window));
            break;
        case StepKind::DoubleClick:
            // The order a desktop reports a double click in: down, up, double click, up.
            loop->deliver(pointerEvent(InputEvent::Kind::PointerMove, step, *platform.window));
            loop->deliver(pointerEvent(InputEvent::Kind::PointerDown, step, *platform.window));
            loop->deliver(pointerEvent(InputEvent::Kind::PointerUp, step, *platform.window));
            loop->deliver(pointerEvent(InputEvent::Kind::DoubleClick, step, *platform.window));
            loop->deliver(pointerEvent(InputEvent::Kind::PointerUp, step, *platform.window));
            break;
        case StepKind::Wheel: {
            InputEvent e = pointerEvent(InputEvent::Kind::Wheel, step, *platform.window);
            e.wheel = step.wheel;
            loop->deliver(e);
            break;
        }
        case StepKind::Drop: {
            InputEvent e = pointerEvent(InputEvent::Kind::Drop, step, *platform.window);
            e.files = step.args;
            loop->deliver(e);
            break;
        }
        // The same event is reused for KeyUp after KeyDown, so both carry the same key and
        // modifiers.
        case StepKind::Key: {
            InputEvent e;
            e.kind = InputEvent::Kind::KeyDown;
            e.key = step.key;
            e.modifiers = step.modifiers;
            loop->deliver(e);
            // A printable key without Ctrl or Alt also types its character.
            if (step.key.size() == 1 && !(step.modifiers & (kModCtrl | kModAlt))) {
                InputEvent t;
                t.kind = InputEvent::Kind::Text;
                t.text = step.key;
                t.modifiers = step.modifiers;
                loop->deliver(t);
            } else if (step.key == "Space" && !(step.modifiers & (kModCtrl | kModAlt))) {
                InputEvent t;
                t.kind = InputEvent::Kind::Text;
                t.text = " ";
                loop->deliver(t);
            }
            e.kind = InputEvent::Kind::KeyUp;
            loop->deliver(e);
            break;
        }
        case StepKind::Type: {
            // One text event per character (UTF-8 sequences stay together).
            const std::string& s = step.text;
            // The lead byte gives the length: "é" is 0xC3 0xA9, and 0xC3 >= 0xC0 gives len 2. A
            // stray continuation byte counts as one character.
            for (size_t i = 0; i < s.size();) {
                size_t len = 1;
                unsigned char c = static_cast<unsigned char>(s[i]);
                if (c >= 0xF0)
                    len = 4;
                else if (c >= 0xE0)
                    len = 3;
                else if (c >= 0xC0)
                    len = 2;
                // A sequence cut off at the end of the text is sent as whatever bytes remain.
                if (i + len > s.size()) len = s.size() - i;
                InputEvent t;
                t.kind = InputEvent::Kind::Text;
                t.text = s.substr(i, len);
                loop->deliver(t);
                i += len;
            }
            break;
        }
        // The answer is queued before the dialog it is meant for opens.
        case StepKind::Answer: answers.push(step); break;
        case StepKind::Snapshot: {
            std::string error;
            // Before anything is presented, the frame is empty and writeSnapshot fails with
            // "nothing has been drawn yet".
            const FrameCopy& frame = platform.window->lastFrame();
            // A failed snapshot is noted and logged with its error, and the session goes on.
            if (!writeSnapshot(step.text, frame.view(), error)) {
                note(step, "snapshot '" + step.text + "' not written: " + error);
                log.write("snapshot", {{"file", step.text}, {"error", error}});
            } else {
                log.write("snapshot",
                          {{"file", step.text}, {"width", frame.width}, {"height", frame.height}});
            }
            break;
        }
        case StepKind::Vars: log.write("vars", {{"variables", player.variables()}}); break;
        }
    }
    // Logs whether the player is still running when the script ends.
    log.write("session_end", {{"running", player.running()}});
    return 0;
}

}  // namespace kvr::platform::headless
