// The files that an answer key records, read back from the key's text (CSV or JSON, as labgen
// writes them, through labgen/key_reader.h): whose file each is, which program, variant and
// year wrote it, its name and the SHA-256 of its bytes. `labgen verify --key` tells by them
// whose a file is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace labgen {

struct KeyFile {
  std::string student;  // empty in a key without a roster
  std::string program;  // "lab5gen"
  std::uint16_t variant = 0;
  std::uint16_t year = 0;
  std::string file;    // "Lab_5_27.txt"
  std::string sha256;  // lowercase hexadecimal
};

struct KeyFiles {
  std::vector<KeyFile> files;  // in the key's order
  std::string error;           // why the text is no key: "record 3: a sha256 that is not ..."
};

// Reads every record of a key's text, which needs the fields variant, year, file and sha256
// (and student, when the key has one).
KeyFiles read_key_files(std::string_view key_text);

// The records of `files` whose SHA-256 is `sha256`, in the key's order.
std::vector<KeyFile> files_with_hash(const KeyFiles& files, std::string_view sha256);

}  // namespace labgen
