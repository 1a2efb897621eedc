// TextStream: the buffered text output of the data file, and the pending input/output failure.
//
// Characters collect in a 128-byte buffer that goes to the system in one write when it is full
// and at close; on a character device also at the end of every write statement. A failed
// operation records its number in pending_io_error; while one is pending every text operation
// does nothing, and check_io turns it into the end of the run. A failed run never flushes the
// buffer: what it held is lost, and the file keeps the whole blocks written before.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

#include "common/platform/files.h"

namespace lab {

std::uint16_t pending_io_error();
// Records `number` unless a failure is already pending.
void set_io_error(std::uint16_t number);
// Ends the run with the pending failure, if any.
void check_io(std::source_location where = std::source_location::current());

class TextStream {
 public:
  static constexpr std::size_t kBufferSize = 128;
  static constexpr std::size_t kMaxName = 79;

  TextStream() = default;
  TextStream(const TextStream&) = delete;
  TextStream& operator=(const TextStream&) = delete;
  // Releases the handle without writing what the buffer holds.
  ~TextStream();

  // Creates or empties the file `name` (cut to 79 characters) for output.
  void create_for_writing(std::string_view name);
  // Adopts an open descriptor for output (the console); it is not closed by this stream.
  void attach(int fd);

  void write_string(std::string_view text);
  void write_char(char c);
  void write_int32(std::int32_t value);
  void write_line_end();
  void end_write_statement();
  void close_stream();

  bool is_open() const { return file_ != kNoFile; }
  bool is_device() const { return device_; }
  const std::string& name() const { return name_; }

 private:
  void flush_buffer();

  std::string name_;
  FileHandle file_ = kNoFile;
  bool owns_file_ = false;
  bool device_ = false;
  std::size_t fill_ = 0;
  char buffer_[kBufferSize] = {};
};

}  // namespace lab
