#pragma once
// Runs `shopgame --headless --driver` as a child process and talks to it line by line, exactly as
// a script would.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <cstdio>
#include <string>
#include <vector>

namespace e2e {

class DriverProcess {
 public:
  /// An empty `saveDir` starts the game without --save-dir.
  explicit DriverProcess(const std::string& saveDir, std::vector<std::string> extra = {})
      : DriverProcess(saveDir, std::move(extra), {}) {}
  /// `env` adds "NAME=value" variables; `uid` >= 0 runs the game as that user (root only).
  DriverProcess(const std::string& saveDir, std::vector<std::string> extra, std::vector<std::string> env,
                int uid = -1) {
    signal(SIGPIPE, SIG_IGN);  // a killed game must not take the test with it
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      for (auto& e : env) putenv(e.data());
      if (uid >= 0 && (setgid(uid) != 0 || setuid(uid) != 0)) _exit(126);
      std::vector<std::string> args = {SHOPGAME_BINARY, "--headless", "--driver", "--seed", "7"};
      if (!saveDir.empty()) args.insert(args.end(), {"--save-dir", saveDir});
      args.insert(args.end(), extra.begin(), extra.end());
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = fdopen(in[1], "w");
    from_ = fdopen(out[0], "r");
  }
  ~DriverProcess() {
    if (to_) fclose(to_);
    if (from_) fclose(from_);
    if (pid_ > 0) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
      }
    }
  }
  /// Sends one line and returns the parsed answer (null on a broken pipe).
  nlohmann::json Send(const std::string& line) {
    if (!to_ || !from_) return nullptr;
    fprintf(to_, "%s\n", line.c_str());
    fflush(to_);
    std::string answer;
    char buf[65536];
    while (fgets(buf, sizeof buf, from_)) {
      answer += buf;
      if (!answer.empty() && answer.back() == '\n') break;
    }
    if (answer.empty()) return nullptr;
    return nlohmann::json::parse(answer, nullptr, false);
  }
  nlohmann::json Send(const char* line) { return Send(std::string(line)); }
  nlohmann::json SendJson(const nlohmann::json& cmd) { return Send(cmd.dump()); }
  pid_t Pid() const { return pid_; }
  /// Ends the game with SIGKILL, as a phone ends a background app, and reaps it.
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  /// Quits and returns the exit status.
  int Quit() {
    Send(R"({"cmd":"quit"})");
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
};

/// A new, empty temporary folder for a save.
inline std::string FreshDir() {
  std::random_device rd;
  auto dir = std::filesystem::temp_directory_path() / ("shopgame-e2e-" + std::to_string(rd()));
  std::filesystem::remove_all(dir);
  return dir.string();
}

}  // namespace e2e
