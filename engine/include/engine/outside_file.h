#pragma once
// Files that come from outside the game (scripts, recordings, settings, documents) are read here
// only: opened only when they are regular files (a FIFO would block the start for ever, a device
// like /dev/zero never ends), and read up to a stated size, past which they are refused with a
// message that names the file and the limit.
#include <cstddef>
#include <filesystem>
#include <string>

namespace eng {

/// Outside text lines are at most this long (driver lines, script and recording lines).
inline constexpr std::size_t kMaxOutsideLineBytes = 1024 * 1024;

/// Reads a whole regular file of at most `maxBytes`; false and a message otherwise.
bool ReadOutsideFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& out,
                     std::string* error);

/// Reads a regular file line by line ("\n" ends a line, a "\r" before it is dropped), each line at
/// most `maxLineBytes`, the whole file at most `maxTotalBytes`.
class OutsideLines {
 public:
  enum class Result { Line, End, Error };

  OutsideLines(std::size_t maxLineBytes, std::size_t maxTotalBytes)
      : maxLine_(maxLineBytes), maxTotal_(maxTotalBytes) {}
  ~OutsideLines();
  OutsideLines(const OutsideLines&) = delete;
  OutsideLines& operator=(const OutsideLines&) = delete;

  /// Opens the file; false and a message when it is missing, not a regular file or unreadable.
  bool Open(const std::filesystem::path& path, std::string* error);
  /// The next line; Error (with a message naming the line) for a line or a file past its limit
  /// or a read that fails. After End or Error nothing more is read.
  Result Next(std::string& line, std::string* error);
  /// The number of the line Next gave last, from 1.
  long LineNumber() const { return lineNo_; }

 private:
  bool Fill(std::string* error);

  std::size_t maxLine_, maxTotal_;
  std::size_t total_ = 0;
  int fd_ = -1;
  bool eof_ = false, stopped_ = false;
  long lineNo_ = 0;
  std::string name_;
  std::string buffer_;
  std::size_t pos_ = 0;
};

}  // namespace eng
