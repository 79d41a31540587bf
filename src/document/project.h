// The project document in memory: settings, pages with their objects, the master page and master
// layer, the window shape and the embedded file table. Text is kept as the document's 8-bit bytes
// (system code page); wide strings of the document are converted to that code page when read.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/rect.h"
#include "document/picture.h"
#include "script/script_line.h"

namespace kvr::document {

using Colour = uint32_t;  // 0x00BBGGRR
using script::ScriptBlock;

inline constexpr int32_t kNewestVersion = 27;

using Rect = base::Rect;

struct Point {
    int32_t x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

// A Windows LOGFONTA as stored with every object.
struct Font {
    int32_t height = 20, width = 0, escapement = 0, orientation = 0, weight = 400;
    uint8_t italic = 0, underline = 0, strikeOut = 0, charSet = 0;
    uint8_t outPrecision = 0, clipPrecision = 0, quality = 0, pitchAndFamily = 32;
    std::string faceName = "Arial";
    bool operator==(const Font&) const = default;
};

// Placeable metafile header kept with Metafile objects, and the enhanced metafile's bytes.
struct Metafile {
    uint32_t key = 0;
    uint16_t handle = 0;
    int16_t left = 0, top = 0, right = 0, bottom = 0;
    uint16_t unitsPerInch = 0;
    uint32_t reserved = 0;
    uint16_t checksum = 0;
    uint16_t padding = 0;
    std::vector<uint8_t> data;
    bool operator==(const Metafile&) const = default;
};

struct ObjectRecord {
    std::string actionTarget, actionArgument, overSound, clickSound, spareText;
    int32_t action = 0;
    bool extended = true;  // stored with a negative kind marker (scripts A, main and C follow)
    int32_t kind = 0;
    Rect rect;
    std::string name;
    int32_t styleA = 0, styleB = 0, styleC = 0, styleD = 0, styleE = 0;
    std::string overObject, clickObject;
    int32_t overMode = 0, clickMode = 0;
    std::string clickObject2;
    int32_t clickMode2 = 0;
    int32_t interactive = 0;
    int32_t isClone = 0;

    // Picture block (absent for clones).
    int32_t transparent1 = 0, transparent2 = 0, transparent3 = 0;
    Colour colour1 = 0xFFFFFF, colour2 = 0x000000, colour3 = 0xFFFFFF;
    std::array<Picture, 4> pictures;  // pictures 1 to 4
    Point picture2Offset, picture3Offset;

    std::vector<Point> outlinePoints;
    std::vector<Point> pathPoints;
    int32_t pathWidth = 0, pathHeight = 0;
    int32_t hidden = 0, hiddenOnEntry = 0, shown = 1;
    int32_t param1 = 0, param2 = 0, param3 = 0, param4 = 0, param5 = 0, param6 = 0;
    double opacity = 0.5;
    int32_t blend = 0;
    Colour colour4 = 0x000000;
    std::string text;
    std::vector<std::string> lines;
    Font font;
    int32_t hasMetafile = 0;
    Metafile metafile;
    ScriptBlock scriptA, script, scriptC;
    // Animation data of Animated GIF objects: the frame timer's identifier and a GIF file.
    bool hasAnimation = false;
    int32_t gifTimerId = 0;
    std::vector<uint8_t> gif;
    int32_t hasTooltip = 0;
    std::string tooltipText;
    ScriptBlock scriptD, scriptE, scriptF;
    uint8_t stretchToFit = 1;
    Point scroll;
    uint8_t scrollBars = 1, draggable = 1, useZoom = 1;
    int32_t zoomPercent = 100;
    uint8_t keepAspect = 0, fillBackground = 0;
    Colour fillColour = 0xC0C0C0;
    uint8_t centrePicture = 0;

    // Not stored: set by the conversions for older documents. The presentation computes the
    // object's outline from its pictures (and prepares its picture view again) when set.
    bool outlineFromPictures = false;

    const Picture& picture(int n) const { return pictures[static_cast<size_t>(n - 1)]; }
    Picture& picture(int n) { return pictures[static_cast<size_t>(n - 1)]; }
    bool operator==(const ObjectRecord&) const = default;
};

struct Page {
    std::string pageName = "Page 1";
    int32_t pageCounter = 0;
    std::string pageMusic;
    int32_t pageMusicLoop = 0;
    int32_t pageCursor = 0;  // as stored; see pageCursorNumber()
    int32_t hasPicture = 0;
    int32_t useFirstPageBackground = 0;
    Picture background;
    Colour backgroundColor = 0xFFFFFF;
    int32_t tilePicture = 0;
    int32_t pageFlags = 0x5900;
    std::vector<ObjectRecord> objects;  // drawing order
    std::string transitionPicture;
    int32_t useMasterBackground = 0;
    int32_t cdTrack = 0;
    int32_t transition = 0;
    int32_t transitionTime = 500;
    ScriptBlock enterScript;
    int32_t transitionMaskWidth = 0, transitionMaskHeight = 0;
    std::vector<uint8_t> transitionMask;
    int32_t transitionParam1 = 1, transitionParam2 = 0;
    ScriptBlock leaveScript;
    bool operator==(const Page&) const = default;
};

struct Settings {
    // Window and backdrop block.
    int32_t dragWindow = 1;
    int32_t backdropPictureMode = 0;
    int32_t backdrop = 0;
    Colour backdropColor = 0;
    int32_t backdropPictureWidth = 0, backdropPictureHeight = 0;
    int32_t firstWindowLayer = 0;
    int32_t backdropOverTaskbar = 0;
    int32_t lockSystemKeys = 0;
    int32_t backdropHasPicture = 0;
    Picture backdropPicture;
    // Project block.
    std::string title = "Untitled";
    int32_t showCaption = 0;
    int32_t drawBorder = 0;
    int32_t shapedWindow = 0;
    int32_t windowWidth = 100, windowHeight = 100;
    int32_t lowColorAction = 0;
    std::string lowColorProject, lowColorPage;
    int32_t windowLayer = 0;
    int32_t rememberPosition = 0;
    std::string settingsSection = "KVR";
    int32_t noPalette = 1;
    int32_t seeThrough = 0;
    int32_t displayModeChange = 0;
    int32_t displayModeIndex = 0;
    int32_t processPriority = 1;
    int32_t allowMinimize = 1;
    int32_t quietFlashInstall = 0;
    int32_t quietSoundErrors = 0;
    int32_t soundOutput = 1;
    int32_t accurateMp3 = 1;
    // Derived while reading.
    bool desktopMode = false;       // firstWindowLayer was 2 and no backdrop is shown
    bool displayModeForce = false;  // displayModeChange was stored above 1
    bool operator==(const Settings&) const = default;
};

struct WindowShapeMask {
    bool present = false;
    int32_t width = 0, height = 0;
    std::vector<uint8_t> bytes;  // as stored; normally width * height, one byte per pixel
    bool operator==(const WindowShapeMask&) const = default;
};

enum class EmbeddedType : int32_t {
    Wav = 1,
    Mod = 2,
    Midi = 3,
    S3m = 4,
    Xm = 5,
    It = 6,
    Rmi = 7,
    FirstFile = 10,
};

struct EmbeddedFile {
    int32_t type = 0;           // 1-7 sounds kept in memory, 10 and above files
    std::string entryName;      // plain file name
    uint64_t size = 0;          // bytes of data the entry carried
    std::vector<uint8_t> data;  // kept for sounds, or for every entry when no file store is given
    bool written = false;       // written to the private temporary folder
    std::string path;           // where it was written
    bool isFile() const { return type >= 10; }
};

// One layer of the envelope: the signature's version and how the body followed it.
struct EnvelopeLayer {
    std::string signature;
    int32_t version = 0;
    bool hasFlag = false;  // versions above 12 carry the flag
    int32_t flag = 0;      // nonzero: an inner archive follows
    uint32_t uncompressedSize = 0;
    uint32_t compressedSize = 0;  // 0: stored
    uint64_t offset = 0;          // where this layer's archive begins in the outer data
};

struct Project {
    int32_t version = kNewestVersion;  // document version of the innermost archive
    std::vector<EnvelopeLayer> envelope;
    Settings settings;
    std::vector<Page> pages;
    Page masterPage;
    Page masterLayer;
    std::vector<Point> windowShapePoints;
    WindowShapeMask windowShapeMask;
    std::vector<EmbeddedFile> embeddedFiles;

    Project() {
        masterPage.pageName = "Master Page 000";
        masterLayer.pageName = "Master Layer 000";
    }
};

}  // namespace kvr::document
