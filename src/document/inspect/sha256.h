// SHA-256 (FIPS 180-4), for fingerprints of pictures and blocks in tool output.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace kvr::document::inspect {

std::array<uint8_t, 32> sha256(std::span<const uint8_t> data);
std::string sha256Hex(std::span<const uint8_t> data);

}  // namespace kvr::document::inspect
