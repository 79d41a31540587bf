/*
 * Converts the message-box enums to the names used in logs and back, knows which answers each
 * button set offers and which is its first, and answers boxes for RecordingMessageSink.
 * RecordingMessageSink::show picks a reply from its queue, then from defaultAnswer and offers once
 * the queue is empty.
 */
#include "platform/message_box.h"

#include "base/ascii.h"

namespace kvr::platform {

const char* buttonsName(Buttons buttons) {
    switch (buttons) {
    case Buttons::Ok: return "OK";
    case Buttons::OkCancel: return "OKCancel";
    case Buttons::YesNo: return "YesNo";
    case Buttons::YesNoCancel: return "YesNoCancel";
    case Buttons::RetryCancel: return "RetryCancel";
    case Buttons::AbortRetryIgnore: return "AbortRetryIgnore";
    }
    // Reached only for a value outside the enum, which then reads as the plain OK set.
    return "OK";
}

const char* answerName(Answer answer) {
    switch (answer) {
    case Answer::Ok: return "OK";
    case Answer::Cancel: return "Cancel";
    case Answer::Yes: return "Yes";
    case Answer::No: return "No";
    case Answer::Retry: return "Retry";
    case Answer::Abort: return "Abort";
    case Answer::Ignore: return "Ignore";
    }
    return "OK";
}

const char* iconName(Icon icon) {
    switch (icon) {
    case Icon::None: return "none";
    case Icon::Information: return "information";
    case Icon::Warning: return "warning";
    case Icon::Error: return "error";
    case Icon::Question: return "question";
    }
    return "none";
}

// Compares against answerName's text for each of the seven answers, so "ok", "OK" and "Ok" all
// give Answer::Ok; with no match `out` is left as it was and false is returned.
bool parseAnswer(const std::string& name, Answer& out) {
    static const Answer all[] = {Answer::Ok,    Answer::Cancel, Answer::Yes,   Answer::No,
                                 Answer::Retry, Answer::Abort,  Answer::Ignore};
    for (Answer a : all) {
        if (ascii::equalsNoCase(name, answerName(a))) {
            out = a;
            return true;
        }
    }
    return false;
}

// Each set's leftmost button: YesNoCancel gives Yes, AbortRetryIgnore gives Abort.
Answer defaultAnswer(Buttons buttons) {
    switch (buttons) {
    case Buttons::Ok:
    case Buttons::OkCancel: return Answer::Ok;
    case Buttons::YesNo:
    case Buttons::YesNoCancel: return Answer::Yes;
    case Buttons::RetryCancel: return Answer::Retry;
    case Buttons::AbortRetryIgnore: return Answer::Abort;
    }
    return Answer::Ok;
}

bool offers(Buttons buttons, Answer answer) {
    switch (buttons) {
    case Buttons::Ok: return answer == Answer::Ok;
    case Buttons::OkCancel: return answer == Answer::Ok || answer == Answer::Cancel;
    case Buttons::YesNo: return answer == Answer::Yes || answer == Answer::No;
    case Buttons::YesNoCancel:
        return answer == Answer::Yes || answer == Answer::No || answer == Answer::Cancel;
    case Buttons::RetryCancel: return answer == Answer::Retry || answer == Answer::Cancel;
    case Buttons::AbortRetryIgnore:
        return answer == Answer::Abort || answer == Answer::Retry || answer == Answer::Ignore;
    }
    return false;
}

// Order of choice: the next queued answer, then the question answer if the box offers it, else the
// first button. With setQuestionAnswer(No) and an empty queue, a YesNo box gets No, but an Ok box
// still gets Ok because Ok does not offer No.
Answer RecordingMessageSink::show(const MessageRequest& request) {
    Answer answer = defaultAnswer(request.buttons);
    if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
    } else if (hasQuestionAnswer_ && offers(request.buttons, questionAnswer_)) {
        answer = questionAnswer_;
    }
    // Each box is recorded after its answer is chosen, whichever way that answer was found.
    entries_.push_back(Entry{request, answer});
    return answer;
}

}  // namespace kvr::platform
