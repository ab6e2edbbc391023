// The `horror` executable as a child process: `horror serve` kept running for a
// test, and one-shot commands whose exit code and output a test checks.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace horror::test {

struct ProcessResult {
  int exitCode = -1;
  std::string output;  // stdout and stderr, interleaved
};

// Runs `horror ARGS...` to its end (no shell: arguments are passed as they are),
// its standard input read from `input` when one is given.
inline ProcessResult runHorror(const std::vector<std::string>& args, const std::string& input = {}) {
  ProcessResult r;
  int out[2];
  if (pipe(out) != 0) return r;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[0]);
    if (!input.empty()) {
      int in = open(input.c_str(), O_RDONLY);
      if (in < 0) _exit(126);
      dup2(in, 0);
    }
    std::vector<char*> argv{const_cast<char*>(HORROR_BINARY)};
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(HORROR_BINARY, argv.data());
    _exit(127);
  }
  close(out[1]);
  char buf[4096];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) r.output.append(buf, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// `horror serve --data DIR --port 0 [--settings FILE] [EXTRA...]` (no settings file
// when empty); the port is read from its first line of output. Its stderr goes to
// `logFile` when one is given. Stopped (SIGTERM) when the object goes.
class ServeProcess {
 public:
  explicit ServeProcess(const std::filesystem::path& dir, const std::string& settingsFile = {},
                        const std::string& logFile = {}, std::vector<std::string> extra = {}) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // a test that dies takes its server along
      dup2(out[1], 1);
      close(out[0]);
      int log = open(logFile.empty() ? "/dev/null" : logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (log >= 0) dup2(log, 2);
      std::vector<std::string> args = {HORROR_BINARY, "serve", "--data", dir.string(), "--port", "0"};
      if (!settingsFile.empty()) args.insert(args.end(), {"--settings", settingsFile});
      args.insert(args.end(), extra.begin(), extra.end());
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(HORROR_BINARY, argv.data());
      _exit(127);
    }
    close(out[1]);
    // Kept open to the end: the server may print more, and must not meet a closed pipe.
    out_ = fdopen(out[0], "r");
    char line[512] = {0};
    if (out_ && std::fgets(line, sizeof line, out_)) {
      output_ = line;
      std::smatch m;
      if (std::regex_search(output_, m, std::regex(R"(http://[^/]*:(\d+)/)"))) port_ = std::stoi(m[1]);
    }
  }
  ~ServeProcess() { stop(SIGTERM); }
  ServeProcess(const ServeProcess&) = delete;
  ServeProcess& operator=(const ServeProcess&) = delete;

  int port() const { return port_; }
  std::string address() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

  // Ends the server (SIGTERM lets it save and answer what it accepted, SIGKILL does
  // not) and returns all it printed on stdout.
  const std::string& stop(int signal) {
    if (pid_ > 0) {
      kill(pid_, signal);
      int status = 0;
      waitpid(pid_, &status, 0);
      pid_ = -1;
    }
    if (out_) {
      char buf[4096];
      std::size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, out_)) > 0) output_.append(buf, n);
      std::fclose(out_);
      out_ = nullptr;
    }
    return output_;
  }

  // The peak resident memory in kB (VmHWM) while it runs, else 0.
  long peakRssKb() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
  }

 private:
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
  int port_ = 0;
  std::string output_;
};

}  // namespace horror::test
