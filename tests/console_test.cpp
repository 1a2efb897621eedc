#include "common/console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include "common/failure.h"
#include "common/text_stream.h"

namespace lab {
namespace {

// Feeds `text` to a ConsoleInput through a pipe, from a thread, so that long inputs work.
class PipedInput {
 public:
  explicit PipedInput(std::string text) {
    std::signal(SIGPIPE, SIG_IGN);  // the reader may stop before the writer is done
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    read_fd_ = fds[0];
    writer_ = std::thread([fd = fds[1], text = std::move(text)] {
      std::size_t done = 0;
      while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      close(fd);
    });
  }
  ~PipedInput() {
    close(read_fd_);
    writer_.join();
  }
  int fd() const { return read_fd_; }

 private:
  int read_fd_;
  std::thread writer_;
};

struct ReadResult {
  std::int32_t value;
  int failure;
};

// read_int32, skip_line, check_io, as the frame reads the variant; then the next number.
ReadResult read_variant_line(ConsoleInput& input) {
  const std::int32_t value = input.read_int32();
  input.skip_line();
  try {
    check_io();
  } catch (const RunFailure& failure) {
    return {0, failure.number};
  }
  return {value, 0};
}

TEST(ReadInt32, TokenSyntax) {
  struct Case {
    std::string input;
    std::int32_t value;
    int failure;
  };
  const Case cases[] = {
      {"7\n", 7, 0},
      {"  7\n", 7, 0},
      {"+7\n", 7, 0},
      {"007\n", 7, 0},
      {"$7\n", 7, 0},
      {"7 abc\n", 7, 0},
      {"\t\r\n   \n\n 42\r\n", 42, 0},  // empty and blank lines are skipped
      {"-2147483648\n", -2147483647 - 1, 0},
      {"2147483647\n", 2147483647, 0},
      {"$FFFFFFFF\n", -1, 0},
      {"-$1\n", -1, 0},
      {"$80000000\n", -2147483647 - 1, 0},
      {"$00000000000000000000000000000Ff\n", 255, 0},
      {"7abc\n", 0, kErrorInvalidNumber},
      {"abc\n", 0, kErrorInvalidNumber},
      {"-\n", 0, kErrorInvalidNumber},
      {"$\n", 0, kErrorInvalidNumber},
      {"+$\n", 0, kErrorInvalidNumber},
      {"2147483648\n", 0, kErrorInvalidNumber},
      {"-2147483649\n", 0, kErrorInvalidNumber},
      {"4294967296\n", 0, kErrorInvalidNumber},
      {"$100000000\n", 0, kErrorInvalidNumber},
      {"$G\n", 0, kErrorInvalidNumber},
      {"1e3\n", 0, kErrorInvalidNumber},
      {std::string(32, '0') + "1\n", 0, 0},  // only the first 32 characters are the token
      {std::string(31, '0') + "9\n", 9, 0},
      {"", 0, kErrorInvalidNumber},  // end of input before any number
      {"   \n  \n", 0, kErrorInvalidNumber},
      {"12", 12, 0},                     // a token that ends at the end of input
      {std::string("7\0x\n", 4), 7, 0},  // NUL ends the token like a blank
      {"\xE2\x84\x96"
       "5\n",
       0, kErrorInvalidNumber},                            // UTF-8 "No" sign
      {"\x8D\xAE\xAC\xA5\xE0\n", 0, kErrorInvalidNumber},  // CP866 letters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    PipedInput pipe(c.input);
    ConsoleInput input(pipe.fd());
    const ReadResult result = read_variant_line(input);
    EXPECT_EQ(result.failure, c.failure);
    EXPECT_EQ(result.value, c.value);
  }
}

TEST(ReadInt32, SkipLineLeavesTheNextLine) {
  for (const char* text : {"5 rest of line\n9\n", "5 rest\r\n9\r\n", "5\r9\n"}) {
    SCOPED_TRACE(text);
    PipedInput pipe(text);
    ConsoleInput input(pipe.fd());
    EXPECT_EQ(read_variant_line(input).value, 5);
    EXPECT_EQ(read_variant_line(input).value, 9);
  }
}

TEST(ReadInt32, HugeLineIsReadInBoundedMemory) {
  // Several megabytes of blanks before the number, and a long tail after it.
  const std::string text = std::string(5 << 20, ' ') + "63509 " + std::string(3 << 20, 'x') + "\n";
  PipedInput pipe(text);
  ConsoleInput input(pipe.fd());
  EXPECT_EQ(read_variant_line(input).value, 63509);
}

TEST(ConsoleText, PromptConversion) {
  const std::string prompt_cp866 =
      "\x82\xA2\xA5\xA4\xA8\xE2\xA5 \xAD\xAE\xAC\xA5\xE0 \xA2\xA0\xE0\xA8\xA0\xAD\xE2\xA0 -> ";
  EXPECT_EQ(cp866_to_utf8(prompt_cp866), "Введите номер варианта -> ");
  EXPECT_EQ(cp866_to_utf8("\x80\x9F\xA0\xAF\xE0\xEF\xF0\xF1"), "АЯапряЁё");

  struct Case {
    const char* lang;
    std::string expected;
  };
  for (const Case& c :
       {Case{"C.UTF-8", "Введите номер варианта -> "},
        Case{"xx_XX.UTF-8", "Введите номер варианта -> "},  // not installed
        Case{"ru_RU.CP866", prompt_cp866}, Case{"C", "Введите номер варианта -> "}}) {
    SCOPED_TRACE(c.lang);
    setenv("LC_ALL", c.lang, 1);
    EXPECT_EQ(console_text(prompt_cp866), c.expected);
  }
  unsetenv("LC_ALL");
}

}  // namespace
}  // namespace lab
