// Speech and print commands: InstallTTS, InitTTS, Say, SpeakText, StopTTS, PauseTTS,
// ResumeTTS, PitchTTS, SpeedTTS, PrintText, PrintPage, PrintRect. Speech commands before a
// successful InitTTS do nothing; the print commands draw a PDF and hand it to the spooler.
#include <filesystem>
#include <optional>
#include <string>

#include "media/print_job.h"
#include "media/print_spooler.h"
#include "media/speech_service.h"
#include "platform/message_box.h"
#include "presentation/commands/command_arguments.h"
#include "presentation/commands/command_binding.h"
#include "presentation/presenter.h"
#include "script/command_executor.h"
#include "script/evaluator.h"
#include "script/number_text.h"

namespace kvr::presentation::commands {

using script::CommandContext;

namespace {

// Shown only by initTTS, when the engine reports that none is present.
constexpr const char* kNoEngine =
    "You don't have Text-to-Speech engine Installed.\nThe TTS features will be disabled.";
constexpr const char* kInstallQuestion =
    "Your system needs to be updated with the latest Text-to-Speech control.\nDo you want to "
    "update your system? (Recomended)  ";

// With no message sink this returns Cancel, which installTTS treats as a refusal because it goes
// on only after an answer of Yes.
platform::Answer showBox(Presenter& presenter, const std::string& text,
                         platform::Buttons buttons = platform::Buttons::Ok) {
    platform::MessageSink* sink = presenter.services().messages;
    if (sink == nullptr) return platform::Answer::Cancel;
    return sink->show(platform::MessageRequest{text, {}, buttons, platform::Icon::None, false});
}

// A service without an engine counts as none, so every speech command that goes through this does
// nothing until an engine is present.
media::SpeechService* engineOf(Presenter& presenter) {
    media::SpeechService* speech = presenter.services().speech;
    return speech != nullptr && speech->hasEngine() ? speech : nullptr;
}

// The host file of a stored Windows name, after the path macros.
std::string hostPath(Presenter& presenter, const std::string& stored) {
    const PresenterServices& s = presenter.services();
    // Path macros are expanded first, and the host name mapping is applied to the result. Each
    // step is skipped when its callback is unset.
    const std::string expanded = s.expandPath ? s.expandPath(stored) : stored;
    return s.hostFileName ? s.hostFileName(expanded) : expanded;
}

void installTTS(CommandContext&, Presenter& presenter) {
    media::SpeechService* speech = presenter.services().speech;
    // When an engine is already installed, the command returns before any question is asked.
    if (speech != nullptr && speech->engineInstalled()) return;
    if (showBox(presenter, kInstallQuestion, platform::Buttons::YesNo) != platform::Answer::Yes)
        return;
    // The installers a project carries are Windows programs: their absence is reported as such;
    // present ones cannot run here, which the diagnostics say.
    struct Installer {
        const char* stored;
        const char* missing;
    };
    // Both installers are checked in turn. A missing one shows its message followed by the host
    // path. A present one is never started; it only gets a diagnostic, and only when a log exists.
    for (const Installer& installer :
         {Installer{"<SrcDir>\\TTS\\Spchapi.exe", "Cannot find API\n"},
          Installer{"<SrcDir>\\TTS\\msttss22L.exe", "Cannot find TTS engine\n"}}) {
        const std::string path = hostPath(presenter, installer.stored);
        std::error_code ec;
        // The error_code overload makes a filesystem error count as "missing" instead of throwing.
        if (!std::filesystem::is_regular_file(path, ec)) {
            showBox(presenter, installer.missing + path);
        } else if (presenter.services().log != nullptr) {
            presenter.services().log->diagnostic(
                platform::kDiagnosticComponent, path,
                "a Windows speech installer cannot run here; install espeak-ng instead");
        }
    }
}

void initTTS(CommandContext&, Presenter& presenter) {
    media::SpeechService* speech = presenter.services().speech;
    if (speech == nullptr) return;
    // Only the NoEngine result is reported; every other result of initTTS passes silently.
    if (speech->initTTS() == media::SpeechService::InitResult::NoEngine)
        showBox(presenter, kNoEngine);
}

void say(CommandContext& ctx, Presenter& presenter) {
    // Say speaks the object field itself, resolved as a string, so a "$" name speaks that
    // variable's value.
    if (ctx.line.object.empty()) return;
    if (media::SpeechService* speech = engineOf(presenter))
        speech->say(resolveString(ctx.evaluator.variables(), ctx.line.object));
}

void speakText(CommandContext& ctx, Presenter& presenter) {
    media::SpeechService* speech = engineOf(presenter);
    if (speech == nullptr) return;
    // SpeakText instead speaks the stored text of the object named by the object field.
    if (ObjectRecord* object = presenter.stage().findObject(ctx.line.object))
        speech->say(object->text);
}

void stopTTS(CommandContext&, Presenter& presenter) {
    if (media::SpeechService* speech = engineOf(presenter)) speech->stop();
}

void pauseTTS(CommandContext&, Presenter& presenter) {
    if (media::SpeechService* speech = engineOf(presenter)) speech->pause();
}

void resumeTTS(CommandContext&, Presenter& presenter) {
    if (media::SpeechService* speech = engineOf(presenter)) speech->resume();
}

// Empty text gives nullopt, so PitchTTS and SpeedTTS skip the call, and PrintPage and PrintRect
// fall back to a scale of 100.
std::optional<int> integerArgument(CommandContext& ctx, const std::string& raw) {
    if (raw.empty()) return std::nullopt;
    return script::truncateToInt(numberArgument(ctx.evaluator, raw));
}

void pitchTTS(CommandContext& ctx, Presenter& presenter) {
    media::SpeechService* speech = engineOf(presenter);
    if (speech == nullptr) return;
    if (std::optional<int> pitch = integerArgument(ctx, ctx.line.object)) speech->setPitch(*pitch);
}

void speedTTS(CommandContext& ctx, Presenter& presenter) {
    media::SpeechService* speech = engineOf(presenter);
    if (speech == nullptr) return;
    if (std::optional<int> speed = integerArgument(ctx, ctx.line.object)) speech->setSpeed(*speed);
}

// Draws a job with `draw` into the spooler's next destination and hands it over; failures are
// shown as the player's messages, a cancelled file choice ends the job quietly.
template <typename Draw>
void runPrintJob(Presenter& presenter, const std::string& kind, Draw draw) {
    media::PrintSpooler* spooler = presenter.services().printer;
    if (spooler == nullptr) return;
    // When the spooler gives no target, as with a cancelled file choice, the job ends with no
    // message.
    std::optional<media::PrintSpooler::Target> target = spooler->open();
    if (!target) return;
    // `draw` runs synchronously here, which is why callers can capture locals by reference.
    const media::PrintOutcome outcome = draw(target->pdf);
    std::string error = outcome.error;
    // Output that did not print is discarded. Printed output is delivered with its kind and page
    // count. The error copied from the outcome is passed to deliver and shown afterwards when it
    // is non-empty.
    if (!outcome.printed) {
        spooler->discard(*target);
    } else {
        spooler->deliver(*target, kind, outcome.pages, error);
    }
    if (!error.empty()) showBox(presenter, error);
}

void printText(CommandContext& ctx, Presenter& presenter) {
    ObjectRecord* object = presenter.stage().findObject(ctx.line.object);
    if (object == nullptr) return;
    std::optional<media::PrintFont> font;
    // The font stays empty unless the argument is exactly "FONT_FROM_OBJECT"; in that case the
    // object's face, height, weight and italic flag are used, with a non-zero italic meaning true.
    if (ctx.line.argument == "FONT_FROM_OBJECT") {
        const document::Font& f = object->font;
        font = media::PrintFont{f.faceName, f.height, f.weight, f.italic != 0};
    }
    // Text and codepage are copied before the job starts, and the draw lambda reads these copies.
    const std::string text = object->text;
    const std::string codepage = presenter.services().codepage;
    runPrintJob(presenter, "text", [&](const std::string& pdf) {
        return media::printText(pdf, text, codepage, font);
    });
}

void printPicture(Presenter& presenter, const std::string& kind, int scale,
                  const media::PrintRect& crop) {
    runPrintJob(presenter, kind, [&](const std::string& pdf) {
        // The page is rendered inside the draw callback, so nothing is rendered unless a target
        // was opened.
        const gfx::Surface page = presenter.renderOffscreen();
        return media::printPicture(pdf, page, scale, crop);
    });
}

void printPage(CommandContext& ctx, Presenter& presenter) {
    // PrintPage takes its scale from the object field and passes a default crop.
    const int scale = integerArgument(ctx, ctx.line.object).value_or(100);
    printPicture(presenter, "page", scale, {});
}

void printRect(CommandContext& ctx, Presenter& presenter) {
    ObjectRecord* object = presenter.stage().findObject(ctx.line.object);
    if (object == nullptr) return;
    const int scale = integerArgument(ctx, ctx.line.argument).value_or(100);
    // PrintRect crops to the named object's rectangle and takes its scale from the argument field.
    const auto& r = object->rect;
    printPicture(presenter, "rect", scale, {r.left, r.top, r.right, r.bottom});
}

constexpr Binding kSpeechCommands[] = {
    {"InstallTTS", installTTS}, {"InitTTS", initTTS},     {"Say", say},
    {"SpeakText", speakText},   {"StopTTS", stopTTS},     {"PauseTTS", pauseTTS},
    {"ResumeTTS", resumeTTS},   {"PitchTTS", pitchTTS},   {"SpeedTTS", speedTTS},
    {"PrintText", printText},   {"PrintPage", printPage}, {"PrintRect", printRect},
};

}  // namespace

std::span<const Binding> speechCommands() { return kSpeechCommands; }

}  // namespace kvr::presentation::commands
