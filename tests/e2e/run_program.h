#pragma once
// Runs a program to its end and keeps what it printed on standard output.
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

namespace e2e {

struct ProgramRun {
  int status = -1;  ///< exit status, -1 when it did not exit normally
  std::string out;  ///< standard output
};

/// Runs `program` with `args` (and "NAME=value" variables in `env`), its log (stderr) thrown away.
inline ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                             const std::string& env = "") {
  std::string command = env + " '" + program + "'";
  for (const auto& a : args) command += " '" + a + "'";
  command += " 2>/dev/null";
  ProgramRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buf[4096];
  while (std::size_t n = fread(buf, 1, sizeof buf, pipe)) run.out.append(buf, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace e2e
