// The window's message queue as the script runner sees it.
//
// Commands that wait and infinite loops keep the player alive by handing the queue to the event
// loop, which dispatches what is waiting (timers, pointer, keys); those handlers may start nested
// script runs. The event loop implements this interface.
#pragma once

namespace kvr::script {

class MessagePump {
public:
    virtual ~MessagePump() = default;
    // Handles every message waiting now. Returns false when a quit message was found (it stays
    // queued for the outer loop): the script must stop.
    virtual bool dispatchPending() = 0;
};

// A pump with nothing to dispatch: for tools and tests without an event loop.
class IdleMessagePump : public MessagePump {
public:
    bool dispatchPending() override { return true; }
};

}  // namespace kvr::script
