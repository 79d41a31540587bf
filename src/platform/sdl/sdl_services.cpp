/*
 * SDL versions of three platform services: a modal message box, clipboard text and audio output.
 * SdlMessages::show turns a set of buttons into SDL button data and maps the chosen index back to
 * an Answer. SdlClipboard copies SDL's clipboard text and frees SDL's copy. SdlAudioDevice opens
 * an SDL device whose static callback, feed, clears each buffer and hands it to the player's
 * AudioCallback as a count of frames. open() must run before feed can be called, and close() stops
 * the device and drops the callback.
 */
#include <cstring>
#include <vector>

#include "platform/desktop_dialogs.h"
#include "platform/sdl/sdl_internal.h"

namespace kvr::platform::sdl {

// --- message boxes

Answer SdlMessages::show(const MessageRequest& request) {
    // Each button's SDL id is its index here, so the chosen id maps straight back to its Answer.
    std::vector<std::pair<Answer, const char*>> buttons;
    switch (request.buttons) {
    case Buttons::Ok: buttons = {{Answer::Ok, "OK"}}; break;
    case Buttons::OkCancel: buttons = {{Answer::Ok, "OK"}, {Answer::Cancel, "Cancel"}}; break;
    case Buttons::YesNo: buttons = {{Answer::Yes, "Yes"}, {Answer::No, "No"}}; break;
    case Buttons::YesNoCancel:
        buttons = {{Answer::Yes, "Yes"}, {Answer::No, "No"}, {Answer::Cancel, "Cancel"}};
        break;
    case Buttons::RetryCancel:
        buttons = {{Answer::Retry, "Retry"}, {Answer::Cancel, "Cancel"}};
        break;
    case Buttons::AbortRetryIgnore:
        buttons = {{Answer::Abort, "Abort"}, {Answer::Retry, "Retry"}, {Answer::Ignore, "Ignore"}};
        break;
    }
    std::vector<SDL_MessageBoxButtonData> data;
    for (size_t i = 0; i < buttons.size(); ++i) {
        Uint32 flags = 0;
        // Return picks the first button; Escape picks Cancel or No, or the only button of a
        // single-button box, and in YesNoCancel both No and Cancel carry the Escape flag.
        if (i == 0) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (buttons[i].first == Answer::Cancel || buttons[i].first == Answer::No ||
            buttons.size() == 1)
            flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back(SDL_MessageBoxButtonData{flags, static_cast<int>(i), buttons[i].second});
    }
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    if (request.icon == Icon::Warning) flags = SDL_MESSAGEBOX_WARNING;
    if (request.icon == Icon::Error) flags = SDL_MESSAGEBOX_ERROR;
    std::string caption = request.caption.empty() ? kDefaultCaption : request.caption;
    SDL_MessageBoxData box{};
    // Left-to-right keeps the buttons in the order listed above.
    box.flags = flags | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    box.title = caption.c_str();
    box.message = request.text.c_str();
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();
    (void)window_;  // parented boxes can end up behind a topmost window on X11; keep them free
    int chosen = -1;
    // If SDL fails or returns no valid button (chosen stays -1 when the box is closed without
    // one), a single OK box answers Ok and every other set answers defaultAnswer.
    if (SDL_ShowMessageBox(&box, &chosen) != 0 || chosen < 0 ||
        chosen >= static_cast<int>(buttons.size()))
        return request.buttons == Buttons::Ok ? Answer::Ok : defaultAnswer(request.buttons);
    return buttons[static_cast<size_t>(chosen)].first;
}

// --- clipboard

std::string SdlClipboard::text() {
    // SDL returns an allocated string that may be null; it is copied into a std::string and then
    // freed.
    char* t = SDL_GetClipboardText();
    std::string out = t ? t : "";
    SDL_free(t);
    return out;
}

void SdlClipboard::setText(const std::string& text) { SDL_SetClipboardText(text.c_str()); }

// --- audio device

void SdlAudioDevice::feed(void* self, Uint8* stream, int len) {
    // SDL calls this on its audio thread with the userdata set in open(), which is this device.
    auto* d = static_cast<SdlAudioDevice*>(self);
    // Silence goes in first, so a missing callback, or one that fills only part of the buffer,
    // leaves quiet output.
    std::memset(stream, 0, static_cast<size_t>(len));
    // Frames are bytes divided by 2 bytes per 16-bit sample times the channel count: 4096 bytes in
    // stereo gives 1024 frames; the channel count comes from format_, which open() sets.
    int frames = len / (2 * d->format_.channels);
    if (d->callback_) d->callback_(reinterpret_cast<int16_t*>(stream), frames);
}

bool SdlAudioDevice::open(const AudioFormat& wanted, AudioCallback callback, std::string& error) {
    // Reopening closes any earlier device first.
    close();
    // The audio subsystem is started only when it is not already running.
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("no audio device is available (") + SDL_GetError() + ")";
        return false;
    }
    // The callback is stored before the device is opened and unpaused, so feed never runs before
    // it is set.
    callback_ = std::move(callback);
    SDL_AudioSpec want{}, have{};
    want.freq = wanted.sampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(wanted.channels);
    want.samples = static_cast<Uint16>(wanted.frames);
    want.callback = &SdlAudioDevice::feed;
    want.userdata = this;
    // SDL converts to the device's own rate and layout: the mixer always runs at the asked format.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        error = std::string("the audio device cannot be opened (") + SDL_GetError() + ")";
        // A device that failed to open holds no callback.
        callback_ = nullptr;
        return false;
    }
    // feed reads the channel count from this saved format, so it must match the device SDL
    // actually opened.
    format_ = AudioFormat{have.freq, have.channels, have.samples};
    // Unpausing starts the callbacks.
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlAudioDevice::close() {
    if (device_) SDL_CloseAudioDevice(device_);
    device_ = 0;
    callback_ = nullptr;
}

}  // namespace kvr::platform::sdl
