// The smaller platform services: clipboard, file and colour dialogs, launching programs and
// documents, and the audio device.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kvr::platform {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual std::string text() = 0;  // empty when the clipboard holds no text
    virtual void setText(const std::string& text) = 0;
};

// A clipboard that lives inside the process (headless runs and tests).
class MemoryClipboard : public Clipboard {
public:
    std::string text() override { return text_; }
    void setText(const std::string& text) override { text_ = text; }

private:
    std::string text_;
};

struct FileDialogRequest {
    std::string title;
    std::string folder;    // initial folder; empty: the current one
    std::string fileName;  // suggested name
    // Filters as pairs of description and patterns ("Text files", "*.txt;*.log").
    std::vector<std::pair<std::string, std::string>> filters;
};

// Modal dialogs. Every call returns nothing when the user cancels.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual std::optional<std::string> openFile(const FileDialogRequest& request) = 0;
    virtual std::optional<std::string> saveFile(const FileDialogRequest& request) = 0;
    virtual std::optional<std::string> chooseFolder(const std::string& title,
                                                    const std::string& folder) = 0;
    // Colours are 0x00BBGGRR.
    virtual std::optional<uint32_t> chooseColour(uint32_t initial) = 0;
    // Whether editList below is answered here (the headless backend answers it from the
    // session); otherwise the player draws its own list editor.
    virtual bool hasListEditor() const { return false; }
    // Lets the user edit a list of texts, one a line (the song list's editor); the edited list,
    // or nothing when cancelled. Without an editor every edit counts as cancelled.
    virtual std::optional<std::vector<std::string>> editList(
        const std::string& title, const std::vector<std::string>& entries) {
        (void)title;
        (void)entries;
        return std::nullopt;
    }
};

struct LaunchRequest {
    std::string program;  // a program to run, or a document to open with its viewer
    std::vector<std::string> arguments;
    std::string workingFolder;  // empty: the player's current folder
    bool document = false;      // open with the desktop's default application
    bool wait = false;          // wait until the program ends
};

struct LaunchResult {
    bool started = false;
    int exitCode = -1;  // when waited for
    int processId = 0;
    std::string error;  // why it did not start
};

class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    virtual LaunchResult launch(const LaunchRequest& request) = 0;
};

// Runs programs with posix_spawn (no shell in between); documents go to xdg-open.
class PosixProcessLauncher : public ProcessLauncher {
public:
    LaunchResult launch(const LaunchRequest& request) override;
};

struct AudioFormat {
    int sampleRate = 44100;
    int channels = 2;
    int frames = 1024;  // frames per callback
};

// Fills `frames` interleaved 16-bit frames; called on the device's own thread.
using AudioCallback = std::function<void(int16_t* samples, int frames)>;

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    // Opens the device; on failure returns false and sets `error`.
    virtual bool open(const AudioFormat& wanted, AudioCallback callback, std::string& error) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual AudioFormat format() const = 0;
    virtual const char* name() const = 0;
    // True when the callback runs on the player's own thread, pulled as its clock advances,
    // rather than on a real-time thread of the device.
    virtual bool pulledByClock() const { return false; }
};

// Takes samples and drops them (headless runs, and machines without a sound device).
class NullAudioDevice : public AudioDevice {
public:
    bool open(const AudioFormat& wanted, AudioCallback callback, std::string& error) override;
    void close() override;
    bool isOpen() const override { return open_; }
    AudioFormat format() const override { return format_; }
    const char* name() const override { return "null"; }
    bool pulledByClock() const override { return true; }
    // Pulls `frames` frames through the callback (the headless clock calls this as it advances).
    void pull(int frames);

private:
    bool open_ = false;
    AudioFormat format_;
    AudioCallback callback_;
    std::vector<int16_t> buffer_;
};

}  // namespace kvr::platform
