// The crash harness of the store tests: a writer runs in a forked child and reports
// on a pipe each number up to which its writes are committed; the parent kills it
// with SIGKILL at a chosen moment and reads the last number reported.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace horror::test {

struct KilledWriter {
  bool killed = false;        // the child ended by SIGKILL (not by itself)
  std::string why;            // when not
  std::int32_t reported = 0;  // the last committed number it reported, 0 for none
};

// `writer(reportFd)` never returns: it writes and reports until it is killed.
inline KilledWriter killWriterAfter(const std::function<void(int)>& writer, std::chrono::microseconds after) {
  KilledWriter r;
  int fds[2];
  if (pipe(fds) != 0) {
    r.why = "no pipe";
    return r;
  }
  const pid_t child = fork();
  if (child < 0) {
    r.why = "no fork";
    return r;
  }
  if (child == 0) {
    close(fds[0]);
    writer(fds[1]);
    _exit(4);
  }
  close(fds[1]);
  std::this_thread::sleep_for(after);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  r.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  if (!r.killed) r.why = "the writer ended by itself, status " + std::to_string(status);
  std::int32_t value = 0;
  while (read(fds[0], &value, sizeof value) == sizeof value) r.reported = value;
  close(fds[0]);
  return r;
}

}  // namespace horror::test
