// File, folder and colour dialogs of the desktop, run as helper programs (zenity, else kdialog)
// with their arguments passed directly (no shell). Without either helper a dialog says once
// that none is available and counts as cancelled.
#pragma once

#include "platform/message_box.h"
#include "platform/services.h"

namespace kvr::platform {

class DesktopDialogs : public Dialogs {
public:
    explicit DesktopDialogs(MessageSink* messages) : messages_(messages) {}
    std::optional<std::string> openFile(const FileDialogRequest& request) override;
    std::optional<std::string> saveFile(const FileDialogRequest& request) override;
    std::optional<std::string> chooseFolder(const std::string& title,
                                            const std::string& folder) override;
    std::optional<uint32_t> chooseColour(uint32_t initial) override;

private:
    enum class Tool { None, Zenity, KDialog };
    Tool tool();
    // Runs the helper; its first output line when it ends with status 0.
    std::optional<std::string> ask(const std::vector<std::string>& args);
    MessageSink* messages_;
    bool probed_ = false, reported_ = false;
    Tool tool_ = Tool::None;
};

// Reads "rgb(r,g,b)", "rgba(r,g,b,a)" or "#rrggbb" into 0x00BBGGRR.
std::optional<uint32_t> parseColourAnswer(const std::string& text);

}  // namespace kvr::platform
