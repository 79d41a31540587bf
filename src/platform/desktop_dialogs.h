// File, folder and colour dialogs of the desktop: the file chooser of xdg-desktop-portal where a
// portal answers on the session bus, else helper programs (zenity, else kdialog) run with their
// arguments passed directly (no shell). The portal has no colour chooser: colours always use a
// helper. Without any of them a dialog says once that none is available and counts as
// cancelled.
#pragma once

#include <memory>

#include "platform/message_box.h"
#include "platform/portal_file_chooser.h"
#include "platform/services.h"

namespace kvr::platform {

class DesktopDialogs : public Dialogs {
public:
    // `portalBus` empty: the session bus of the environment.
    explicit DesktopDialogs(MessageSink* messages, std::string portalBus = {})
        : messages_(messages), portal_(std::move(portalBus)) {}
    std::optional<std::string> openFile(const FileDialogRequest& request) override;
    std::optional<std::string> saveFile(const FileDialogRequest& request) override;
    std::optional<std::string> chooseFolder(const std::string& title,
                                            const std::string& folder) override;
    std::optional<uint32_t> chooseColour(uint32_t initial) override;
    // No list editor here: the player draws its own (hasListEditor stays false).

private:
    enum class Tool { None, Zenity, KDialog };
    // The file chooser of the portal, or null when none answers.
    PortalFileChooser* portal();
    // The helper program (zenity, else kdialog), probed once.
    Tool tool();
    // Runs the helper; its first output line when it ends with status 0.
    std::optional<std::string> ask(const std::vector<std::string>& args);
    // Runs the helper; its whole output when it ends with status 0.
    std::optional<std::string> run(const std::vector<std::string>& args);
    MessageSink* messages_;
    bool probed_ = false, reported_ = false;
    Tool tool_ = Tool::None;
    PortalFileChooser portal_;
};

// Reads "rgb(r,g,b)", "rgba(r,g,b,a)" or "#rrggbb" into 0x00BBGGRR.
std::optional<uint32_t> parseColourAnswer(const std::string& text);

}  // namespace kvr::platform
