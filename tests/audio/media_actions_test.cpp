// The media action executor: CD words, embedded sounds unpacked and played, the file dialog of a
// bare extension, files on disk, and the song-end notification flag.
#include "audio/media_actions.h"

#include <gtest/gtest.h>

#include "audio_test_util.h"

namespace kvr::audio {
namespace {

// Records each open-file request and returns the preset answer. Every other dialog always
// declines.
class AnsweringDialogs : public platform::Dialogs {
public:
    std::optional<std::string> openFile(const platform::FileDialogRequest& r) override {
        asked.push_back(r);
        return answer;
    }
    std::optional<std::string> saveFile(const platform::FileDialogRequest&) override { return {}; }
    std::optional<std::string> chooseFolder(const std::string&, const std::string&) override {
        return {};
    }
    std::optional<uint32_t> chooseColour(uint32_t) override { return {}; }
    std::optional<std::string> answer;
    std::vector<platform::FileDialogRequest> asked;
};

class MediaActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::writeSine(dir_.file("tone.wav"), 1000, 0.5);
        std::ifstream in(dir_.file("tone.wav"), std::ios::binary);
        clickBytes_.assign(std::istreambuf_iterator<char>(in), {});
        std::filesystem::create_directories(dir_.file("tmp"));
        ASSERT_EQ(service_.startEngine(1), 1);
    }
    MediaHost host() {
        MediaHost h;
        // A leading "<SrcDir>" (8 characters) is replaced by the temporary folder. Any other path
        // passes through unchanged.
        h.expandPath = [this](const std::string& s) {
            return s.rfind("<SrcDir>", 0) == 0 ? dir_.file(s.substr(8)) : s;
        };
        // "Click", "click" and "a/b" are embedded sounds of type 1, and "Tune" is type 3. All of
        // them share the same WAV bytes. Any other name is not embedded.
        h.findEmbeddedSound = [this](const std::string& name) -> std::optional<EmbeddedSound> {
            if (name == "Click" || name == "click" || name == "a/b")
                return EmbeddedSound{1, name, &clickBytes_};
            if (name == "Tune") return EmbeddedSound{3, name, &clickBytes_};
            return std::nullopt;
        };
        // Embedded sounds are unpacked into this folder, which SetUp creates.
        h.tempFolder = dir_.file("tmp");
        h.messages = &messages_;
        h.dialogs = &dialogs_;
        return h;
    }

    test::TempDir dir_;
    std::vector<uint8_t> clickBytes_;
    test::PulledDevice device_;
    platform::RecordingMessageSink messages_;
    AnsweringDialogs dialogs_;
    PlaybackService service_{device_, PlaybackHost{&messages_, nullptr, nullptr, false}, {}};
    // Declared last because members initialise in declaration order: host() stores addresses of
    // the members above, and service_ must already exist.
    MediaActions actions_{service_, host()};
};

TEST_F(MediaActionsTest, FilesGoToTheSlotOfTheirName) {
    int slot = -1;
    // A .wav request lands in slot 2 and sets the song-end notification. The longer request
    // further down lands in slot 0 and leaves slot 2 playing. A missing file and a .txt file both
    // fail.
    EXPECT_TRUE(actions_.perform(MediaRequest{"<SrcDir>tone.wav"}, &slot));
    EXPECT_EQ(slot, 2);
    EXPECT_TRUE(service_.playing(2));
    EXPECT_TRUE(actions_.songEndNotification());
    EXPECT_GT(test::measure(device_.pull(100)).left, 0.3);
    EXPECT_TRUE(actions_.perform(MediaRequest{"<SrcDir>tone.wav", true, true, true}, &slot));
    EXPECT_EQ(slot, 0);
    EXPECT_TRUE(service_.playing(2));  // the background slot is another slot
    EXPECT_FALSE(actions_.perform("<SrcDir>missing.wav"));
    std::filesystem::copy_file(dir_.file("tone.wav"), dir_.file("tone.txt"));
    EXPECT_FALSE(actions_.perform("<SrcDir>tone.txt"));  // no slot for the name
    // Without play-now the sound is opened only, and the notification flag follows it.
    EXPECT_TRUE(actions_.perform(MediaRequest{"<SrcDir>tone.wav", false, false}));
    EXPECT_FALSE(service_.playing(2));
    EXPECT_FALSE(actions_.songEndNotification());
    // Stop-everything stops the other slots.
    EXPECT_TRUE(actions_.perform(MediaRequest{"<SrcDir>tone.wav", false, true, false, true}));
    EXPECT_FALSE(service_.playing(0));
}

TEST_F(MediaActionsTest, EmbeddedSoundsAreUnpackedAndPlayed) {
    int slot = -1;
    EXPECT_TRUE(actions_.perform(MediaRequest{"Click"}, &slot));
    EXPECT_EQ(slot, 2);
    // The sound is unpacked as tmp/_mct_wav_<name>.tmp. Type 3 gives the _mct_mid_ prefix and slot
    // 3.
    EXPECT_EQ(service_.file(2), dir_.file("tmp/_mct_wav_Click.tmp"));
    EXPECT_FALSE(actions_.songEndNotification());  // embedded sounds never set it
    EXPECT_GT(test::measure(device_.pull(100)).left, 0.3);
    // A MIDI type goes to the MIDI slot (the bytes are a wave: content picks the decoder).
    EXPECT_TRUE(actions_.perform(MediaRequest{"Tune"}, &slot));
    EXPECT_EQ(slot, 3);
    EXPECT_EQ(service_.file(3), dir_.file("tmp/_mct_mid_Tune.tmp"));
    EXPECT_TRUE(actions_.perform(MediaRequest{"a/b"}));  // no way out of the folder
    // The slash in "a/b" becomes an underscore, so the unpacked file stays inside the temporary
    // folder.
    EXPECT_TRUE(std::filesystem::exists(dir_.file("tmp/_mct_wav_a_b.tmp")));
    EXPECT_FALSE(actions_.perform("Nothing"));
    // None of these requests, including the failed "Nothing", may post a message.
    EXPECT_TRUE(messages_.entries().empty());
}

TEST_F(MediaActionsTest, EmbeddedSoundWithoutATemporaryFolderIsNotPlayed) {
    // With the temporary folder removed there is nowhere to unpack the sound, so the request fails
    // and nothing plays.
    std::filesystem::remove_all(dir_.file("tmp"));
    EXPECT_FALSE(actions_.perform("Click"));
    EXPECT_FALSE(service_.playing(2));
}

TEST_F(MediaActionsTest, BareExtensionAsksForAFile) {
    dialogs_.answer = dir_.file("tone.wav");
    // A bare extension opens a file dialog titled "Open Audio files" whose first filter is
    // *.<ext>. The chosen file plays in slot 2.
    EXPECT_TRUE(actions_.perform(".wav"));
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].title, "Open Audio files");
    EXPECT_EQ(dialogs_.asked[0].filters.at(0).second, "*.wav");
    EXPECT_TRUE(service_.playing(2));
    dialogs_.answer.reset();
    // With no answer the request fails. The .mp3 dialog is expected to offer five filters.
    EXPECT_FALSE(actions_.perform(".mp3"));
    EXPECT_EQ(dialogs_.asked[1].filters.size(), 5u);
}

TEST_F(MediaActionsTest, CdWords) {
    struct Case {
        const char* word;
        int operation, track;
    } cases[] = {{"STOP", 1, 0}, {"PLAY", 2, 0},  {"FW", 3, 0},  {"BW", 4, 0},
                 {"PLP", 7, 0},  {"PAUSE", 6, 0}, {"12", 5, 12}, {"x", 5, 0}};
    for (const Case& c : cases) {
        int track = -1;
        // cdOperation maps a word to an operation number and writes the track through its second
        // argument. A number gives operation 5 with that track. An unknown word such as "x" still
        // gives 5, with track 0.
        EXPECT_EQ(MediaActions::cdOperation(c.word, track), c.operation) << c.word;
        EXPECT_EQ(track, c.track) << c.word;
    }
    // "CD:" words are handled here even though the fixture installs no CD opener, and the request
    // still reports success.
    EXPECT_TRUE(actions_.perform("CD:PLAY"));
}

}  // namespace
}  // namespace kvr::audio
