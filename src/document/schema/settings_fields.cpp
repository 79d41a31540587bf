// The field table of the project settings.
#include "document/schema/field_table.h"

namespace kvr::document::schema {

namespace {

using T = FieldType;
using U = FieldUse;
using S = Settings;

// Each row pairs a stored field name and its value type with the Settings member that holds it.
// The rows follow the order in which the settings reader fills these members: the window block
// first, from dragWindow to backdropPicture, and then the project block. desktopMode and
// displayModeForce are never read as fields of their own. The reader sets desktopMode when
// firstWindowLayer is 2, and sets displayModeForce when displayModeChange is above 1.
const FieldRow<S> kSettings[] = {
    {"dragWindow", T::Flag, &S::dragWindow},
    {"backdropPictureMode", T::Int, &S::backdropPictureMode},
    {"backdrop", T::Flag, &S::backdrop},
    {"backdropColor", T::Colour, &S::backdropColor},
    {"backdropPictureWidth", T::Int, &S::backdropPictureWidth},
    {"backdropPictureHeight", T::Int, &S::backdropPictureHeight},
    {"firstWindowLayer", T::Int, &S::firstWindowLayer},
    {"backdropOverTaskbar", T::Flag, &S::backdropOverTaskbar},
    {"lockSystemKeys", T::Flag, &S::lockSystemKeys},
    {"backdropHasPicture", T::Int, &S::backdropHasPicture, U::InspectOnly},
    {"backdropPicture", T::Picture, &S::backdropPicture},
    {"title", T::Text, &S::title},
    {"showCaption", T::Flag, &S::showCaption},
    {"drawBorder", T::Flag, &S::drawBorder},
    {"shapedWindow", T::Flag, &S::shapedWindow},
    {"windowWidth", T::Int, &S::windowWidth},
    {"windowHeight", T::Int, &S::windowHeight},
    {"lowColorAction", T::Int, &S::lowColorAction},
    {"lowColorProject", T::Text, &S::lowColorProject},
    {"lowColorPage", T::Text, &S::lowColorPage},
    {"windowLayer", T::Int, &S::windowLayer},
    {"rememberPosition", T::Flag, &S::rememberPosition},
    {"settingsSection", T::Text, &S::settingsSection},
    {"noPalette", T::Flag, &S::noPalette},
    {"seeThrough", T::Flag, &S::seeThrough},
    {"displayModeChange", T::Int, &S::displayModeChange},
    {"displayModeIndex", T::Int, &S::displayModeIndex},
    {"processPriority", T::Int, &S::processPriority},
    {"allowMinimize", T::Flag, &S::allowMinimize},
    {"quietFlashInstall", T::Flag, &S::quietFlashInstall},
    {"quietSoundErrors", T::Flag, &S::quietSoundErrors},
    {"soundOutput", T::Int, &S::soundOutput},
    {"accurateMp3", T::Flag, &S::accurateMp3},
    // Derived while reading.
    {"desktopMode", T::Bool, &S::desktopMode, U::InspectOnly},
    {"displayModeForce", T::Bool, &S::displayModeForce, U::InspectOnly},
};

}  // namespace

// The array has static storage, so the returned span stays valid for the whole run. Its length
// comes from the array's type, so adding a row needs no other change.
std::span<const FieldRow<Settings>> settingsFields() { return kSettings; }

}  // namespace kvr::document::schema
