/*
 * Answers clients one connection at a time on a background thread, sending the bytes stored under
 * the request's path exactly as given. A stored answer must therefore be a whole HTTP response,
 * headers included, which OkAnswer builds from a body. The constructor listens before it starts
 * the thread, and the answers are not changed after that, so the thread reads them without a lock.
 */
#pragma once
// A tiny HTTP server on the loopback for tests: canned answers by path, on a port the system picks;
// a path it has no answer for is never answered (the client must time out). Stops with the object.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace testing_net {

class LoopbackServer {
 public:
  explicit LoopbackServer(std::map<std::string, std::string> answers) : answers_(std::move(answers)) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    int one = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd_, 8) != 0) return;
    socklen_t len = sizeof addr;
    // Reads back the port the kernel chose for port 0; Url needs the real number.
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackServer() {
    stop_ = true;
    // On Linux this wakes a thread blocked in accept, so the join below can finish.
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    if (thread_.joinable()) thread_.join();
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  void Serve() {
    while (!stop_) {
      const int c = accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      std::string request;
      char buf[2048];
      // The headers may arrive in several pieces; a blank line ends them.
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, std::size_t(n));
      }
      const auto sp1 = request.find(' ');
      const auto sp2 = request.find(' ', sp1 + 1);
      // "GET /ad?id=1 HTTP/1.1" has spaces at 3 and 12, giving the 8 characters "/ad?id=1": a
      // query string is part of the key.
      const std::string path = sp1 == std::string::npos ? "" : request.substr(sp1 + 1, sp2 - sp1 - 1);
      auto it = answers_.find(path);
      if (it != answers_.end()) {
        const std::string& a = it->second;
        std::size_t sent = 0;
        while (sent < a.size()) {
          // One send may take only part of the answer, and MSG_NOSIGNAL turns a vanished client
          // into an error instead of a SIGPIPE that would end the test process.
          const ssize_t n = send(c, a.data() + sent, a.size() - sent, MSG_NOSIGNAL);
          if (n <= 0) break;
          sent += std::size_t(n);
        }
        close(c);
      } else {
        held_.push_back(c);  // never answered: the client must time out
      }
    }
    for (int c : held_) close(c);
  }
  std::map<std::string, std::string> answers_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::vector<int> held_;
};

inline std::string OkAnswer(const std::string& body) {
  // The length counts bytes, so "{}" gives 2.
  return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace testing_net
