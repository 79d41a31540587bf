// The headless backend: the real player with a virtual clock and no display. Nothing waits for
// wall time; timers fire in order as the session script advances the clock. Boxes and dialogs
// are answered from queued answers and, with everything else a person would notice, recorded
// in the event log.
#pragma once

#include <cstdio>
#include <ctime>
#include <deque>
#include <functional>
#include <string>

#include "platform/backend.h"
#include "platform/headless/session_script.h"
#include "platform/timer_loop.h"

namespace kvr::platform::headless {

// Answers queued by the session script, one queue per kind of box or dialog.
struct AnswerQueues {
    std::deque<SessionStep> message, open, save, folder, colour, list;
    void push(const SessionStep& step);
};

// Virtual time: the clock only moves when the session script (or a nested pause) advances it,
// and timers fire in order at their due times.
class HeadlessLoop : public TimerLoop {
public:
    uint64_t now() const override { return now_; }
    // Runs timers until quit() or until nothing is left to run (at most one virtual hour).
    int run() override;
    void pump() override { dispatchDue(); }
    void pumpFor(uint32_t ms) override { advance(ms); }

    // Moves the clock forward by `ms`, handling posted messages and each timer at its due time.
    void advance(uint64_t ms);
    // Hands an input event to the handler and handles what it posted.
    void deliver(const InputEvent& event) { dispatchInput(event); }
    void requestClose() { dispatchCloseRequest(); }
    // A new run of the player starts (after the previous one quit).
    void reset() { clear(); }
    // Called with the new time whenever the clock moves (the audio device follows it).
    void setClockListener(std::function<void(uint64_t)> listener) {
        clockListener_ = std::move(listener);
    }

private:
    void moveClock(uint64_t to);
    uint64_t now_ = 0;
    std::function<void(uint64_t)> clockListener_;
};

// The audio device of a headless run: the mixer is pulled as the virtual clock advances, one
// sample frame per 1/44,100 s of virtual time, and what it gives is written to a 16-bit stereo
// WAV file (or dropped). While no mixer is attached the file receives silence, so that it always
// follows the clock.
class HeadlessAudioDevice : public AudioDevice {
public:
    ~HeadlessAudioDevice() override;
    // Writes the output to `path` from now on; false with one sentence in `error`.
    bool writeTo(const std::string& path, std::string& error);

    bool open(const AudioFormat& wanted, AudioCallback callback, std::string& error) override;
    void close() override;
    bool isOpen() const override { return open_; }
    AudioFormat format() const override { return format_; }
    const char* name() const override { return "headless"; }
    bool pulledByClock() const override { return true; }

    // Pulls the frames from the last call up to virtual time `ms`.
    void advanceTo(uint64_t ms);
    uint64_t framesPulled() const { return frames_; }

private:
    void writeHeader();
    bool open_ = false;
    AudioFormat format_;
    AudioCallback callback_;
    uint64_t frames_ = 0;
    std::vector<int16_t> buffer_;
    std::FILE* wav_ = nullptr;
    uint64_t dataBytes_ = 0;
};

class HeadlessWindow : public HostWindow {
public:
    HeadlessWindow(EventLog* log, Size screen) : log_(log), screen_(screen) {}

    void setCaption(const std::string& text) override;
    void setClientSize(Size size) override;
    Size clientSize() const override { return client_; }
    void setFrame(bool caption, bool minimiseBox) override;
    Size frameExtra() const override;
    void setLayer(WindowLayer layer) override;
    void moveTo(Point position) override;
    Point position() const override { return position_; }
    Size screenSize() const override { return screen_; }
    void setShape(const ShapeRegion& region) override;
    void show() override;
    void minimise() override;
    void restore() override;
    void bringToFront() override;
    void close() override;
    void setScale(int scale) override { scale_ = scale < 1 ? 1 : scale; }
    int scale() const override { return scale_; }
    void setFullscreen(bool on) override;
    bool fullscreen() const override { return fullscreen_; }
    void present(const FrameView& frame) override;
    const FrameCopy& lastFrame() const override { return frame_; }
    void capturePointer(bool on) override { captured_ = on; }
    void setCursor(SystemCursor cursor) override { cursor_ = cursor; }
    // The shape is logged by the player, which knows its number.
    void setCursorImage(const CursorImage&) override {}
    void showBackdrop(const FrameView& screen, bool topmost) override;
    void minimiseBackdrop() override;
    bool hasBackdrop() const override { return backdrop_; }

    bool shown() const { return shown_; }
    bool captured() const { return captured_; }
    SystemCursor cursor() const { return cursor_; }
    int presentCount() const { return presents_; }

private:
    void change(const std::string& what, nlohmann::ordered_json fields);
    EventLog* log_;
    Size screen_;
    Size client_{100, 100};
    Point position_;
    std::string caption_;
    bool hasCaption_ = true, minimiseBox_ = true, shown_ = false, fullscreen_ = false;
    bool captured_ = false, backdrop_ = false, closed_ = false;
    WindowLayer layer_ = WindowLayer::Normal;
    size_t shapeRects_ = 0;
    int scale_ = 1;
    int presents_ = 0;
    SystemCursor cursor_ = SystemCursor::Arrow;
    FrameCopy frame_;
};

class HeadlessMessages : public MessageSink {
public:
    HeadlessMessages(EventLog* log, AnswerQueues* answers) : log_(log), answers_(answers) {}
    Answer show(const MessageRequest& request) override;

private:
    EventLog* log_;
    AnswerQueues* answers_;
};

class HeadlessDialogs : public Dialogs {
public:
    HeadlessDialogs(EventLog* log, AnswerQueues* answers) : log_(log), answers_(answers) {}
    std::optional<std::string> openFile(const FileDialogRequest& request) override;
    std::optional<std::string> saveFile(const FileDialogRequest& request) override;
    std::optional<std::string> chooseFolder(const std::string& title,
                                            const std::string& folder) override;
    std::optional<uint32_t> chooseColour(uint32_t initial) override;
    // The list editor is answered by the session's `answer list` steps.
    bool hasListEditor() const override { return true; }
    std::optional<std::vector<std::string>> editList(
        const std::string& title, const std::vector<std::string>& entries) override;

private:
    std::optional<std::string> path(std::deque<SessionStep>& queue, const char* kind,
                                    const std::string& title);
    EventLog* log_;
    AnswerQueues* answers_;
};

// Records programs and documents instead of starting them: a headless run never starts
// programs on the machine it runs on.
class HeadlessLauncher : public ProcessLauncher {
public:
    explicit HeadlessLauncher(EventLog* log) : log_(log) {}
    LaunchResult launch(const LaunchRequest& request) override;

private:
    EventLog* log_;
};

// The screen a headless window is on.
inline constexpr Size kHeadlessScreen{1920, 1080};

// The local date and time at virtual time 0: Saturday 3 February 2001, 04:05:06. A headless
// run's wall clock starts there and moves with the virtual clock, so clocks and dates in a
// session's log and snapshots are the same on every run.
std::tm headlessStartDate();

// The backend's init function: fills `platform` with the headless services (the loop is a
// HeadlessLoop, the window a HeadlessWindow, the audio device a HeadlessAudioDevice that writes
// to `options.audioOut` when it is set, the wall clock a FixedStartClock from headlessStartDate()
// on the loop's virtual time).
bool initHeadless(const BackendOptions& options, Platform& platform, std::string& error);
// The answer queues of a platform filled by initHeadless.
AnswerQueues& headlessAnswers(Platform& platform);

}  // namespace kvr::platform::headless
