// The desktop's file chooser through xdg-desktop-portal (org.freedesktop.portal.FileChooser on
// the session bus): the dialog of the running desktop, also inside a sandbox. Each call blocks
// until the user answers, as a modal dialog does.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/services.h"

namespace kvr::platform {

class PortalFileChooser {
public:
    // `busAddress` empty: the session bus of the environment.
    explicit PortalFileChooser(std::string busAddress = {});
    ~PortalFileChooser();
    PortalFileChooser(const PortalFileChooser&) = delete;
    PortalFileChooser& operator=(const PortalFileChooser&) = delete;

    // Whether a portal with a file chooser answers on the bus (asked once, then remembered).
    bool available();

    // The chosen path, or nothing when the user cancelled or the portal failed.
    std::optional<std::string> openFile(const FileDialogRequest& request);
    std::optional<std::string> saveFile(const FileDialogRequest& request);
    std::optional<std::string> chooseFolder(const std::string& title, const std::string& folder);

private:
    struct Bus;
    std::unique_ptr<Bus> bus_;
};

// The portal's filter list for "description" / "*.a;*.b" pairs: a(sa(us)) in GVariant text
// form, each pattern a glob (kind 0). Pairs without a pattern are left out.
std::string portalFilterText(const FileDialogRequest& request);

}  // namespace kvr::platform
