/*
 * Builds deterministic document fixtures for tests and reads written bytes back through the
 * document reader. makePicture supplies seeded RGB buffers and makeLine and makeBlock assemble
 * script blocks. makeObject uses them to give an ObjectRecord non-default values across its
 * fields, and makeSampleProject combines such objects into a two-page project with settings, a
 * master page and layer, a window shape and embedded files. MemoryFileStore keeps embedded files
 * in memory, readBack runs ReadDocument with a recording message sink, and roundTrip passes
 * writer::writeProject output straight to readBack. The builders depend only on their arguments,
 * so equal arguments give equal values.
 */
#include "support/document_fixtures.h"

#include "document/kinds.h"

namespace kvr::testing {

using namespace kvr::document;

// Fills rgb row by row, three bytes per pixel. Red is a horizontal ramp XORed with noise, green is
// a vertical ramp plus noise, and blue comes from the seed and (x + y) / 4. For example, with
// width 5 and x = 4, red before noise is 4 * 255 / 4 = 255.
Picture makePicture(int32_t width, int32_t height, uint32_t seed) {
    Picture p;
    p.width = width;
    p.height = height;
    // The size_t casts make width * height * 3 multiply in size_t rather than in int32_t.
    p.rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    // Mixes the seed into the starting state. Each pixel then takes one linear congruential step
    // and keeps state bits 16 to 18 as noise in 0..7, so seed 0 still gives a varied pattern.
    uint32_t state = seed * 2654435761u + 1;
    size_t i = 0;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            state = state * 1103515245u + 12345u;
            uint8_t noise = static_cast<uint8_t>((state >> 16) & 7);
            // A width of 1 uses divisor 1, so its single column is x = 0 and red is just the
            // noise.
            p.rgb[i++] = static_cast<uint8_t>((x * 255 / (width > 1 ? width - 1 : 1)) ^ noise);
            // The uint8_t cast keeps the low byte, so the bottom row's 255 plus noise 3 becomes 2.
            p.rgb[i++] = static_cast<uint8_t>((y * 255 / (height > 1 ? height - 1 : 1)) + noise);
            p.rgb[i++] = static_cast<uint8_t>(seed * 40 + (x + y) / 4);
        }
    }
    return p;
}

script::ScriptLine makeLine(int32_t opcode, std::string object, std::string argument,
                            std::string limit, int32_t argForm) {
    script::ScriptLine line;
    line.opcode = opcode;
    line.object = std::move(object);
    line.argument = std::move(argument);
    line.limit = std::move(limit);
    line.argForm = argForm;
    return line;
}

// Appends the lines in list order, so the block's order matches the braces.
script::ScriptBlock makeBlock(std::initializer_list<script::ScriptLine> lines) {
    script::ScriptBlock block;
    for (const script::ScriptLine& l : lines) block.append(l);
    return block;
}

// The rectangle moves with the seed, so each object's position differs: seed 3 gives {13, 23, 113,
// 73}. The pictures in slots 1, 2 and 4 differ in size and in seed (seed, seed + 1, seed + 2), and
// slot 3 keeps its default.
ObjectRecord makeObject(int32_t kind, std::string name, uint32_t seed) {
    ObjectRecord o;
    int32_t s = static_cast<int32_t>(seed);
    o.kind = kind;
    o.name = std::move(name);
    o.actionTarget = "Target" + std::to_string(seed);
    o.actionArgument = "Arg";
    o.overSound = "<SrcDir>\\over.wav";
    o.clickSound = "click.wav";
    o.spareText = "spare";
    o.action = 11;
    o.rect = {10 + s, 20 + s, 110 + s, 70 + s};
    o.styleA = 1;
    o.styleB = 2;
    o.styleC = 3;
    o.styleD = 4;
    o.styleE = 5;
    o.overObject = "over";
    o.clickObject = "click";
    o.overMode = 2;
    o.clickMode = 8;
    o.clickObject2 = "click2";
    o.clickMode2 = 10;
    o.interactive = 1;
    o.transparent1 = 1;
    o.transparent2 = 0;
    o.transparent3 = 1;
    o.colour1 = 0x0000FF;
    o.colour2 = 0x00FF00;
    o.colour3 = 0xFF0000;
    o.picture(1) = makePicture(5, 4, seed);
    o.picture(2) = makePicture(3, 3, seed + 1);
    o.picture2Offset = {1, 2};
    o.picture3Offset = {3, 4};
    o.picture(4) = makePicture(2, 6, seed + 2);
    o.outlinePoints = {{0, 0}, {10, 0}, {5, 8}};
    o.pathPoints = {{1, 1}, {2, 3}};
    o.pathWidth = 40;
    o.pathHeight = 30;
    o.hidden = 0;
    o.hiddenOnEntry = 1;
    o.shown = 1;
    o.param1 = 11;
    o.param2 = 12;
    o.param3 = 13;
    o.param4 = 14;
    o.param5 = 15;
    o.param6 = 3;
    o.opacity = 0.75;
    o.blend = 0;
    o.colour4 = 0x123456;
    o.text = "Hello \xE9t\xE9";  // 8-bit text in the code page
    o.lines = {"one", "two"};
    o.font.height = 24;
    o.font.weight = 700;
    o.font.italic = 1;
    o.font.charSet = 0;
    o.font.faceName = "Times New Roman";
    // Each of the six script blocks carries different opcodes or arguments, so any two blocks can
    // be told apart after reading back. Only scriptD's first line sets a limit ("10").
    o.scriptA = makeBlock({makeLine(79, "EditBox", "STRING:Link$", "", 2)});
    o.script = makeBlock({makeLine(99, "", "i=i+1"), makeLine(100, "", "i=1")});
    o.scriptC = makeBlock({makeLine(200, "", "' comment")});
    o.hasTooltip = 1;
    o.tooltipText = "Tip";
    o.scriptD = makeBlock({makeLine(102, "", "i=1", "10"), makeLine(103, "", "i")});
    o.scriptE = makeBlock({makeLine(101, "", "")});
    o.scriptF = makeBlock({makeLine(104, "", "")});
    o.stretchToFit = 0;
    o.scroll = {-5, 7};
    o.scrollBars = 0;
    o.draggable = 0;
    o.useZoom = 0;
    o.zoomPercent = 150;
    o.keepAspect = 1;
    o.fillBackground = 1;
    o.fillColour = 0x808080;
    o.centrePicture = 1;
    // Only these two kinds get metafile or animation data. Every other kind keeps the defaults for
    // hasMetafile and hasAnimation.
    if (kind == KIND_METAFILE) {
        o.hasMetafile = 1;
        o.metafile.key = 0x9AC6CDD7;
        o.metafile.left = -3;
        o.metafile.right = 200;
        o.metafile.bottom = 100;
        o.metafile.unitsPerInch = 1440;
        o.metafile.checksum = 0x1234;
        o.metafile.data = {1, 0, 0, 0, 0x6C, 0, 0, 0};
    }
    if (kind == KIND_ANIMATED_GIF) {
        o.hasAnimation = true;
        o.gifTimerId = 7;
        // A short byte string that begins with the GIF89a signature and ends with ';'.
        o.gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'};
    }
    return o;
}

// Page "Intro" holds one object of each kind from 1 to 30, and page "Second" holds a clone record
// and a short record. The master page and master layer each hold one object, and three embedded
// files are added.
Project makeSampleProject() {
    Project p;
    Settings& s = p.settings;
    s.dragWindow = 0;
    s.backdropPictureMode = 1;
    s.backdrop = 1;
    s.backdropColor = 0x102030;
    s.backdropPicture = makePicture(4, 3, 9);
    s.backdropPictureWidth = 4;
    s.backdropPictureHeight = 3;
    s.backdropHasPicture = 1;
    s.firstWindowLayer = 1;
    s.backdropOverTaskbar = 1;
    s.lockSystemKeys = 1;
    s.title = "Sample Project";
    s.showCaption = 0;
    s.drawBorder = 1;
    s.shapedWindow = 1;
    s.windowWidth = 640;
    s.windowHeight = 480;
    s.lowColorAction = 2;
    s.lowColorProject = "low.kvp";
    s.lowColorPage = "Low";
    s.windowLayer = 0;
    s.rememberPosition = 1;
    s.settingsSection = "Sample";
    s.noPalette = 0;
    s.seeThrough = 1;
    s.displayModeChange = 1;
    s.displayModeIndex = 3;
    s.processPriority = 2;
    s.allowMinimize = 0;
    s.quietFlashInstall = 1;
    s.quietSoundErrors = 1;
    s.soundOutput = 2;
    s.accurateMp3 = 0;

    // Seeds rise from 1 alongside the kinds, so object k gets seed k and its own rectangle and
    // pictures.
    const int32_t kinds[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                             16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30};
    Page first;
    first.pageName = "Intro";
    first.pageCounter = 3;
    first.pageMusic = "<SrcDir>\\music.mp3";
    first.pageMusicLoop = 1;
    first.pageCursor = 5;
    first.background = makePicture(8, 6, 4);
    first.hasPicture = 1;
    first.backgroundColor = 0x00FF00;
    first.tilePicture = 1;
    first.pageFlags = 0x1234;
    uint32_t seed = 1;
    for (int32_t kind : kinds)
        first.objects.push_back(makeObject(kind, "Obj" + std::to_string(kind), seed++));
    first.transitionPicture = "wipe.bmp";
    first.useMasterBackground = 0;
    first.cdTrack = 2;
    first.transition = 4;
    first.transitionTime = 750;
    first.enterScript = makeBlock({makeLine(99, "", "a=1")});
    first.transitionMaskWidth = 4;
    first.transitionMaskHeight = 2;
    // The mask is 4 by 2, so it needs exactly these 8 bytes.
    first.transitionMask = {0, 32, 64, 96, 128, 160, 192, 255};
    first.transitionParam1 = 3;
    first.transitionParam2 = 4;
    first.leaveScript = makeBlock({makeLine(99, "", "a=2")});

    Page second;
    second.pageName = "Second";
    second.useFirstPageBackground = 1;
    // The clone has no pictures, no transparency, reset offsets and fixed colours. Its text is
    // "Obj1", the name this function gives the kind-1 object on the first page.
    ObjectRecord clone = makeObject(1, "Clone", 40);
    clone.isClone = 1;
    clone.text = "Obj1";
    // Empties every picture slot, not only the three that makeObject filled.
    for (Picture& pic : clone.pictures) pic = Picture{};
    clone.transparent1 = clone.transparent2 = clone.transparent3 = 0;
    clone.colour1 = 0xFFFFFF;
    clone.colour2 = 0;
    clone.colour3 = 0xFFFFFF;
    clone.picture2Offset = clone.picture3Offset = {};
    second.objects.push_back(clone);
    // The record is marked as not extended and its first three script blocks are cleared. scriptD,
    // scriptE and scriptF keep their lines.
    ObjectRecord shortRecord = makeObject(2, "Short", 41);
    shortRecord.extended = false;
    shortRecord.scriptA.clear();
    shortRecord.script.clear();
    shortRecord.scriptC.clear();
    second.objects.push_back(shortRecord);

    p.pages = {first, second};
    p.windowShapePoints = {{0, 0}, {640, 0}, {320, 480}};
    p.masterPage.pageName = "Stored Master";
    p.masterPage.objects.push_back(makeObject(2, "MasterRect", 50));
    p.masterLayer.pageName = "Stored Layer";
    p.masterLayer.objects.push_back(makeObject(1, "LayerText", 51));
    p.windowShapeMask.present = true;
    p.windowShapeMask.width = 3;
    p.windowShapeMask.height = 2;
    // The mask is 3 by 2, so it has 6 bytes, one per pixel.
    p.windowShapeMask.bytes = {0, 1, 1, 1, 1, 0};
    EmbeddedFile wav;
    wav.type = 1;
    wav.entryName = "beep.wav";
    wav.data = {'R', 'I', 'F', 'F', 1, 2, 3};
    EmbeddedFile file;
    file.type = 10;
    file.entryName = "readme.txt";
    file.data = {'h', 'i', '\n'};
    EmbeddedFile cursor;
    cursor.type = 12;
    cursor.entryName = "CURSOR_2.CUR";
    cursor.data = {0, 0, 2, 0};
    p.embeddedFiles = {wav, file, cursor};
    // Sets each size from its data after the vector is assigned, giving 7, 3 and 4.
    for (EmbeddedFile& f : p.embeddedFiles) f.size = f.data.size();
    return p;
}

// The path is filled in even when the write fails. When fail is set it returns before storing
// anything, leaving ok at its default. Writing a name twice replaces its bytes in files but lists
// the name twice in order.
EmbeddedFileStore::Result MemoryFileStore::write(const std::string& name,
                                                 std::span<const uint8_t> bytes) {
    Result r;
    r.path = "/tmp/KVRPlayer-test/" + name;
    if (fail) return r;
    files[name] = std::vector<uint8_t>(bytes.begin(), bytes.end());
    order.push_back(name);
    r.ok = true;
    return r;
}

// The sink only lives for this call, so only the text of each recorded message is copied out. An
// empty store pointer is passed through to the reader unchanged.
ReadBack readBack(std::span<const uint8_t> bytes, EmbeddedFileStore* store) {
    ReadBack back;
    platform::RecordingMessageSink sink;
    ReadOptions options;
    options.messages = &sink;
    options.embeddedFiles = store;
    back.result = ReadDocument(bytes, options, back.project);
    for (const auto& e : sink.entries()) back.messages.push_back(e.request.text);
    return back;
}

ReadBack roundTrip(const Project& project, const writer::WriteOptions& options,
                   EmbeddedFileStore* store) {
    // The bytes live only for this call, and readBack copies what it needs into the returned
    // ReadBack.
    std::vector<uint8_t> bytes = writer::writeProject(project, options);
    return readBack(bytes, store);
}

}  // namespace kvr::testing
