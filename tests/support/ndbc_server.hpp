// A local HTTP server for the tests of fetching (tests/support/ndbc_server.py
// run with /usr/bin/python3): it serves a scratch folder laid out as NDBC's
// site on a free port of 127.0.0.1, logs every request, and answers paths
// as told (404, 503 a few times, a transfer cut short, a redirect, an
// oversized body). Nothing leaves the machine.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "fetch/http_client.hpp"
#include "support/tool_run.hpp"

namespace buoyspec::testing {

class NdbcServer {
 public:
  NdbcServer();
  ~NdbcServer();
  NdbcServer(const NdbcServer&) = delete;
  NdbcServer& operator=(const NdbcServer&) = delete;

  // "http://127.0.0.1:PORT/"
  const std::string& base() const { return base_; }
  // A file served at `path` ("data/historical/swden/41010w2019.txt.gz").
  void put(const std::string& path, const std::string& bytes) const;
  // How `path` is answered: "404", "503:N", "cut:N", "cutalways:N",
  // "stall:N", "redirect:URL", "big:N", "bigstream:N" (ndbc_server.py);
  // any other word serves the file.
  void rule(const std::string& path, const std::string& how) const;
  // The requests so far, one "GET /path RANGE" each ("-" without a range).
  std::vector<std::string> requests() const;
  void forget_requests() const;

 private:
  Scratch dir_;
  pid_t pid_ = -1;
  std::string base_;
};

// The client's settings with the waits of a test: three attempts, a
// millisecond's backoff and pause.
inline fetch::HttpSettings quick_fetching() {
  fetch::HttpSettings s;
  s.attempts = 3;
  s.first_backoff = std::chrono::milliseconds(1);
  s.pause = std::chrono::milliseconds(1);
  s.connect_timeout_s = 5;
  return s;
}

// `text` as one gzip stream.
std::string gzip_of(const std::string& text);

// The site of station 41010 from the samples of tests/tools/import/data:
// the five spectral files of 2019 (w, d, i, j, k) under NDBC's yearly
// names, a meteorological file of 2019 (h: the 46097 sample's rows,
// compressed), the realtime files (data/realtime2/41010.data_spec, ...,
// without the meteorological .txt) and a station table that places 41010
// at 28.878 N 78.485 W.
void serve_station_41010(const NdbcServer& server);

// The sample bytes a path of serve_station_41010 serves, by NDBC's name
// ("41010w2019.txt.gz"); the meteorological file's compressed anew.
std::string served_sample(const std::string& ndbc_name);

}  // namespace buoyspec::testing
