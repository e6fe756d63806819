/*
 * Reads regular files through POSIX descriptors under size limits, either whole into a string or
 * one line at a time. Both ways open through OpenRegular, and failures put a message in *error, so
 * error must point to a string. In the line reader, Open comes first; Next then takes lines from
 * buffer_ and has Fill read more when no line end is there. Once Next sets stopped_, later calls
 * return End.
 */
#include "engine/outside_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace eng {

namespace {
/// Opens without blocking (a FIFO with no writer would), then refuses anything not regular.
int OpenRegular(const std::filesystem::path& path, std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    *error = "cannot open " + path.string() + ": " + std::strerror(errno);
    return -1;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    *error = "cannot read " + path.string() + ": not a regular file";
    return -1;
  }
  // Reads of a regular file never block; clear the flag anyway so a read is an ordinary one.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// Uses the largest unit that divides n exactly, so a limit is never shown rounded: 65536 gives "64
// KiB", 1500 stays "1500 bytes".
std::string Bytes(std::size_t n) {
  if (n % (1024 * 1024) == 0) return std::to_string(n / (1024 * 1024)) + " MiB";
  if (n % 1024 == 0) return std::to_string(n / 1024) + " KiB";
  return std::to_string(n) + " bytes";
}
}  // namespace

bool ReadOutsideFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& out,
                     std::string* error) {
  out.clear();
  const int fd = OpenRegular(path, error);
  if (fd < 0) return false;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = "cannot read " + path.string() + ": " + std::strerror(errno);
      break;
    }
    if (n == 0) {
      ::close(fd);
      return true;
    }
    // Tested before appending, so out never exceeds maxBytes; a file of exactly maxBytes still
    // passes.
    if (out.size() + std::size_t(n) > maxBytes) {
      *error = path.string() + " is larger than " + Bytes(maxBytes);
      break;
    }
    out.append(buffer, std::size_t(n));
  }
  ::close(fd);
  // Only the break paths get here; a failed read must not leave half a file in out.
  out.clear();
  return false;
}

OutsideLines::~OutsideLines() {
  if (fd_ >= 0) ::close(fd_);
}

bool OutsideLines::Open(const std::filesystem::path& path, std::string* error) {
  name_ = path.string();
  fd_ = OpenRegular(path, error);
  return fd_ >= 0;
}

bool OutsideLines::Fill(std::string* error) {
  // Drops what Next has already handed out, so offsets into buffer_ taken before this call no
  // longer hold.
  if (pos_ > 0) {
    buffer_.erase(0, pos_);
    pos_ = 0;
  }
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = "cannot read " + name_ + ": " + std::strerror(errno);
      return false;
    }
    if (n == 0) {
      eof_ = true;
      return true;
    }
    total_ += std::size_t(n);
    if (total_ > maxTotal_) {
      *error = name_ + " is larger than " + Bytes(maxTotal_);
      return false;
    }
    buffer_.append(chunk, std::size_t(n));
    return true;
  }
}

OutsideLines::Result OutsideLines::Next(std::string& line, std::string* error) {
  line.clear();
  if (stopped_ || fd_ < 0) return Result::End;
  std::size_t searched = pos_;
  for (;;) {
    const std::size_t nl = buffer_.find('\n', searched);
    const std::size_t end = nl == std::string::npos ? buffer_.size() : nl;
    // Also tested while no line end has been found, so an overlong line fails without being read
    // to its end. A trailing '\r' counts towards the length.
    if (end - pos_ > maxLine_) {
      stopped_ = true;
      *error = name_ + " line " + std::to_string(lineNo_ + 1) + " is longer than " + Bytes(maxLine_);
      return Result::Error;
    }
    if (nl != std::string::npos || eof_) {
      // A last line without '\n' still counts: "a\nb" gives two lines, "a\n" gives one.
      if (nl == std::string::npos && end == pos_) {
        stopped_ = true;
        return Result::End;
      }
      line.assign(buffer_, pos_, end - pos_);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      pos_ = nl == std::string::npos ? end : nl + 1;
      ++lineNo_;
      return Result::Line;
    }
    // Held relative to pos_ across Fill, so scanned bytes are not searched again: pos_ 10 and size
    // 50 give 40, still right once pos_ is 0.
    searched = buffer_.size() - pos_;
    if (!Fill(error)) {
      stopped_ = true;
      return Result::Error;
    }
    searched += pos_;  // Fill moved the unread part to the front
  }
}

}  // namespace eng
