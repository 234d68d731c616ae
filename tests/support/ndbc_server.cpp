/*
 * Runs the Python test server as a child process and talks to it through a scratch folder: put
 * writes under site, rule appends to rules, and requests reads log. The constructor returns once
 * the server has printed its port, so base is usable from then on; the destructor ends the child
 * and reaps it. The remaining functions build the bytes of a sample station and put them on a
 * server.
 */
#include "support/ndbc_server.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace buoyspec::testing {
namespace {

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string sample(const std::string& name) {
  return file_bytes(std::string(BUOYSPEC_SOURCE_DIR) + "/tests/tools/import/data/" + name);
}

}  // namespace

std::string gzip_of(const std::string& text) {
  z_stream z{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
  if (deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("zlib");
  // Room for the worst case, so that one deflate call with Z_FINISH can complete; the bound
  // depends on the settings, hence after deflateInit2. The surplus is cut off below.
  std::string out(deflateBound(&z, text.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("zlib");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

NdbcServer::NdbcServer() {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe");
  const std::string script = std::string(BUOYSPEC_SOURCE_DIR) + "/tests/support/ndbc_server.py";
  const std::string root = (dir_ / "site").string(), log = (dir_ / "log").string(),
                    rules = (dir_ / "rules").string();
  std::filesystem::create_directory(root);
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    ::dup2(pipe_fds[1], 1);
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    ::execl("/usr/bin/python3", "python3", script.c_str(), root.c_str(), log.c_str(),
            rules.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  // The child's standard output is the pipe, and its first line is the port. The parent has closed
  // its own write end, so if the child ends without printing, read returns 0 and port stays empty
  // instead of the loop waiting forever.
  std::string port;
  char c = 0;
  while (::read(pipe_fds[0], &c, 1) == 1 && c != '\n') port += c;
  ::close(pipe_fds[0]);
  if (port.empty()) throw std::runtime_error("the test server did not start");
  base_ = "http://127.0.0.1:" + port + "/";
}

NdbcServer::~NdbcServer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

void NdbcServer::put(const std::string& path, const std::string& bytes) const {
  const std::filesystem::path target = dir_ / "site" / path;
  std::filesystem::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary);
  out << bytes;
}

void NdbcServer::rule(const std::string& path, const std::string& how) const {
  // Appends, so earlier rules stay in the file; the leading slash is added here and must not be in
  // path.
  std::ofstream out(dir_ / "rules", std::ios::app);
  out << "/" << path << " " << how << "\n";
}

std::vector<std::string> NdbcServer::requests() const {
  std::vector<std::string> lines;
  // Before the first request, or after forget_requests, there may be no log; the stream then fails
  // to open and the list is empty.
  std::ifstream in(dir_ / "log");
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void NdbcServer::forget_requests() const { std::filesystem::remove(dir_ / "log"); }

std::string served_sample(const std::string& ndbc_name) {
  // Must come before the general yearly case, which this name would match as well.
  if (ndbc_name == "41010h2019.txt.gz") return gzip_of(sample("46097h201908qc.txt"));
  // The stored samples carry "part" after the year: 41010w2019.txt.gz has 17 characters, and its
  // first 10 give 41010w2019part.txt.gz.
  if (ndbc_name.size() == 17 && ndbc_name.ends_with("2019.txt.gz"))
    return sample(ndbc_name.substr(0, 10) + "part.txt.gz");
  return sample(ndbc_name);
}

void serve_station_41010(const NdbcServer& server) {
  const std::pair<const char*, char> yearly[] = {{"swden", 'w'}, {"swdir", 'd'}, {"swdir2", 'i'},
                                                 {"swr1", 'j'},  {"swr2", 'k'},  {"stdmet", 'h'}};
  for (const auto& [folder, letter] : yearly) {
    const std::string name = std::string("41010") + letter + "2019.txt.gz";
    server.put("data/historical/" + std::string(folder) + "/" + name, served_sample(name));
  }
  for (const char* ext : {".data_spec", ".swdir", ".swdir2", ".swr1", ".swr2"}) {
    const std::string name = std::string("41010") + ext;
    server.put("data/realtime2/" + name, served_sample(name));
  }
  server.put("data/stations/station_table.txt",
             "# STATION_ID | OWNER | TTYPE | HULL | NAME | PAYLOAD | LOCATION | TIMEZONE | "
             "FORECAST | NOTE\n"
             "# | | | | | | | | | \n"
             "41009|N|Weather Buoy|3D|CANAVERAL 20 NM East of Cape Canaveral, FL|SCOOP|28.501 "
             "N 80.184 W (28&#176;30'4\" N 80&#176;11'2\" W)|E|FZNT21|\n"
             "41010|N|Weather Buoy|3D|CANAVERAL EAST - 120NM East of Cape Canaveral|SCOOP|28.878 "
             "N 78.485 W (28&#176;52'41\" N 78&#176;29'6\" W)|E|FZNT21|\n");
}

}  // namespace buoyspec::testing
