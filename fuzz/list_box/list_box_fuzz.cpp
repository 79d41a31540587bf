// libFuzzer target for the List box list-file reader and the item store it fills: the first byte
// picks the format, the rest is the file's text. The items are then numbered, sorted each way,
// shuffled, moved, collected and laid out; every row read must be a piece of one line, and
// nothing may be lost on the way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "audio/list_file.h"
#include "presentation/list_box_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kvr;
    if (size < 1 || size > audio::kMaxListFileBytes) return 0;
    static constexpr audio::ListFormat kFormats[] = {audio::ListFormat::M3L, audio::ListFormat::M3U,
                                                     audio::ListFormat::PLS,
                                                     audio::ListFormat::TXT};
    const audio::ListFormat format = kFormats[data[0] % 4];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::vector<audio::ListBoxFileEntry> entries =
        audio::parseListBoxFile(text, format, "C:\\lists\\");

    presentation::ListBoxModel model;
    model.multipleSelection = (data[0] & 4) != 0;
    for (const audio::ListBoxFileEntry& entry : entries) {
        if (entry.title.find("\r\n") != std::string::npos ||
            entry.path.find("\r\n") != std::string::npos)
            std::abort();
        model.addItem(
            entry.mediaFile ? presentation::ListBoxModel::fileTitle(entry.path) : entry.title,
            entry.path, entry.time);
    }
    const int count = model.count();
    audio::ShuffleRandom random(data[0]);
    for (presentation::ListBoxSort mode :
         {presentation::ListBoxSort::Name, presentation::ListBoxSort::Time,
          presentation::ListBoxSort::Value, presentation::ListBoxSort::Reverse})
        model.sort(mode);
    model.shuffle(random);
    if (model.count() != count) std::abort();
    if (count > 0) {
        model.setSelected(count / 2, true);
        model.move(1);
        model.remove(count);
    }
    const presentation::ListBoxCollected all = model.collect(false, '#');
    if (all.count != model.count()) std::abort();
    const presentation::ListBoxMetrics metrics{10, 7, 40, 50, 60};
    for (int width : {-5, 0, 30, 400}) (void)model.layout(metrics, width, (data[0] & 8) != 0, 16);
    return 0;
}
