// The one way every program reads an input file: a regular file only, opened without waiting (a
// FIFO at the name is refused, never waited on) and read up to a cap that the caller gives, so
// that a folder, a device, a FIFO or an endless file never reaches a reader and no input takes
// more memory than its cap. Every refusal is said in the same words.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Opens `name` for reading: the descriptor (close-on-exec), or -1 with `why` set to the
// refusal, "NAME is a FIFO, not a regular file" or "cannot read NAME: Permission denied", and
// errno to the error. `shown` is how the messages name the file (`name` when empty).
int open_input(const std::string& name, std::string& why, const std::string& shown = {});

// Why `name` cannot be read as an input file, or empty when it can be opened (open_input).
std::string read_refusal(const std::string& name);

// What a file longer than the cap gives: a refusal, or its first bytes up to the cap (a
// configuration file, of which the editor's load reads the first 370 bytes and no more).
enum class Beyond { refused, ignored };

struct Input {
  std::string text;     // what was read: at most the cap
  std::string error;    // why the file cannot be taken, or empty
  bool longer = false;  // the file holds more than the cap
  bool not_regular = false;  // refused as a folder, FIFO, device or socket
};

// Reads the input file `name` (open_input), at most `cap` bytes. A longer file is refused with
// "NAME holds more than 16 MiB", or with Beyond::ignored read as its first `cap` bytes. The read
// stops at the cap whatever size the file gives itself.
Input read_input(const std::string& name, std::size_t cap, Beyond beyond = Beyond::refused,
                 const std::string& shown = {});
// The same from a descriptor the caller holds (the standard input, a file open_input opened),
// from where it stands; the descriptor stays open.
Input read_input_fd(int fd, std::size_t cap, Beyond beyond, const std::string& shown);

// A size as the messages give it: "370 bytes", "64 KiB", "16 MiB".
std::string size_text(std::size_t bytes);

}  // namespace platform
