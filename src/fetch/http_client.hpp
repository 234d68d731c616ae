// Files fetched over HTTP(S), one request at a time, with libcurl.
//
// Every request has a connect timeout and a stall timeout (a transfer
// slower than a few bytes a second for a while is cut), follows redirects
// only within the scheme it started with, verifies the server's
// certificate (always: there is no switch to turn it off) and stops a body
// larger than the limit. Server errors (5xx, 429), resets, timeouts and
// transfers cut short are tried again after a pause that doubles each
// time, resuming with a Range request where the server offers one; after
// the last attempt the error names the address. A body is complete only
// when it has the length the server announced and, for gzip, its stream
// checks to the end (gzip_check.hpp). Between two requests the client
// waits a short pause, so that a run never presses a server.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace buoyspec::fetch {

struct HttpSettings {
  long connect_timeout_s = 30;
  // A transfer below stall_bytes_per_s for stall_seconds is cut.
  long stall_seconds = 60;
  long stall_bytes_per_s = 16;
  // Far above NDBC's largest yearly file (a few megabytes).
  std::int64_t max_bytes = std::int64_t{256} << 20;
  int attempts = 4;
  std::chrono::milliseconds first_backoff{2000};  // doubled after each retry
  std::chrono::milliseconds pause{500};           // between two requests
};

enum class FetchStatus { Complete, NotFound };

// Looks at a body whose transfer is complete: nothing when it is whole,
// else why not (it is fetched again then).
using CheckFn = std::function<std::optional<std::string>()>;

// Bytes of a body so far, and its whole length when announced (else 0).
using ProgressFn = std::function<void(std::int64_t done, std::int64_t total)>;

class HttpClient {
 public:
  explicit HttpClient(HttpSettings settings = {});
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Fetches `url` into the empty file open at `fd` (written from its
  // start; on failure its contents mean nothing), and has `check` (when
  // given) look at it. NotFound for 404 and 410, with the file empty.
  // Throws RunError "URL: reason".
  FetchStatus fetch(const std::string& url, int fd, const CheckFn& check = {},
                    const ProgressFn& progress = {});

  // Requests made so far, every attempt counted.
  int requests() const { return requests_; }

 private:
  struct Attempt;
  Attempt request(const std::string& url, int fd, std::int64_t offset, const ProgressFn& progress);
  void wait_turn();

  HttpSettings settings_;
  void* curl_ = nullptr;  // CURL*
  int requests_ = 0;
  std::chrono::steady_clock::time_point last_end_{};
  bool any_request_ = false;
};

// "https" of "https://host/...", lower case; empty when the address has no
// scheme of letters.
std::string scheme_of(const std::string& url);

}  // namespace buoyspec::fetch
