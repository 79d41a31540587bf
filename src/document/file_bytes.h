// A document file read whole into memory. A large file is read in two halves at once: the
// pages of a fresh buffer cost more to map than the bytes cost to copy, and two threads map
// them twice as fast.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace kvr::document::detail {

enum class FileRead { Ok, CannotOpen, TooLarge, CannotRead };

// Reads the `length` bytes of the file at `path` into `bytes` (left unset unless Ok).
FileRead readFileBytes(const std::string& path, uint64_t length, std::unique_ptr<uint8_t[]>& bytes);

}  // namespace kvr::document::detail
