// SHA-256 (FIPS 180-4) of a byte string, as 64 lowercase hexadecimal digits.
//
// sha256_hex("abc") -> "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace labgen {

class Sha256 {
 public:
  Sha256();
  void update(std::string_view bytes);
  // The digest of everything updated so far; the object is spent afterwards.
  std::array<std::uint8_t, 32> finish();

 private:
  void compress(const std::uint8_t* block);

  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> block_{};
  std::size_t fill_ = 0;
  std::uint64_t length_ = 0;  // bytes
};

std::string sha256_hex(std::string_view bytes);

// Whether `text` is a digest as sha256_hex writes it: 64 digits 0-9 and a-f (no upper case).
bool is_sha256_hex(std::string_view text);

}  // namespace labgen
