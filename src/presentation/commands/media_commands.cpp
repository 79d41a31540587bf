// Commands for sound, music, audio CD and the song list: WavePlay, AudioOpen, MidiPlay, ModOpen,
// PlaySound, BackgroundPlay and their stop and pause companions, the CD commands, VolumeUp and
// VolumeDown, FMODConfig, and the SongList commands. Sound goes through the media action
// executor and the playback service; without a playback service the sound commands do nothing.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "audio/list_file.h"
#include "audio/media_actions.h"
#include "audio/playback_service.h"
#include "audio/song_list.h"
#include "base/ascii.h"
#include "document/project.h"
#include "platform/event_log.h"
#include "platform/event_loop.h"
#include "platform/message_box.h"
#include "platform/services.h"
#include "presentation/commands/command_arguments.h"
#include "presentation/commands/command_binding.h"
#include "presentation/list_boxes.h"
#include "presentation/media_playback.h"
#include "presentation/presenter.h"
#include "presentation/song_list_dialog.h"
#include "script/command_executor.h"
#include "script/evaluator.h"

namespace kvr::presentation::commands {

using audio::PlaybackService;
using script::CommandContext;

namespace {

// Slot numbers for wave, MIDI and module sound. The stream and background slots are constants of
// PlaybackService.
constexpr int kWaveSlot = 2, kMidiSlot = 3, kModuleSlot = 4;

// May be null. Every sound command checks it before doing anything.
PlaybackService* service(Presenter& presenter) { return presenter.services().audio; }

// Returns the text unchanged when no expandPath service is set.
std::string expandPath(Presenter& presenter, const std::string& text) {
    const auto& expand = presenter.services().expandPath;
    return expand ? expand(text) : text;
}

// Falls back to the expanded name when no mapping service is set or the mapping returns an empty
// string.
std::string hostPath(Presenter& presenter, const std::string& expanded) {
    const auto& host = presenter.services().hostFileName;
    std::string path = host ? host(expanded) : std::string();
    return path.empty() ? expanded : path;
}

bool loopArgument(CommandContext& ctx) {
    // Exact and case-sensitive: only "LOOP" loops, not "loop".
    return resolveString(ctx.evaluator.variables(), ctx.line.argument) == "LOOP";
}

// Runs the media action executor; false without sound.
bool perform(Presenter& presenter, audio::MediaRequest request) {
    // Both the action executor and the playback service must exist. The result is whatever perform
    // returns.
    audio::MediaActions* actions = presenter.services().mediaActions;
    if (actions == nullptr || service(presenter) == nullptr) return false;
    return actions->perform(request);
}

std::string objectName(CommandContext& ctx) {
    // Resolves the line's object field, which carries the sound or file name for these commands,
    // not the argument.
    return resolveString(ctx.evaluator.variables(), ctx.line.object);
}

// WavePlay, MidiPlay and ModOpen: the named sound, or a file dialog for a bare extension.
void playNamed(CommandContext& ctx, Presenter& presenter, const char* extension, bool loopEmpty,
               bool playEmpty, bool monitor) {
    // With a name, the request loops when the argument asks and keeps the request's own play
    // setting. With a bare extension, looping also needs loopEmpty, and play comes from playEmpty.
    // The monitor starts whatever perform returns.
    if (service(presenter) == nullptr) return;
    audio::MediaRequest request;
    if (!ctx.line.object.empty()) {
        request.name = objectName(ctx);
        request.loop = loopArgument(ctx);
    } else {
        request.name = extension;
        request.loop = loopEmpty && loopArgument(ctx);
        request.play = playEmpty;
    }
    perform(presenter, request);
    if (monitor) presenter.media().startMonitor();
}

// WavePlay may loop and plays; MidiPlay plays but never loops a bare extension. ModOpen neither
// plays nor monitors, and ModPlay starts it later.
void wavePlay(CommandContext& ctx, Presenter& p) { playNamed(ctx, p, ".wav", true, true, true); }
void midiPlay(CommandContext& ctx, Presenter& p) { playNamed(ctx, p, ".mid", false, true, true); }
void modOpen(CommandContext& ctx, Presenter& p) { playNamed(ctx, p, ".mod", false, false, false); }

void stopSlot(Presenter& presenter, int slot) {
    // Does nothing without a playback service.
    if (PlaybackService* s = service(presenter)) s->stop(slot);
}
void waveStop(CommandContext&, Presenter& p) { stopSlot(p, kWaveSlot); }
void midiStop(CommandContext&, Presenter& p) { stopSlot(p, kMidiSlot); }
void modStop(CommandContext&, Presenter& p) { stopSlot(p, kModuleSlot); }
void backgroundStop(CommandContext&, Presenter& p) {
    stopSlot(p, PlaybackService::kBackgroundSlot);
}

void modPlay(CommandContext&, Presenter& presenter) {
    PlaybackService* s = service(presenter);
    if (s == nullptr) return;
    // The result of play is ignored; the monitor starts either way.
    s->play(kModuleSlot);
    presenter.media().startMonitor();
}

void audioPlay(CommandContext&, Presenter& presenter) {
    PlaybackService* s = service(presenter);
    if (s == nullptr) return;
    const int slot = PlaybackService::kStreamSlot;
    // A paused stream is resumed with the same call togglePause uses. A stream already playing is
    // left alone.
    if (s->playing(slot)) {
        if (s->paused(slot)) s->pause(slot, true);
        return;
    }
    // Song-end notification and the monitor are switched on only when play succeeds.
    if (s->play(slot)) {
        if (audio::MediaActions* actions = presenter.services().mediaActions)
            actions->setSongEndNotification(true);
        presenter.media().startMonitor();
    }
}

void audioOpen(CommandContext& ctx, Presenter& presenter) {
    if (service(presenter) == nullptr) return;
    audio::MediaRequest request;
    // play is false, so perform only opens the sound. Unlike WavePlay, the name is path-expanded.
    // Only a successful open leads on to audioPlay, so AudioOpen opens and then plays.
    request.play = false;
    if (!ctx.line.object.empty()) {
        request.name = expandPath(presenter, objectName(ctx));
        request.loop = loopArgument(ctx);
    } else {
        request.name = ".mp3";
    }
    if (perform(presenter, request)) audioPlay(ctx, presenter);
}

void audioStop(CommandContext&, Presenter& presenter) {
    if (service(presenter) == nullptr) return;
    // The stream's details and play position are refreshed with true before the slot is stopped.
    presenter.media().refreshStreamDetails(PlaybackService::kStreamSlot, true);
    presenter.media().refreshPlayPosition(PlaybackService::kStreamSlot, true);
    stopSlot(presenter, PlaybackService::kStreamSlot);
}

void togglePause(Presenter& presenter, int slot) {
    // AudioPause and BackgroundPause make the same call on their own slots.
    if (PlaybackService* s = service(presenter)) s->pause(slot, true);
}
void audioPause(CommandContext&, Presenter& p) { togglePause(p, PlaybackService::kStreamSlot); }
void backgroundPause(CommandContext&, Presenter& p) {
    togglePause(p, PlaybackService::kBackgroundSlot);
}

void playSound(CommandContext& ctx, Presenter& presenter) {
    if (service(presenter) == nullptr) return;
    audio::MediaRequest request;
    request.name = expandPath(presenter, objectName(ctx));
    // stopAll is set on the request. The monitor starts whether or not perform succeeds.
    request.stopAll = true;
    perform(presenter, request);
    presenter.media().startMonitor();
}

void backgroundPlay(CommandContext& ctx, Presenter& presenter) {
    PlaybackService* s = service(presenter);
    if (s == nullptr) return;
    // Without a name, BackgroundPlay resumes. A stopped slot plays, a paused one is toggled, and
    // one already playing is left alone.
    if (ctx.line.object.empty()) {
        const int slot = PlaybackService::kBackgroundSlot;
        if (!s->playing(slot))
            s->play(slot);
        else if (s->paused(slot))
            s->pause(slot, true);
        return;
    }
    audio::MediaRequest request;
    request.name = expandPath(presenter, objectName(ctx));
    request.loop = loopArgument(ctx);
    request.background = true;
    perform(presenter, request);
}

void stopSound(CommandContext&, Presenter& presenter) {
    // Stops every slot at once.
    if (PlaybackService* s = service(presenter)) s->stopAll();
}

void audioRewind(CommandContext& ctx, Presenter& presenter) {
    PlaybackService* s = service(presenter);
    if (s == nullptr || ctx.line.object.empty()) return;
    // The object gives seconds; the product is truncated toward zero, so 2.5 becomes 2500 ms. Only
    // the exact argument "RELATIVE" seeks relative to the current position; anything else seeks to
    // that absolute position.
    const double seconds = numberArgument(ctx.evaluator, ctx.line.object);
    const auto ms = static_cast<int64_t>(seconds * 1000.0);
    const bool relative = resolveString(ctx.evaluator.variables(), ctx.line.argument) == "RELATIVE";
    s->seek(PlaybackService::kStreamSlot, ms, relative);
}

// ---- Volume and the engine

void publishVolume(Presenter& presenter, int volume) {
    // Publishes only when a mirror named CBK_Volume exists. Then it sets the numeric variable when
    // an evaluator exists and writes the mirror text.
    if (presenter.findMirror("CBK_Volume") == nullptr) return;
    if (presenter.services().evaluator != nullptr)
        presenter.services().evaluator->variables().setNumber("CBK_Volume", volume);
    presenter.writeMirror("CBK_Volume", std::to_string(volume));
}

void volumeUp(CommandContext& ctx, Presenter& presenter) {
    PlaybackService* s = service(presenter);
    if (s == nullptr) return;
    // The default is the current volume plus 5. A given object replaces it with an absolute value.
    // The clamp keeps the int cast in range, so "2000" passes 1000. The value setVolume returns is
    // what gets published.
    double wanted = s->volume() + 5;
    if (!ctx.line.object.empty()) wanted = numberArgument(ctx.evaluator, ctx.line.object);
    wanted = std::clamp(wanted, -1000.0, 1000.0);
    publishVolume(presenter, s->setVolume(static_cast<int>(wanted)));
}

void volumeDown(CommandContext&, Presenter& presenter) {
    PlaybackService* s = service(presenter);
    if (s == nullptr) return;
    // Takes no argument and always lowers by 5 from the current volume.
    publishVolume(presenter, s->setVolume(s->volume() - 5));
}

void fmodConfig(CommandContext& ctx, Presenter& presenter) {
    PlaybackService* s = service(presenter);
    if (s == nullptr) return;
    const std::string text = objectName(ctx);
    int output = 0, mode = -1;
    // Each %1d reads a single digit. "2,0" gives output 2 with accurate MP3, and "3,1" starts
    // engine 0. "12" reads only the 1, then stops at the '2', so it counts as a valid output 1.
    // "4" is invalid.
    const int fields = std::sscanf(text.c_str(), "%1d,%1d", &output, &mode);
    const bool valid =
        fields >= 1 && output >= 1 && output <= 3 && (fields < 2 || mode == 0 || mode == 1);
    if (valid) {
        s->stopAll();
        s->setAccurateMp3(fields == 2 && mode == 0);
        s->startEngine(output == 1 ? 1 : output == 2 ? 2 : 0);
        return;
    }
    // For invalid text, the engine is started from the project settings, and only if it is not yet
    // running. A soundOutput of 2 gives 2, 0 gives 0, and any other value gives 1.
    if (s->initialised()) return;
    const auto& settings = presenter.project().settings;
    s->setAccurateMp3(settings.accurateMp3 != 0);
    s->startEngine(settings.soundOutput == 2 ? 2 : settings.soundOutput == 0 ? 0 : 1);
}

// ---- Audio CD

void cdRefresh(Presenter& presenter) {
    // Refreshes the track and position with false; CDStop uses true.
    presenter.media().refreshCdTrack(false);
    presenter.media().refreshCdPosition(false);
}

bool cdOperation(Presenter& presenter, int operation, int track = 0) {
    // Fails without a service or an initialised engine; the operation numbers go to the service as
    // they are.
    PlaybackService* s = service(presenter);
    return s != nullptr && s->initialised() && s->cdOperation(operation, track);
}

void cdPlay(CommandContext&, Presenter& presenter) {
    if (service(presenter) == nullptr) return;
    // Polling and the refresh happen whether or not the operation succeeds.
    cdOperation(presenter, 2);
    presenter.media().setCdPoll(true);
    cdRefresh(presenter);
}

void cdTrack(CommandContext& ctx, Presenter& presenter) {
    if (service(presenter) == nullptr || ctx.line.object.empty()) return;
    // atoi handles plain digits: "5" gives 5. A name such as "t" gives 0 and is evaluated instead,
    // clamped before the cast. "0" also ends up evaluated, and still gives 0.
    int track = std::atoi(ctx.line.object.c_str());
    if (track == 0)
        track =
            static_cast<int>(std::clamp(numberArgument(ctx.evaluator, ctx.line.object), -1e6, 1e6));
    cdOperation(presenter, 5, track);
    presenter.media().setCdPoll(true);
    cdRefresh(presenter);
}

void cdPlayPause(CommandContext&, Presenter& presenter) {
    PlaybackService* s = service(presenter);
    if (s == nullptr) return;
    // The state before the toggle decides polling. Polling turns on only when the CD moves from
    // stopped or paused to playing unpaused; pausing a playing CD turns it off.
    const bool wasPlaying = s->cdPlaying() && !s->cdPaused();
    cdOperation(presenter, 7);
    presenter.media().setCdPoll(!wasPlaying && s->cdPlaying() && !s->cdPaused());
    cdRefresh(presenter);
}

void cdStop(CommandContext&, Presenter& presenter) {
    if (service(presenter) == nullptr) return;
    // Stopping turns polling off and refreshes with true, unlike the false that cdRefresh passes.
    cdOperation(presenter, 1);
    presenter.media().setCdPoll(false);
    presenter.media().refreshCdTrack(true);
    presenter.media().refreshCdPosition(true);
}

void cdPause(CommandContext&, Presenter& presenter) {
    if (service(presenter) == nullptr) return;
    cdOperation(presenter, 6);
    presenter.media().setCdPoll(false);
}

void cdForward(CommandContext&, Presenter& presenter) {
    if (service(presenter) == nullptr) return;
    cdOperation(presenter, 3);
    cdRefresh(presenter);
}

void cdBackward(CommandContext&, Presenter& presenter) {
    if (service(presenter) == nullptr) return;
    cdOperation(presenter, 4);
    cdRefresh(presenter);
}

// The skips neither poll nor refresh; cdOperation copes with a missing service.
void cdSkipForward(CommandContext&, Presenter& p) { cdOperation(p, 8); }
void cdSkipBackward(CommandContext&, Presenter& p) { cdOperation(p, 9); }

void whichCdTrack(CommandContext& ctx, Presenter& presenter) {
    PlaybackService* s = service(presenter);
    // The variable name is trimmed of blanks; an empty name or no service writes nothing.
    const std::string name = ascii::trimCopy(ctx.line.object, ascii::kLineBlanks);
    if (s == nullptr || name.empty()) return;
    ctx.evaluator.variables().setNumber(name, s->cdCurrentTrack());
}

// ---- The song list

void songListReset(CommandContext&, Presenter& presenter) {
    // The list display is refreshed after every song-list change, here and below.
    presenter.songList().reset();
    presenter.media().refreshSongList();
}

void songListAdd(CommandContext& ctx, Presenter& presenter) {
    if (ctx.line.object.empty()) return;
    std::string entry = objectName(ctx);
    // Only the literal "<File>" goes through path expansion. Other entries are stored as they
    // resolve.
    if (entry == "<File>") entry = expandPath(presenter, entry);
    presenter.songList().add(std::move(entry));
    presenter.media().refreshSongList();
}

void songListPlay(CommandContext& ctx, Presenter& presenter) {
    int n = 1;
    if (!ctx.line.object.empty()) {
        // The !(...) form also rejects NaN. A value of 2.9 plays entry 2. With no object, entry 1
        // plays.
        const double value = numberArgument(ctx.evaluator, ctx.line.object);
        if (!(value >= 1 && value <= presenter.songList().count())) return;
        n = static_cast<int>(value);
    }
    presenter.media().play(n);
}

void songListNext(CommandContext&, Presenter& presenter) { presenter.media().next(); }
void songListPrev(CommandContext&, Presenter& presenter) { presenter.media().previous(); }

void songListDel(CommandContext& ctx, Presenter& presenter) {
    const double value = numberArgument(ctx.evaluator, ctx.line.object);
    // Out-of-range values remove nothing, but the list is still refreshed.
    if (value >= 1 && value <= presenter.songList().count())
        presenter.songList().remove(static_cast<int>(value));
    presenter.media().refreshSongList();
}

void songListRnd(CommandContext&, Presenter& presenter) {
    presenter.songList().shuffle(presenter.media().random());
    presenter.media().refreshSongList();
}

// A list file's bytes, read whole; nothing when it cannot be opened, or when it is too big (which
// is shown as "The list file is too big").
std::optional<std::string> readListFile(Presenter& presenter, const std::string& name) {
    // The size comes from seeking to the end. A failed tellg gives -1 and is rejected. Resizing to
    // gcount keeps only the bytes actually read.
    std::ifstream in(hostPath(presenter, name), std::ios::binary);
    if (!in) return std::nullopt;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0);
    if (size > static_cast<std::streamoff>(audio::kMaxListFileBytes)) {
        if (platform::MessageSink* messages = presenter.services().messages)
            messages->inform(audio::kListFileTooBig);
        return std::nullopt;
    }
    if (size < 0) return std::nullopt;
    std::string bytes(static_cast<size_t>(size), '\0');
    in.read(bytes.data(), size);
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

void songListLoad(CommandContext& ctx, Presenter& presenter) {
    if (ctx.line.object.empty()) return;
    const std::string name = expandPath(presenter, objectName(ctx));
    const std::string format = resolveString(ctx.evaluator.variables(), ctx.line.argument);
    audio::SongList& list = presenter.songList();
    // The list is emptied before reading, so an unreadable file leaves an empty list. The format
    // comes from the argument and the name, and the list's folder is passed as well.
    list.reset();
    if (std::optional<std::string> bytes = readListFile(presenter, name))
        list.replace(audio::parseListFile(*bytes, audio::listFormatFor(format, name),
                                          audio::listFolder(name)));
    presenter.media().refreshSongList();
}

// The items of a List box object as it hands them out (each followed by a character of code 1),
// each through the path macros; nothing for another object or a List box without its control.
std::optional<std::vector<std::string>> listBoxEntries(Presenter& presenter,
                                                       const std::string& name) {
    ObjectRecord* object = presenter.findTarget(name);
    if (object == nullptr || object->kind != KIND_LIST_BOX) return std::nullopt;
    const ListBoxControl* control = presenter.listBoxes().find(*object);
    if (control == nullptr) return std::nullopt;
    const std::string items = control->model.collect(false, '\x01').paths;
    // Each entry ends at a code-1 character, so text after the last one is not taken.
    std::vector<std::string> entries;
    size_t start = 0;
    for (size_t end; (end = items.find('\x01', start)) != std::string::npos; start = end + 1)
        entries.push_back(presenter.expandPath(items.substr(start, end - start)));
    return entries;
}

void songListSave(CommandContext& ctx, Presenter& presenter) {
    const std::string target = objectName(ctx);
    std::vector<std::string> entries;
    // An empty target or one starting with "<List>" saves the song list. Any name other than a
    // List box with its control saves nothing.
    if (target.empty() || target.compare(0, 6, "<List>") == 0) {
        entries = presenter.songList().entries();
    } else if (std::optional<std::vector<std::string>> items = listBoxEntries(presenter, target)) {
        entries = std::move(*items);
    } else {
        return;
    }
    std::string file =
        expandPath(presenter, resolveString(ctx.evaluator.variables(), ctx.line.argument));
    // An empty file name opens a save dialog. Without dialogs, or with a cancelled or empty
    // choice, nothing is written.
    if (file.empty()) {
        platform::Dialogs* dialogs = presenter.services().dialogs;
        if (dialogs == nullptr) return;
        platform::FileDialogRequest request;
        request.filters = {{"MP3List file (*.m3l)", "*.m3l"}, {"All Files (*.*)", "*.*"}};
        std::optional<std::string> chosen = dialogs->saveFile(request);
        if (!chosen || chosen->empty()) return;
        file = *chosen;
    }
    std::ofstream out(hostPath(presenter, file), std::ios::binary | std::ios::trunc);
    if (!out) return;  // a file that cannot be created is passed over
    // This writer gets no second argument, unlike the editor's Save, which passes true.
    out << audio::writeListFile(entries);
}

// The open dialog cannot tell which filter was chosen, so the editor's Load goes by the name: an
// ".m3u" file is read as M3U, any other as M3L.
audio::ListFormat songListDialogFormat(const std::string& name) {
    // Passes empty format text so that only the name decides.
    return audio::listFormatFor({}, name) == audio::ListFormat::M3U ? audio::ListFormat::M3U
                                                                    : audio::ListFormat::M3L;
}

// A name typed without an extension gets the default ".tch" unless a file of that very name
// exists.
std::string songListDialogFileName(Presenter& presenter, const std::string& chosen) {
    const size_t slash = chosen.find_last_of("\\/");
    const size_t dot = chosen.rfind('.');
    // An extension counts only when its dot comes after the last separator. For example,
    // "C:\a.b\list" has none, so it becomes "list.tch" unless a file named "list" exists.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return chosen;
    std::error_code error;
    if (std::filesystem::exists(hostPath(presenter, chosen), error)) return chosen;
    return chosen + ".tch";
}

// The editor's Load and Save: the platform's file dialogs and the list-file reader and writer.
// Without dialogs both buttons are inactive.
SongListDialog::Files songListDialogFiles(Presenter& presenter) {
    // Both lambdas hold the presenter by reference and the dialogs pointer, so they must not
    // outlive either.
    platform::Dialogs* dialogs = presenter.services().dialogs;
    if (dialogs == nullptr) return {};
    SongListDialog::Files files;
    files.load = [&presenter, dialogs]() -> std::optional<std::vector<std::string>> {
        platform::FileDialogRequest request;
        request.filters = {{"MP3List file (*.m3l)", "*.m3l"},
                           {"M3U playlist (*.m3u)", "*.m3u"},
                           {"All Files (*.*)", "*.*"}};
        std::optional<std::string> chosen = dialogs->openFile(request);
        if (!chosen || chosen->empty()) return std::nullopt;
        const std::string name = songListDialogFileName(presenter, *chosen);
        std::vector<std::string> entries;
        // A list that cannot be read gives an empty vector, not nullopt, so the editor receives an
        // empty list. The folder argument is left empty here.
        if (std::optional<std::string> bytes = readListFile(presenter, name))
            entries = audio::parseListFile(*bytes, songListDialogFormat(name), {});
        return entries;
    };
    files.save = [&presenter, dialogs](const std::vector<std::string>& entries) {
        platform::FileDialogRequest request;
        request.filters = {{"MP3List file (*.m3l)", "*.m3l"}, {"All Files (*.*)", "*.*"}};
        std::optional<std::string> chosen = dialogs->saveFile(request);
        if (!chosen || chosen->empty()) return;
        std::ofstream out(hostPath(presenter, *chosen), std::ios::binary | std::ios::trunc);
        if (out) out << audio::writeListFile(entries, true);
    };
    return files;
}

// The editor drawn by the player: open until OK or Cancel, while the event loop runs on (the
// page gets no input meanwhile). Nothing when the loop is quitting or another editor is open.
std::optional<std::vector<std::string>> drawnSongListEditor(Presenter& presenter,
                                                            const audio::SongList& list) {
    PresenterServices& s = presenter.services();
    platform::EventLoop* loop = s.loop;
    if (loop == nullptr || loop->quitting() || presenter.modal() != nullptr) return std::nullopt;
    // The editor starts at the list position minus 1, turning the one-based position into a
    // zero-based one.
    SongListDialog dialog(SongListEditor(list.entries(), list.position() - 1),
                          presenter.clientSize(), s.fonts, songListDialogFiles(presenter));
    // The modal is opened before the shown message is posted. The loop then pumps in 20 ms slices
    // until an outcome arrives or the event loop quits, and closeModal always follows.
    presenter.openModal(&dialog);
    loop->post(platform::PostedMessage{kModalShownMessage, 0, 0, {}});
    while (dialog.outcome() == SongListDialog::Outcome::Open && !loop->quitting())
        loop->pumpFor(20);
    presenter.closeModal();
    const bool accepted = dialog.outcome() == SongListDialog::Outcome::Accepted;
    if (s.log != nullptr) {
        // The log records the starting entries and then either the edited entries or "cancel".
        nlohmann::ordered_json f{{"kind", "list"}, {"title", "List"}, {"entries", list.entries()}};
        f["answer"] = accepted ? nlohmann::ordered_json(dialog.editor().entries())
                               : nlohmann::ordered_json("cancel");
        f["answered_by"] = "user";
        s.log->write("dialog", f);
    }
    if (!accepted) return std::nullopt;
    return dialog.editor().entries();
}

void songListEdit(CommandContext&, Presenter& presenter) {
    const auto& edit = presenter.services().editSongList;
    audio::SongList& list = presenter.songList();
    std::optional<std::vector<std::string>> edited;
    // An editSongList service takes precedence over the drawn editor. With neither, nothing is
    // edited and the list is only refreshed.
    if (edit)
        edited = edit(list.entries());
    else if (presenter.services().drawSongListEditor)
        edited = drawnSongListEditor(presenter, list);
    if (edited) {
        // An accepted edit replaces the list, moves to entry 1 and marks the list active.
        list.replace(std::move(*edited));
        list.setPosition(1);
        list.setActive(true);
    }
    presenter.media().refreshSongList();
}

void songListTime(CommandContext&, Presenter& presenter) {
    // Measures the total time, then refreshes the list display.
    presenter.media().measureTotal();
    presenter.media().refreshSongList();
}

// Command words for the media handlers; mediaCommands hands this table out.
constexpr Binding kMediaCommands[] = {
    {"WavePlay", wavePlay},
    {"WaveStop", waveStop},
    {"AudioOpen", audioOpen},
    {"AudioPlay", audioPlay},
    {"AudioStop", audioStop},
    {"AudioPause", audioPause},
    {"CDPlay", cdPlay},
    {"CDStop", cdStop},
    {"CDPause", cdPause},
    {"CDTrack", cdTrack},
    {"CDForward", cdForward},
    {"CDBackward", cdBackward},
    {"CDPlayPause", cdPlayPause},
    {"MidiPlay", midiPlay},
    {"MidiStop", midiStop},
    {"PlaySound", playSound},
    {"ModOpen", modOpen},
    {"ModPlay", modPlay},
    {"ModStop", modStop},
    {"VolumeUp", volumeUp},
    {"VolumeDown", volumeDown},
    {"SongListReset", songListReset},
    {"SongListAdd", songListAdd},
    {"SongListPlay", songListPlay},
    {"SongListNext", songListNext},
    {"SongListPrev", songListPrev},
    {"SongListLoad", songListLoad},
    {"SongListRND", songListRnd},
    {"SongListEdit", songListEdit},
    {"WhichCDTrack", whichCdTrack},
    {"CDSkipForward", cdSkipForward},
    {"CDSkipBackward", cdSkipBackward},
    {"AudioRewind", audioRewind},
    {"SongListDel", songListDel},
    {"SongListSave", songListSave},
    {"StopSound", stopSound},
    {"FMODConfig", fmodConfig},
    {"BackgroundPlay", backgroundPlay},
    {"BackgroundStop", backgroundStop},
    {"BackgroundPause", backgroundPause},
    {"SongListTime", songListTime},
};

}  // namespace

// A span over a static table, valid for the whole run.
std::span<const Binding> mediaCommands() { return kMediaCommands; }

}  // namespace kvr::presentation::commands
