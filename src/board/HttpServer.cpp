/*
 * Serves each accepted connection through a stream that enforces time and byte limits beneath the
 * library's HTTP parsing. process_and_close_socket waits for a request, calls Begin to start its
 * deadline and budget, then hands the stream to the library, whose reads and writes all pass
 * through Wait. One stream serves the whole connection, so bytes received early for a following
 * request stay in its buffer.
 */
#include "board/HttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <tuple>

namespace xelto {

namespace {

using Clock = std::chrono::steady_clock;

// Gives an empty address and port 0 for a family other than IPv4 and IPv6. Ports are stored in
// network byte order, hence ntohs.
std::pair<std::string, int> Address(const sockaddr_storage& a) {
  char text[INET6_ADDRSTRLEN] = "";
  int port = 0;
  if (a.ss_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&a);
    inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    port = ntohs(in->sin_port);
  } else if (a.ss_family == AF_INET6) {
    const auto* in = reinterpret_cast<const sockaddr_in6*>(&a);
    inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof text);
    port = ntohs(in->sin6_port);
  }
  return {text, port};
}

// A connection's bytes, buffered, each request within its deadline and its byte budget.
class DeadlineStream final : public httplib::Stream {
 public:
  DeadlineStream(int fd, const HttpLimits& limits) : fd_(fd), limits_(limits) {}

  // Waits up to `wait` for the next request to begin.
  bool NextRequest(std::chrono::milliseconds wait) {
    // A client may send its next request along with the last one. Those bytes have left the socket
    // already, so poll would not report them.
    if (begin_ < end_) return true;
    pollfd p{fd_, POLLIN, 0};
    int rc;
    do {
      rc = ::poll(&p, 1, static_cast<int>(wait.count()));
    } while (rc < 0 && errno == EINTR);
    return rc > 0;
  }

  // Has to run before each request: the deadline and budget are not renewed anywhere else, and the
  // answer is written under the same deadline.
  void Begin(size_t budget) {
    deadline_ = Clock::now() + limits_.request;
    budget_ = budget;
  }

  bool is_readable() const override { return begin_ < end_ || Wait(POLLIN); }
  bool is_writable() const override { return Wait(POLLOUT); }

  ssize_t read(char* ptr, size_t size) override {
    // A spent budget reads as an error, which ends the request even if the client has more to
    // send.
    if (budget_ == 0) return -1;
    if (begin_ == end_) {
      if (!Wait(POLLIN)) return -1;
      ssize_t r;
      do {
        r = ::recv(fd_, buffer_.data(), buffer_.size(), 0);
      } while (r < 0 && errno == EINTR);
      // Zero means that the client closed its side, a negative value an error; both leave the
      // buffer empty.
      if (r <= 0) return r;
      begin_ = 0;
      end_ = static_cast<size_t>(r);
    }
    // The budget is charged for bytes handed out, not for bytes received. If 4096 bytes arrive and
    // the caller asks for 1, it drops by 1 and the other 4095 wait in the buffer.
    const size_t n = std::min({size, end_ - begin_, budget_});
    std::copy_n(buffer_.data() + begin_, n, ptr);
    begin_ += n;
    budget_ -= n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!Wait(POLLOUT)) return -1;
    ssize_t w;
    do {
      // MSG_NOSIGNAL makes a vanished client an error return instead of a SIGPIPE, which by
      // default would end the process. Fewer bytes than asked may go out, and the count says how
      // many.
      w = ::send(fd_, ptr, size, MSG_NOSIGNAL);
    } while (w < 0 && errno == EINTR);
    return w;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage a{};
    socklen_t n = sizeof a;
    if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&a), &n) == 0) {
      std::tie(ip, port) = Address(a);
    }
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage a{};
    socklen_t n = sizeof a;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) == 0) {
      std::tie(ip, port) = Address(a);
    }
  }
  socket_t socket() const override { return fd_; }

 private:
  // Until the socket is ready, for at most the idle time and never past the deadline.
  bool Wait(short events) const {
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
      // With the default limits, 28 s into a request only 2 s are left, so the wait is 2000 ms and
      // not the idle 5000.
      const auto wait = std::min(left, limits_.idle);
      if (wait.count() <= 0) return false;
      pollfd p{fd_, events, 0};
      const int rc = ::poll(&p, 1, static_cast<int>(wait.count()));
      // Going round again recomputes the time left, so signals cannot stretch the deadline.
      if (rc < 0 && errno == EINTR) continue;
      // A hang-up or error counts as ready, so that the following recv or send reports it.
      return rc > 0 && (p.revents & (events | POLLHUP | POLLERR)) != 0;
    }
  }

  int fd_;
  // Refers to the server's own copy, so the stream must not outlive the server.
  const HttpLimits& limits_;
  // Already expired, and with no budget, until Begin is called.
  Clock::time_point deadline_ = Clock::now();
  size_t budget_ = 0;
  std::array<char, 4096> buffer_{};
  size_t begin_ = 0, end_ = 0;
};

}  // namespace

BoundedServer::BoundedServer(const HttpLimits& limits) : limits_(limits) {
  set_payload_max_length(limits_.maxBody);
  set_tcp_nodelay(true);
  const size_t threads = limits_.threads;
  // The library takes the queue it is handed and deletes it when the server stops.
  new_task_queue = [threads] { return std::make_unique<httplib::ThreadPool>(threads).release(); };
}

bool BoundedServer::process_and_close_socket(socket_t sock) {
  DeadlineStream stream(sock, limits_);
  bool ok = false;
  for (size_t left = limits_.keepAliveRequests; left > 0 && svr_sock_ != INVALID_SOCKET; --left) {
    if (!stream.NextRequest(limits_.keepAlive)) break;
    // With the defaults this is 16,777,216 + 65,536 = 16,842,752 bytes for head and body together.
    stream.Begin(limits_.maxBody + limits_.maxHead);
    bool closed = false;
    // On the last permitted request, left == 1 tells the library to close the connection after its
    // answer.
    ok = process_request(stream, left == 1, closed, nullptr);
    if (!ok || closed) break;
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return ok;
}

}  // namespace xelto
