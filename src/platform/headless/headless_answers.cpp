// Boxes, dialogs and launches of a headless run: answered from the session's queues, recorded.
#include <cstdio>
#include <optional>

#include "platform/headless/headless_backend.h"

namespace kvr::platform::headless {

namespace {

// The next answer the session queued for a kind of dialog, taken off its queue.
std::optional<SessionStep> takeAnswer(std::deque<SessionStep>& queue) {
    // Steps come off in the order the session queued them. An empty queue yields nullopt, which
    // callers treat as no session answer.
    if (queue.empty()) return std::nullopt;
    SessionStep step = std::move(queue.front());
    queue.pop_front();
    return step;
}

}  // namespace

// Starts from the box's default and replaces it only with a queued answer that the buttons offer.
// A queued answer is consumed even when it is rejected, so the next box does not see it. Without
// answer queues, every box takes its default.
Answer HeadlessMessages::show(const MessageRequest& request) {
    Answer answer = defaultAnswer(request.buttons);
    std::string by = "default";
    if (std::optional<SessionStep> step = answers_ ? takeAnswer(answers_->message) : std::nullopt) {
        if (offers(request.buttons, step->answer)) {
            answer = step->answer;
            by = "session";
        } else {
            // An answer the box does not offer: the box keeps its default, and the log says so.
            by = std::string("default (the box has no ") + answerName(step->answer) + " button)";
        }
    }
    // An empty caption is logged as kDefaultCaption.
    if (log_)
        log_->write("message_box",
                    {{"caption", request.caption.empty() ? kDefaultCaption : request.caption},
                     {"text", request.text},
                     {"buttons", buttonsName(request.buttons)},
                     {"icon", iconName(request.icon)},
                     {"answer", answerName(answer)},
                     {"answered_by", by}});
    return answer;
}

// Shared by the open, save and folder dialogs. A queued step answers with its text, or cancels
// when it is marked cancel. With nothing queued the dialog is cancelled, and the log records
// "cancel" answered by "default".
std::optional<std::string> HeadlessDialogs::path(std::deque<SessionStep>& queue, const char* kind,
                                                 const std::string& title) {
    std::optional<std::string> result;
    std::string by = "default";
    if (std::optional<SessionStep> step = takeAnswer(queue)) {
        by = "session";
        if (!step->cancel) result = step->text;
    }
    if (log_) {
        nlohmann::ordered_json f{{"kind", kind}, {"title", title}};
        f["answer"] = result ? nlohmann::ordered_json(*result) : nlohmann::ordered_json("cancel");
        f["answered_by"] = by;
        log_->write("dialog", f);
    }
    return result;
}

// Reads answers_ without a check, so these dialogs expect answer queues to have been given.
std::optional<std::string> HeadlessDialogs::openFile(const FileDialogRequest& request) {
    return path(answers_->open, "open", request.title);
}

std::optional<std::string> HeadlessDialogs::saveFile(const FileDialogRequest& request) {
    return path(answers_->save, "save", request.title);
}

std::optional<std::string> HeadlessDialogs::chooseFolder(const std::string& title,
                                                         const std::string&) {
    return path(answers_->folder, "folder", title);
}

// Cancelled unless a queued step gives a colour. The initial colour is masked to its low 24 bits
// before logging, so 0x12345678 is logged as 0x345678.
std::optional<uint32_t> HeadlessDialogs::chooseColour(uint32_t initial) {
    std::optional<uint32_t> result;
    std::string by = "default";
    if (std::optional<SessionStep> step = takeAnswer(answers_->colour)) {
        by = "session";
        if (!step->cancel) result = step->colour;
    }
    char text[16];
    if (log_) {
        nlohmann::ordered_json f{{"kind", "colour"}};
        std::snprintf(text, sizeof text, "0x%06X", initial & 0xFFFFFFu);
        f["initial"] = text;
        if (result) {
            std::snprintf(text, sizeof text, "0x%06X", *result);
            f["answer"] = text;
        } else {
            f["answer"] = "cancel";
        }
        f["answered_by"] = by;
        log_->write("dialog", f);
    }
    return result;
}

// The log holds the offered entries as well as the answer. A queued answer replaces the whole list
// and is moved out of the step.
std::optional<std::vector<std::string>> HeadlessDialogs::editList(
    const std::string& title, const std::vector<std::string>& entries) {
    std::optional<std::vector<std::string>> result;
    std::string by = "default";
    if (std::optional<SessionStep> step = takeAnswer(answers_->list)) {
        by = "session";
        if (!step->cancel) result = std::move(step->entries);
    }
    if (log_) {
        nlohmann::ordered_json f{{"kind", "list"}, {"title", title}, {"entries", entries}};
        f["answer"] = result ? nlohmann::ordered_json(*result) : nlohmann::ordered_json("cancel");
        f["answered_by"] = by;
        log_->write("dialog", f);
    }
    return result;
}

// Nothing is started: the request is logged and reported as started with exit code 0, so a caller
// that waits sees an immediate success.
LaunchResult HeadlessLauncher::launch(const LaunchRequest& request) {
    if (log_)
        log_->write("launch", {{"kind", request.document ? "document" : "program"},
                               {"target", request.program},
                               {"arguments", request.arguments},
                               {"folder", request.workingFolder},
                               {"wait", request.wait}});
    LaunchResult result;
    result.started = true;
    result.exitCode = 0;
    return result;
}

// The fields are set directly with no normalising call, so the weekday and day of year are filled
// in by hand to agree with the date. tm_year counts from 1900 and tm_mon from 0.
std::tm headlessStartDate() {
    std::tm start{};
    start.tm_year = 2001 - 1900;
    start.tm_mon = 1;
    start.tm_mday = 3;
    start.tm_wday = 6;
    start.tm_yday = 33;
    start.tm_hour = 4;
    start.tm_min = 5;
    start.tm_sec = 6;
    return start;
}

// Fails only when the audio file cannot be created, before platform is touched. The audio device
// and loop are created first so the clock listener and the log's clock can hold raw pointers to
// them. Those pointers stay valid after the unique_ptrs move into platform, because the objects
// themselves do not move.
bool initHeadless(const BackendOptions& options, Platform& platform, std::string& error) {
    auto audio = std::make_unique<HeadlessAudioDevice>();
    if (!options.audioOut.empty() && !audio->writeTo(options.audioOut, error)) return false;
    auto answers = std::make_shared<AnswerQueues>();
    auto loop = std::make_unique<HeadlessLoop>();
    loop->setClockListener([device = audio.get()](uint64_t now) { device->advanceTo(now); });
    if (options.log) {
        HeadlessLoop* raw = loop.get();
        options.log->setClock([raw] { return raw->now(); });
    }
    // options.log may be null; each headless service checks its log before writing.
    auto window = std::make_unique<HeadlessWindow>(options.log, kHeadlessScreen);
    window->setScale(options.scale);
    if (options.fullscreen) window->setFullscreen(true);
    platform.loop = std::move(loop);
    platform.window = std::move(window);
    platform.messages = std::make_unique<HeadlessMessages>(options.log, answers.get());
    platform.dialogs = std::make_unique<HeadlessDialogs>(options.log, answers.get());
    platform.clipboard = std::make_unique<MemoryClipboard>();
    platform.processes = std::make_unique<HeadlessLauncher>(options.log);
    platform.audio = std::move(audio);
    HeadlessLoop* virtualTime = static_cast<HeadlessLoop*>(platform.loop.get());
    platform.clock = std::make_unique<FixedStartClock>(
        headlessStartDate(), [virtualTime] { return virtualTime->now(); });
    // keepAlive owns the answer queues that the message and dialog services point to without
    // owning them, so the queues live as long as platform.
    platform.keepAlive = answers;
    return true;
}

// Valid only for a platform filled by initHeadless, whose keepAlive holds the AnswerQueues.
AnswerQueues& headlessAnswers(Platform& platform) {
    return *static_cast<AnswerQueues*>(platform.keepAlive.get());
}

}  // namespace kvr::platform::headless
