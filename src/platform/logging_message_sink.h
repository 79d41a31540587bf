// Records every box in the event log, then hands it to the backend's own boxes.
#pragma once

#include "platform/event_log.h"
#include "platform/message_box.h"

namespace kvr::platform {

class LoggingMessageSink : public MessageSink {
public:
    LoggingMessageSink(MessageSink& inner, EventLog& log) : inner_(inner), log_(log) {}
    Answer show(const MessageRequest& request) override {
        Answer answer = inner_.show(request);
        log_.write("message_box",
                   {{"caption", request.caption.empty() ? kDefaultCaption : request.caption},
                    {"text", request.text},
                    {"buttons", buttonsName(request.buttons)},
                    {"icon", iconName(request.icon)},
                    {"answer", answerName(answer)},
                    {"answered_by", "user"}});
        return answer;
    }

private:
    MessageSink& inner_;
    EventLog& log_;
};

}  // namespace kvr::platform
