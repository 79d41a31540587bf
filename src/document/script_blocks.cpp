#include "document/script_blocks.h"

namespace kvr::document {

void readScriptLine(ArchiveReader& in, script::ScriptLine& line) {
    line.opcode = in.readInt32();
    line.object = in.readString();
    line.argument = in.readString();
    line.limit = in.readString();
    line.spare = in.readString();
    line.spareInt = in.readInt32();
    line.argForm = in.readInt32();
    std::span<const uint8_t> real = in.readBytes(8);
    std::copy(real.begin(), real.end(), line.spareReal.begin());
    in.readInt32();  // end mark
}

void readScriptBlock(ArchiveReader& in, script::ScriptBlock& block) {
    block.clear();
    int32_t count = in.readInt32();
    // Every line takes at least 28 bytes, so the count alone never reserves more than the data.
    if (count > 0)
        block.lines.reserve(std::min<size_t>(static_cast<size_t>(count), in.remaining() / 28));
    for (int32_t i = 0; i < count; ++i) {
        script::ScriptLine line;
        readScriptLine(in, line);
        block.append(std::move(line));
    }
    in.readInt32();  // end mark
}

}  // namespace kvr::document
