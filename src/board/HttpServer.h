// The HTTP server (cpp-httplib's, with its thread pool), with the bounds a public server needs
// that the library's own socket handling lacks: every request has a deadline for the whole of
// it (a client that sends a byte every few seconds is cut off), and a limit on the bytes of its
// head and body together (a client that sends header lines for ever is too).
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>

namespace xelto {

struct HttpLimits {
  std::chrono::milliseconds idle{5000};       // between two pieces of one request or answer
  std::chrono::milliseconds request{30'000};  // the whole of one request, head and body
  std::chrono::milliseconds keepAlive{5000};  // for the next request on a connection
  size_t maxBody = 16u << 20;
  size_t maxHead = 64u << 10;
  size_t keepAliveRequests = 100;
  size_t threads = 16;
};

class BoundedServer final : public httplib::Server {
 public:
  explicit BoundedServer(const HttpLimits& limits);

 private:
  bool process_and_close_socket(socket_t sock) override;

  HttpLimits limits_;
};

}  // namespace xelto
