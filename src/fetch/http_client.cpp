/*
 * Downloads one address into a file the caller has open, in as many attempts as the settings
 * allow. fetch runs the loop: it waits, calls request for one transfer and acts on the Attempt
 * that comes back, passing the bytes already held to the next request as its offset. During a
 * transfer on_header and on_body share an Exchange, where the headers leave the range that the
 * body callback needs before it writes. request then sorts the flags left there, libcurl's result
 * and the status code into one Attempt. All requests use the client's one curl handle, so calls to
 * fetch must not overlap.
 */
#include "fetch/http_client.hpp"

#include <curl/curl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "fields/run_error.hpp"

#ifndef BUOYSPEC_FETCH_VERSION
#define BUOYSPEC_FETCH_VERSION "unknown"
#endif

namespace buoyspec::fetch {
namespace {

void global_init() {
  // If the start fails, the exception leaves the flag unset, so the next client tries again
  // instead of going on without libcurl.
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
      throw RunError("libcurl cannot start");
  });
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// "Content-Range: bytes 100-199/200": the first byte and the whole length.
struct ContentRange {
  std::int64_t first = -1, total = -1;
};

std::optional<ContentRange> parse_content_range(const std::string& value) {
  ContentRange r;
  long long first = 0, last = 0, total = 0;
  if (std::sscanf(value.c_str(), " bytes %lld-%lld/%lld", &first, &last, &total) != 3)
    return std::nullopt;
  r.first = first;
  r.total = total;
  return r;
}

}  // namespace

std::string scheme_of(const std::string& url) {
  const std::size_t colon = url.find("://");
  if (colon == std::string::npos || colon == 0) return "";
  for (std::size_t i = 0; i < colon; ++i)
    if (!std::isalpha(static_cast<unsigned char>(url[i]))) return "";
  return lower(url.substr(0, colon));
}

// One request's end: done, not there, worth another attempt, or not.
struct HttpClient::Attempt {
  // Fail is the default, so an Attempt that no branch has sorted ends the fetch instead of passing
  // as done.
  enum Kind { Done, NotFound, Retry, Fail } kind = Fail;
  std::string reason;
  std::int64_t size = 0;  // bytes in the file after it
};

namespace {

// What the callbacks of one request share.
struct Exchange {
  int fd = -1;
  std::int64_t offset = 0;  // bytes already in the file, asked for beyond
  std::int64_t written = 0;  // bytes of this response's body written at offset
  std::int64_t max_bytes = 0;
  std::optional<ContentRange> range;  // of the latest response's headers
  bool started = false;  // the first byte of the body seen
  bool keep = false;     // the body is the file's (200 or 206), not an error page
  bool too_large = false;
  bool range_mismatch = false;
  std::string write_error;
  CURL* curl = nullptr;
  const ProgressFn* progress = nullptr;
  // The whole file's length, not this response's; 0 when the server announced none, which switches
  // off the length test in request.
  std::int64_t total = 0;
};

std::size_t on_header(char* data, std::size_t size, std::size_t n, void* user) {
  auto& x = *static_cast<Exchange*>(user);
  const std::string line(data, size * n);
  // Every response of a redirect chain starts with its status line: its
  // body, if any, is judged by its own code.
  if (line.rfind("HTTP/", 0) == 0) {
    x.range.reset();
    x.started = false;
    x.keep = false;
  }
  const std::size_t colon = line.find(':');
  if (colon != std::string::npos && lower(line.substr(0, colon)) == "content-range")
    x.range = parse_content_range(line.substr(colon + 1));
  return size * n;
}

// Returning anything but the length received makes libcurl abort the transfer, so each return of 0
// first leaves its cause in the Exchange for request to read. The status is judged once for each
// response, at the first piece of its body.
std::size_t on_body(char* data, std::size_t size, std::size_t n, void* user) {
  auto& x = *static_cast<Exchange*>(user);
  const std::size_t len = size * n;
  if (!x.started) {
    x.started = true;
    long code = 0;
    curl_easy_getinfo(x.curl, CURLINFO_RESPONSE_CODE, &code);
    x.keep = code == 200 || code == 206;
    if (code == 206) {
      // A part that starts elsewhere would be written at the wrong place and corrupt the file.
      // With 100 bytes held, only a range that begins at byte 100 is accepted.
      if (!x.range || x.range->first != x.offset) {
        x.range_mismatch = true;
        return 0;
      }
      x.total = x.range->total;
    } else if (code == 200) {
      // The whole body again: the server ignored the range, or none was
      // asked for.
      if (x.offset > 0 && ::ftruncate(x.fd, 0) != 0) {
        x.write_error = std::strerror(errno);
        return 0;
      }
      x.offset = 0;
      curl_off_t length = -1;
      curl_easy_getinfo(x.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
      x.total = length > 0 ? static_cast<std::int64_t>(length) : 0;
    }
  }
  if (!x.keep) return len;  // an error page: not written
  // The limit covers the whole file, resumed bytes included, and is tested before writing. With a
  // limit of 100 and 90 bytes held, a piece of 20 stops the transfer with nothing of it written,
  // while a piece of 10 still passes.
  if (x.offset + x.written + static_cast<std::int64_t>(len) > x.max_bytes) {
    x.too_large = true;
    return 0;
  }
  std::size_t put = 0;
  // pwrite may take only part of the piece, so the loop goes on from where it stopped. The
  // position is computed afresh from the offset and never depends on the descriptor's own.
  while (put < len) {
    const ssize_t w = ::pwrite(x.fd, data + put, len - put,
                               static_cast<off_t>(x.offset + x.written + put));
    if (w < 0) {
      if (errno == EINTR) continue;
      x.write_error = std::strerror(errno);
      return 0;
    }
    put += static_cast<std::size_t>(w);
  }
  x.written += static_cast<std::int64_t>(len);
  if (x.progress && *x.progress) (*x.progress)(x.offset + x.written, x.total);
  return len;
}

// Failures of the connection or transfer that may pass by themselves. All other codes end the
// fetch at the first attempt, among them an unresolved host name and a refused certificate.
bool worth_retrying(CURLcode rc) {
  switch (rc) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return true;
    default:
      return false;
  }
}

std::string bytes_text(std::int64_t n) { return std::to_string(n) + " bytes"; }

}  // namespace

HttpClient::HttpClient(HttpSettings settings) : settings_(settings) {
  global_init();
  curl_ = curl_easy_init();
  if (curl_ == nullptr) throw RunError("libcurl cannot start");
}

HttpClient::~HttpClient() { curl_easy_cleanup(static_cast<CURL*>(curl_)); }

void HttpClient::wait_turn() {
  // The pause counts from the end of the previous request, and time already spent elsewhere is
  // deducted. After a backoff longer than the pause nothing is left to wait.
  if (!any_request_) return;
  const auto due = last_end_ + settings_.pause;
  const auto now = std::chrono::steady_clock::now();
  if (due > now) std::this_thread::sleep_for(due - now);
}

HttpClient::Attempt HttpClient::request(const std::string& url, int fd, std::int64_t offset,
                                        const ProgressFn& progress) {
  CURL* c = static_cast<CURL*>(curl_);
  // Clears the options of the previous request, whose callback data and error buffer were locals
  // that are gone by now. Open connections survive the reset and can be used again.
  curl_easy_reset(c);
  Exchange x;
  x.fd = fd;
  x.offset = offset;
  x.max_bytes = settings_.max_bytes;
  x.curl = c;
  x.progress = &progress;
  char errbuf[CURL_ERROR_SIZE] = {};
  const std::string scheme = scheme_of(url);
  const std::string range = std::to_string(offset) + "-";
  const std::string agent = std::string("buoyspec/") + BUOYSPEC_FETCH_VERSION;
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());
  // The first request's scheme and no other, redirects included.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, scheme.c_str());
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, scheme.c_str());
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, settings_.connect_timeout_s);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, settings_.stall_bytes_per_s);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, settings_.stall_seconds);
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings_.max_bytes));
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &x);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &x);
  if (offset > 0) curl_easy_setopt(c, CURLOPT_RANGE, range.c_str());

  ++requests_;
  const CURLcode rc = curl_easy_perform(c);
  last_end_ = std::chrono::steady_clock::now();
  any_request_ = true;
  long code = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);

  Attempt a;
  // After an error page, or with no body, the file still holds just the bytes it had before, so a
  // retry resumes from there. In the other case x.offset counts, not offset, because on_body sets
  // it to 0 when the server sends the whole file again.
  a.size = x.keep ? x.offset + x.written : offset;
  const std::string detail = errbuf[0] != '\0' ? errbuf : curl_easy_strerror(rc);
  // The causes recorded by on_body are tested before rc: its abort reaches us as a plain write
  // error, which would hide the reason and turn a range mismatch into a final failure.
  if (x.too_large || rc == CURLE_FILESIZE_EXCEEDED) {
    a.kind = Attempt::Fail;
    a.reason = "larger than the limit of " + bytes_text(settings_.max_bytes) + "; stopped";
    return a;
  }
  if (!x.write_error.empty()) {
    a.kind = Attempt::Fail;
    a.reason = "cannot write the file: " + x.write_error;
    return a;
  }
  if (x.range_mismatch) {
    // The part sent is not the one asked for: start again from the first byte.
    a.kind = Attempt::Retry;
    a.size = 0;
    a.reason = "the server sent another part than asked for";
    return a;
  }
  if (rc == CURLE_UNSUPPORTED_PROTOCOL) {
    a.kind = Attempt::Fail;
    a.reason = "redirected to another scheme than " + scheme + ", which is refused (" + detail + ")";
    return a;
  }
  if (rc == CURLE_TOO_MANY_REDIRECTS) {
    a.kind = Attempt::Fail;
    a.reason = "too many redirects";
    return a;
  }
  if (rc != CURLE_OK) {
    a.kind = worth_retrying(rc) ? Attempt::Retry : Attempt::Fail;
    a.reason = detail;
    return a;
  }
  if (code == 404 || code == 410) {
    a.kind = Attempt::NotFound;
    a.size = 0;
    return a;
  }
  if (code == 416) {
    // The part asked for lies beyond the file: it changed; start again.
    a.kind = Attempt::Retry;
    a.size = 0;
    a.reason = "the server answered 416 to a resumed transfer";
    return a;
  }
  if (code >= 500 || code == 429) {
    a.kind = Attempt::Retry;
    a.reason = "the server answered " + std::to_string(code);
    return a;
  }
  if (code != 200 && code != 206) {
    a.kind = Attempt::Fail;
    a.reason = "the server answered " + std::to_string(code);
    return a;
  }
  if (!x.started) x.total = 0;  // an empty body
  // For a resume at 100 of 200 bytes, 100 more give 200 and pass; 60 more give 160, and the next
  // attempt asks from byte 160. Without an announced length only the caller's check can find a
  // short body.
  if (x.total > 0 && a.size != x.total) {
    a.kind = Attempt::Retry;
    a.reason = "cut short at " + std::to_string(a.size) + " of " + bytes_text(x.total);
    return a;
  }
  a.kind = Attempt::Done;
  return a;
}

FetchStatus HttpClient::fetch(const std::string& url, int fd, const CheckFn& check,
                              const ProgressFn& progress) {
  const std::string scheme = scheme_of(url);
  if (scheme != "http" && scheme != "https")
    throw RunError(url + ": only http:// and https:// addresses are fetched");
  std::int64_t have = 0;
  std::chrono::milliseconds backoff = settings_.first_backoff;
  std::string reason;
  for (int attempt = 1; attempt <= settings_.attempts; ++attempt) {
    if (attempt > 1) {
      // With the default settings the four attempts are separated by 2, 4 and 8 seconds; there is
      // no wait after the last one.
      std::this_thread::sleep_for(backoff);
      backoff *= 2;
    }
    wait_turn();
    Attempt a = request(url, fd, have, progress);
    switch (a.kind) {
      case Attempt::NotFound:
        if (::ftruncate(fd, 0) != 0)
          throw RunError(url + ": cannot write the file: " + std::strerror(errno));
        return FetchStatus::NotFound;
      case Attempt::Fail:
        throw RunError(url + ": " + a.reason);
      case Attempt::Retry:
        // What arrived stays and is resumed from, unless the attempt said
        // to start again.
        have = a.size;
        reason = a.reason;
        // Goes to the next attempt of the for loop, whereas the break under Done only leaves the
        // switch and reaches the check below.
        continue;
      case Attempt::Done:
        break;
    }
    // Cuts off what an earlier, longer attempt may have left. When an attempt starts again from 0
    // the old bytes stay in the file, and a shorter new body would otherwise keep their tail.
    if (::ftruncate(fd, a.size) != 0)
      throw RunError(url + ": cannot write the file: " + std::strerror(errno));
    if (!check) return FetchStatus::Complete;
    const std::optional<std::string> fault = check();
    if (!fault) return FetchStatus::Complete;
    // A body of the announced length (or of none) that is not whole (a
    // gzip stream cut short): fetched again from its start.
    reason = *fault;
    have = 0;
    if (::ftruncate(fd, 0) != 0)
      throw RunError(url + ": cannot write the file: " + std::strerror(errno));
  }
  // Reached only when the attempts are used up; reason is that of the last one, whether the
  // transfer or the check failed.
  throw RunError(url + ": " + reason + " (" + std::to_string(settings_.attempts) +
                 " attempts)");
}

}  // namespace buoyspec::fetch
