// The document reader's store for embedded files, over the private temporary folder.
#pragma once

#include "document/embedded_file_store.h"
#include "shell/temp_folder.h"

namespace kvr::shell {

// Writes each embedded file into the player's private temporary folder, where it stays until
// the project is closed (TempFileStore::close). Shows no message itself: the reader reports a
// failed write with the path it is given back.
class TempFolderEmbeddedStore : public document::EmbeddedFileStore {
public:
    explicit TempFolderEmbeddedStore(TempFileStore& folder) : folder_(folder) {}

    Result write(const std::string& name, std::span<const uint8_t> bytes) override;

private:
    TempFileStore& folder_;
};

}  // namespace kvr::shell
