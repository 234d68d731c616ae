// The HTTP client against the local test server: whole files, retries,
// resumed transfers, redirects, the size limit, the pause between requests.
// (HTTPS needs a certificate the tests do not have: the scheme rule is
// tested over http://, certificate checks are libcurl's, always on.)
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "fetch/gzip_check.hpp"
#include "fetch/http_client.hpp"
#include "fields/run_error.hpp"
#include "support/ndbc_server.hpp"

namespace buoyspec::fetch {
namespace {

using testing::NdbcServer;
using testing::Scratch;

// It has no leading slash: url() appends it straight to the server's base, and the expected
// request lines add the "/" themselves.
constexpr const char* kPath = "data/historical/swden/41010w2019.txt.gz";

struct Got {
  FetchStatus status = FetchStatus::NotFound;
  std::string bytes;
};

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Fetches `url` into DIR/got, checked as gzip when `gzip`.
Got fetch_into(HttpClient& client, const std::string& url, const Scratch& dir, bool gzip = false) {
  const std::string path = (dir / "got").string();
  // O_TRUNC matters because several tests fetch twice into the same folder: the second fetch must
  // start from an empty file, or its bytes could mix with those of the first.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot create " + path);
  Got got;
  try {
    // The check opens the file again by its path while fd is still open, so it judges what has
    // reached the file. Without gzip an empty CheckFn is passed and the content is not examined.
    got.status = client.fetch(url, fd, gzip ? CheckFn([&] { return gzip_fault(path); }) : CheckFn());
  } catch (...) {
    ::close(fd);
    // Rethrown once the descriptor is closed, so that failure_of still sees the RunError itself.
    throw;
  }
  ::close(fd);
  // The bytes come back from the file rather than from the client: the tests compare what a fetch
  // really left on disk, including nothing at all after a 404.
  got.bytes = read_all(path);
  return got;
}

// The RunError's message of a fetch that must fail.
std::string failure_of(HttpClient& client, const std::string& url, const Scratch& dir) {
  try {
    // The fetch runs without the gzip check, so an error here comes from the transfer or the
    // address. An exception other than RunError is not caught and fails the test by itself.
    fetch_into(client, url, dir);
  } catch (const RunError& e) {
    return e.what();
  }
  // ADD_FAILURE rather than FAIL, which returns without a value and so cannot be used in a
  // function returning a string. The test goes on with an empty message, which its own
  // expectations then reject too.
  ADD_FAILURE() << url << " was fetched";
  return "";
}

class HttpClientTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so the server's rules and its list of requests start
  // afresh and one test's rule cannot affect another.
  void SetUp() override {
    sample_ = testing::served_sample("41010w2019.txt.gz");
    server_.put(kPath, sample_);
  }
  std::string url(const std::string& path = kPath) const { return server_.base() + path; }

  NdbcServer server_;
  Scratch dir_;
  std::string sample_;
};

TEST_F(HttpClientTest, FetchesAWholeFileWithOneRequest) {
  HttpClient client(testing::quick_fetching());
  const Got got = fetch_into(client, url(), dir_, true);
  EXPECT_EQ(got.status, FetchStatus::Complete);
  EXPECT_EQ(got.bytes, sample_);
  // A logged request is the method, the path and the range asked for, with "-" when there was
  // none. A resumed transfer would end in "bytes=N-" instead.
  EXPECT_EQ(server_.requests(), std::vector<std::string>{"GET /" + std::string(kPath) + " -"});
}

TEST_F(HttpClientTest, NotFoundLeavesTheFileEmpty) {
  server_.rule(kPath, "404");
  HttpClient client(testing::quick_fetching());
  const Got got = fetch_into(client, url(), dir_);
  // A missing file is a status and not an exception, and the single request below shows that a 404
  // is not tried again.
  EXPECT_EQ(got.status, FetchStatus::NotFound);
  EXPECT_EQ(got.bytes, "");
  EXPECT_EQ(server_.requests().size(), 1u);
}

TEST_F(HttpClientTest, ServerErrorsAreRetriedThenGivenUpNamingTheAddress) {
  // Two answers of 503 and then the file: the third attempt is the last one allowed, so the fetch
  // just succeeds, with 2 + 1 = 3 requests.
  server_.rule(kPath, "503:2");
  HttpClient client(testing::quick_fetching());
  EXPECT_EQ(fetch_into(client, url(), dir_).bytes, sample_);
  EXPECT_EQ(server_.requests().size(), 3u);

  const std::string other = "data/historical/swden/41010w2018.txt.gz";
  server_.put(other, sample_);
  // Nine refusals outlast the three attempts, so this address fails for good.
  server_.rule(other, "503:9");
  // Without this the three requests for the first address would be counted with those for the
  // second, giving 6.
  server_.forget_requests();
  const std::string message = failure_of(client, url(other), dir_);
  EXPECT_NE(message.find(url(other) + ": the server answered 503 (3 attempts)"), std::string::npos)
      << message;
  EXPECT_EQ(server_.requests().size(), 3u);
}

TEST_F(HttpClientTest, ATransferCutShortIsResumedFromWhereItStopped) {
  server_.rule(kPath, "cut:1000");
  HttpClient client(testing::quick_fetching());
  const Got got = fetch_into(client, url(), dir_, true);
  EXPECT_EQ(got.bytes, sample_);
  const std::string p = "GET /" + std::string(kPath);
  // Offsets count from zero: the first 1000 bytes are 0 to 999, so the second request asks from
  // 1000. The equality with sample_ above shows that the rest was appended without a gap or an
  // overlap.
  EXPECT_EQ(server_.requests(), (std::vector<std::string>{p + " -", p + " bytes=1000-"}));
}

TEST_F(HttpClientTest, AStalledTransferIsCutAndResumed) {
  server_.rule(kPath, "stall:1500");
  HttpSettings s = testing::quick_fetching();
  // libcurl's speed is the mean of the last few seconds: the 1500 bytes
  // that came at once keep it above a few bytes a second for a while.
  s.stall_seconds = 1;
  s.stall_bytes_per_s = 1000;
  HttpClient client(s);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(fetch_into(client, url(), dir_, true).bytes, sample_);
  // Cut well before the server would have closed the connection.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(8000));
  const std::string p = "GET /" + std::string(kPath);
  EXPECT_EQ(server_.requests(), (std::vector<std::string>{p + " -", p + " bytes=1500-"}));
}

TEST_F(HttpClientTest, ATransferCutShortEveryTimeIsAnError) {
  server_.rule(kPath, "cutalways:1000");
  HttpClient client(testing::quick_fetching());
  const std::string message = failure_of(client, url(), dir_);
  EXPECT_NE(message.find(url() + ": "), std::string::npos) << message;
  EXPECT_NE(message.find("(3 attempts)"), std::string::npos) << message;
  // Cuts count against the same three attempts as server errors do, even though each attempt
  // brought some bytes.
  EXPECT_EQ(server_.requests().size(), 3u);
}

TEST_F(HttpClientTest, ABodyThatDoesNotCheckIsFetchedAgainAndNeverComplete) {
  // The announced length, but a gzip stream that stops half way.
  server_.put(kPath, sample_.substr(0, sample_.size() / 2));
  HttpClient client(testing::quick_fetching());
  // failure_of passes no check, so this test opens the file and calls fetch itself.
  const std::string path = (dir_ / "got").string();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  try {
    client.fetch(url(), fd, [&] { return gzip_fault(path); });
    ADD_FAILURE() << "a gzip stream cut short was taken";
  } catch (const RunError& e) {
    EXPECT_NE(std::string(e.what()).find("the gzip stream ends early (3 attempts)"),
              std::string::npos)
        << e.what();
  }
  ::close(fd);
  EXPECT_EQ(server_.requests().size(), 3u);
  // Every attempt started from the first byte again.
  for (const std::string& r : server_.requests()) EXPECT_TRUE(r.ends_with(" -")) << r;
}

TEST_F(HttpClientTest, RedirectsAreFollowedWithinTheirScheme) {
  const std::string moved = "data/moved/41010w2019.txt.gz";
  server_.rule(moved, "redirect:" + url());
  HttpClient client(testing::quick_fetching());
  EXPECT_EQ(fetch_into(client, url(moved), dir_).bytes, sample_);
  EXPECT_EQ(server_.requests().size(), 2u);

  // The same host and port by https: never asked.
  const std::string away = "data/away/41010w2019.txt.gz";
  std::string https = url();
  https.replace(0, 4, "https");
  server_.rule(away, "redirect:" + https);
  server_.forget_requests();
  const std::string message = failure_of(client, url(away), dir_);
  // The message names the address that was asked for, not the one the redirect pointed to.
  EXPECT_NE(message.find(url(away) + ": redirected to another scheme than http, which is refused"),
            std::string::npos)
      << message;
  EXPECT_EQ(server_.requests().size(), 1u);
}

TEST_F(HttpClientTest, AnHttpsAddressWithoutTlsIsAnErrorAtOnce) {
  // The test server speaks no TLS: the handshake fails, and is not retried.
  std::string https = url();
  https.replace(0, 4, "https");
  HttpClient client(testing::quick_fetching());
  const std::string message = failure_of(client, https, dir_);
  EXPECT_TRUE(message.starts_with(https + ": ")) << message;
  // The client counts the attempt although no request got through to the server, whose list stays
  // empty.
  EXPECT_EQ(client.requests(), 1);
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(HttpClientTest, AnOversizedBodyIsStoppedAtTheLimit) {
  // Announced (libcurl refuses it from the header) or not (the running count
  // stops it).
  for (const char* how : {"big:5000000", "bigstream:5000000"}) {
    SCOPED_TRACE(how);
    const std::string path = std::string("data/big/") + how;
    // The rule's text is also the end of the path, so each case has an address of its own.
    server_.rule(path, how);
    HttpSettings s = testing::quick_fetching();
    s.max_bytes = 100000;
    HttpClient client(s);
    const std::string message = failure_of(client, url(path), dir_);
    EXPECT_NE(message.find(url(path) + ": larger than the limit of 100000 bytes; stopped"),
              std::string::npos)
        << message;
    // Bytes written before the stop may stay in the file, but not more than the limit.
    EXPECT_LE(read_all((dir_ / "got").string()).size(), 100000u);
    EXPECT_EQ(client.requests(), 1);
  }
}

TEST_F(HttpClientTest, RequestsWaitTheirPause) {
  HttpSettings s = testing::quick_fetching();
  s.pause = std::chrono::milliseconds(300);
  HttpClient client(s);
  fetch_into(client, url(), dir_);
  // The clock starts after the first fetch, which has no earlier request to wait for; the same
  // client must serve both.
  const auto start = std::chrono::steady_clock::now();
  fetch_into(client, url(), dir_);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
}

TEST(HttpClient, ARefusedConnectionIsRetriedThenNamed) {
  // A port nothing listens on: bound, then closed.
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed address leaves the port at 0, which lets the system choose a free one; getsockname
  // then tells which it was.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len), 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/x.txt";
  ::close(s);
  HttpClient client(testing::quick_fetching());
  Scratch dir;
  const std::string message = failure_of(client, url, dir);
  EXPECT_TRUE(message.starts_with(url + ": ")) << message;
  EXPECT_EQ(client.requests(), 3);
}

TEST(HttpClient, OnlyHttpAndHttpsAreFetched) {
  HttpClient client(testing::quick_fetching());
  Scratch dir;
  for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "127.0.0.1/x"}) {
    const std::string message = failure_of(client, url, dir);
    EXPECT_NE(message.find("only http:// and https:// addresses"), std::string::npos) << message;
  }
  // The scheme is judged before anything is sent, so a refused address does not count as a
  // request. The last address has no scheme at all and is refused in the same way.
  EXPECT_EQ(client.requests(), 0);
}

}  // namespace
}  // namespace buoyspec::fetch
