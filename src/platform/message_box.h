// Modal message boxes as the rest of the player sees them.
//
// Readers, the script engine and the commands never print: every message meant for the
// author or the user goes through a MessageSink. The player's backends show it as a modal box
// (SDL) or record it and answer from the session script (headless); tools collect it.
#pragma once

#include <deque>
#include <string>
#include <vector>

namespace kvr::platform {

// The caption a box gets when its sender does not name one.
inline constexpr const char* kDefaultCaption = "Korvander Player";

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class Answer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };
enum class Icon { None, Information, Warning, Error, Question };

struct MessageRequest {
    std::string text;
    std::string caption;  // empty: kDefaultCaption
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    bool systemModal = false;
};

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // Shows the box and returns the button the user chose. Blocks until it is closed.
    virtual Answer show(const MessageRequest& request) = 0;

    // Shorthand for a plain OK box.
    void inform(std::string text, std::string caption = {}, Icon icon = Icon::None) {
        show(MessageRequest{std::move(text), std::move(caption), Buttons::Ok, icon, false});
    }
};

// Names used in logs and JSON output: "OK", "OKCancel", "YesNo" ...; "OK", "Yes", "No" ...
const char* buttonsName(Buttons buttons);
const char* answerName(Answer answer);
// "none", "information", "warning", "error", "question".
const char* iconName(Icon icon);
// Parses an answer name ("OK", "Yes", "No", "Cancel", "Retry", "Abort", "Ignore"),
// case-insensitive.
bool parseAnswer(const std::string& name, Answer& out);
// The answer a box gets when nobody chooses: its first button.
Answer defaultAnswer(Buttons buttons);
// Whether `answer` is one of the buttons of `buttons`.
bool offers(Buttons buttons, Answer answer);

// Keeps every box it is shown, in order, and answers from a queue (then the box's first button).
// Used by the tools, by the headless backend and by tests.
class RecordingMessageSink : public MessageSink {
public:
    struct Entry {
        MessageRequest request;
        Answer answer;
    };

    Answer show(const MessageRequest& request) override;
    void queueAnswer(Answer answer) { answers_.push_back(answer); }
    // Answer every question (a box with Yes) with this, once the queue is empty.
    void setQuestionAnswer(Answer answer) {
        questionAnswer_ = answer;
        hasQuestionAnswer_ = true;
    }

    const std::vector<Entry>& entries() const { return entries_; }
    void clear() { entries_.clear(); }

private:
    std::deque<Answer> answers_;
    std::vector<Entry> entries_;
    Answer questionAnswer_ = Answer::Yes;
    bool hasQuestionAnswer_ = false;
};

}  // namespace kvr::platform
