/*
 * Turns a plain or gzip file into lines through two buffers: fill_raw moves stored bytes into
 * raw_, produce copies or inflates them into text_, and next cuts lines out of text_. In both
 * buffers the unread part lies between a pos and an end index and is moved to the front before
 * more is read in behind it. The constructor reads the first bytes itself, because they settle
 * whether produce goes through zlib.
 */
#include "ingest/text_input.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fields/run_error.hpp"

namespace buoyspec::import {
namespace {

bool is_gzip_magic(const char* p) {
  return static_cast<unsigned char>(p[0]) == 0x1f && static_cast<unsigned char>(p[1]) == 0x8b;
}

}  // namespace

TextInput::TextInput(const std::string& path)
    : path_(path), raw_(new char[kChunk]), text_(new char[kMaxLine + kChunk]) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd_ < 0) throw RunError(printable(path) + ": cannot open: " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode))
    throw UsageError(printable(path) + ": a directory, not a data file");
  // The first bytes tell a gzip stream from plain text (and let the caller
  // see a NetCDF file's signature).
  while (raw_end_ < 8 && fill_raw() > 0) {
  }
  // magic() looks straight into raw_, so a caller should take the signature before the first
  // next(), which may refill the buffer over it.
  magic_size_ = raw_end_ < 8 ? raw_end_ : 8;
  if (raw_end_ >= 2 && is_gzip_magic(raw_.get())) {
    gzip_ = true;
    // 15 asks zlib for its largest window; the added 16 makes it expect a gzip header and check
    // the gzip trailer.
    if (inflateInit2(&z_, 15 + 16) != Z_OK) fail("cannot read: out of memory");
    z_ready_ = true;
  }
}

TextInput::~TextInput() {
  if (z_ready_) inflateEnd(&z_);
  if (fd_ >= 0) ::close(fd_);
}

void TextInput::fail(const std::string& why) const { throw RunError(printable(path_) + ": " + why); }

// Moves the unread bytes to the front, so offsets into raw_ taken before the call no longer hold.
std::size_t TextInput::fill_raw() {
  if (raw_eof_) return 0;
  if (raw_pos_ > 0) {
    std::memmove(raw_.get(), raw_.get() + raw_pos_, raw_end_ - raw_pos_);
    raw_end_ -= raw_pos_;
    raw_pos_ = 0;
  }
  // A read of zero bytes would return 0 and pass for the end of the file, so a full buffer returns
  // before raw_eof_ can be set.
  if (raw_end_ == kChunk) return 0;
  for (;;) {
    const ssize_t n = ::read(fd_, raw_.get() + raw_end_, kChunk - raw_end_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(std::string("cannot read: ") + std::strerror(errno));
    if (n == 0) raw_eof_ = true;
    raw_end_ += static_cast<std::size_t>(n);
    return static_cast<std::size_t>(n);
  }
}

std::size_t TextInput::produce(char* out, std::size_t room) {
  if (!gzip_) {
    if (raw_pos_ == raw_end_ && fill_raw() == 0) return 0;
    const std::size_t n = std::min(room, raw_end_ - raw_pos_);
    std::memcpy(out, raw_.get() + raw_pos_, n);
    raw_pos_ += n;
    return n;
  }
  for (;;) {
    if (member_done_) {
      // After a member: the end of the file, or the next member.
      while (raw_end_ - raw_pos_ < 2 && fill_raw() > 0) {
      }
      // The loop above wants two bytes because a magic number can straddle two reads; nothing left
      // at all is the regular end.
      if (raw_pos_ == raw_end_) return 0;
      if (raw_end_ - raw_pos_ < 2 || !is_gzip_magic(raw_.get() + raw_pos_))
        fail("cannot read: data after the end of the compressed stream");
      if (inflateReset(&z_) != Z_OK) fail("cannot read: damaged compressed data");
      member_done_ = false;
    }
    if (raw_pos_ == raw_end_) fill_raw();
    z_.next_in = reinterpret_cast<Bytef*>(raw_.get() + raw_pos_);
    z_.avail_in = static_cast<uInt>(raw_end_ - raw_pos_);
    z_.next_out = reinterpret_cast<Bytef*>(out);
    z_.avail_out = static_cast<uInt>(room);
    const int ret = inflate(&z_, Z_NO_FLUSH);
    // zlib leaves the bytes it did not use in avail_in: with raw_end_ 100 and 30 left, raw_pos_
    // becomes 70, where a following member would start.
    raw_pos_ = raw_end_ - z_.avail_in;
    const std::size_t produced = room - z_.avail_out;
    if (ret == Z_STREAM_END) {
      // Text from the member's last step is still returned below; what follows the member is
      // looked at on the next pass or call.
      member_done_ = true;
    } else if (ret != Z_OK && ret != Z_BUF_ERROR) {
      // Z_BUF_ERROR is let through because it only says that no progress was possible, which more
      // input can cure.
      fail(std::string("cannot read: damaged compressed data") +
           (z_.msg != nullptr ? std::string(" (") + z_.msg + ")" : std::string()));
    }
    if (produced > 0) return produced;
    // Nothing came out: the stream needs input the file no longer has.
    if (ret != Z_STREAM_END && raw_pos_ == raw_end_ && raw_eof_)
      fail("cannot read: the compressed data end too early");
  }
}

bool TextInput::next(std::string_view& line) {
  std::size_t scan = pos_;
  for (;;) {
    const void* nl = scan < end_ ? std::memchr(text_.get() + scan, '\n', end_ - scan) : nullptr;
    if (nl != nullptr || (text_eof_ && pos_ < end_)) {
      const std::size_t stop =
          nl != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nl) - text_.get())
                        : end_;
      ++line_number_;
      std::size_t cut = stop;
      if (cut > pos_ && text_[cut - 1] == '\r') --cut;
      if (cut - pos_ > kMaxLine)
        fail("line " + std::to_string(line_number_) + ": longer than " +
             std::to_string(kMaxLine) + " characters, which no NDBC file has");
      line = std::string_view(text_.get() + pos_, cut - pos_);
      pos_ = nl != nullptr ? stop + 1 : end_;
      return true;
    }
    if (text_eof_) return false;
    // A line of exactly kMaxLine characters whose "\n" is still unread may hold 65537 bytes with
    // its "\r"; one more is too long. Passing this check also leaves room in text_, so produce
    // returns 0 only at the end of the text.
    if (end_ - pos_ > kMaxLine + 1)  // the line and a "\r"
      fail("line " + std::to_string(line_number_ + 1) + ": longer than " +
           std::to_string(kMaxLine) + " characters, which no NDBC file has");
    if (pos_ > 0) {
      std::memmove(text_.get(), text_.get() + pos_, end_ - pos_);
      end_ -= pos_;
      pos_ = 0;
    }
    // The bytes before this held no "\n", so the next search covers only the new ones.
    scan = end_;
    const std::size_t n = produce(text_.get() + end_, kMaxLine + kChunk - end_);
    if (n == 0) text_eof_ = true;
    end_ += n;
  }
}

}  // namespace buoyspec::import
