#include "shell/embedded_store.h"

namespace kvr::shell {

TempFolderEmbeddedStore::Result TempFolderEmbeddedStore::write(const std::string& name,
                                                               std::span<const uint8_t> bytes) {
    TempFileStore::WriteResult written = folder_.tryWrite(name, bytes);
    return Result{written.ok, written.path};
}

}  // namespace kvr::shell
