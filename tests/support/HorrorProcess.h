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

// `horror serve --data DIR --port 0 [--settings FILE]` (no settings file when empty); the port is read from its
// first line of output. Its log (stderr) goes to `logFile` when one is given. Stopped (SIGTERM) when the object goes.
class ServeProcess {
 public:
  explicit ServeProcess(const std::filesystem::path& dir, const std::string& settingsFile = {},
                        const std::string& logFile = {}) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // a test that dies takes its server along
      dup2(out[1], 1);
      close(out[0]);
      if (!logFile.empty()) {
        int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (log >= 0) dup2(log, 2);
      }
      std::string data = dir.string();
      if (settingsFile.empty())
        execl(HORROR_BINARY, HORROR_BINARY, "serve", "--data", data.c_str(), "--port", "0",
              static_cast<char*>(nullptr));
      else
        execl(HORROR_BINARY, HORROR_BINARY, "serve", "--data", data.c_str(), "--port", "0", "--settings",
              settingsFile.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    FILE* f = fdopen(out[0], "r");
    char line[512] = {0};
    if (f && std::fgets(line, sizeof line, f)) {
      std::smatch m;
      std::string s = line;
      if (std::regex_search(s, m, std::regex(R"(http://127\.0\.0\.1:(\d+)/)"))) port_ = std::stoi(m[1]);
    }
    if (f) std::fclose(f);
  }
  ~ServeProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
  int port() const { return port_; }
  std::string address() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace horror::test
