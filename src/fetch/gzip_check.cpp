/*
 * Reads a file from its first byte and inflates it in pieces of 64 KiB, throwing the output away,
 * since only zlib's verdict matters. The first fault ends the reading; without one, the state left
 * at the end of the file decides. The zlib stream and the descriptor are released before that
 * decision, so the returns after the loop need no cleanup.
 */
#include "fetch/gzip_check.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace buoyspec::fetch {

std::optional<std::string> gzip_fault(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::string("cannot read it back: ") + std::strerror(errno);
  z_stream z{};
  // 16 + 15: gzip only, the largest window; the trailer's CRC and length
  // are checked before Z_STREAM_END.
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {
    ::close(fd);
    return "zlib cannot start";
  }
  std::vector<unsigned char> in(1 << 16), out(1 << 16);
  off_t pos = 0;
  bool in_stream = false;  // inside a member: its end not yet reached
  bool any = false;
  std::optional<std::string> fault;
  for (;;) {
    const ssize_t n = ::pread(fd, in.data(), in.size(), pos);
    if (n < 0) {
      if (errno == EINTR) continue;
      fault = std::string("cannot read it back: ") + std::strerror(errno);
      break;
    }
    if (n == 0) break;
    pos += n;
    z.next_in = in.data();
    z.avail_in = static_cast<uInt>(n);
    while (z.avail_in > 0) {
      if (!in_stream) {
        // Another member after a complete one (concatenated gzip files).
        inflateReset(&z);
        in_stream = true;
        any = true;
      }
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      const int rc = inflate(&z, Z_NO_FLUSH);
      if (rc == Z_STREAM_END) {
        in_stream = false;
        continue;
      }
      // Z_BUF_ERROR only means that this call could make no progress, so it is no fault here; a
      // stream cut short shows after the loop, by in_stream still being set.
      if (rc != Z_OK && rc != Z_BUF_ERROR) {
        fault = std::string("the gzip data do not check (") + (z.msg ? z.msg : "zlib error") + ")";
        break;
      }
    }
    if (fault) break;
  }
  inflateEnd(&z);
  ::close(fd);
  if (fault) return fault;
  // Only a file without a single byte gets here with any unset.
  if (!any) return std::string("the file is empty, not gzip");
  if (in_stream) return std::string("the gzip stream ends early");
  return std::nullopt;
}

}  // namespace buoyspec::fetch
