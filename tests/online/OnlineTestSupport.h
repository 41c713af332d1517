// What the tests of online play share: the board's own test support (a folder of their own,
// games recorded in the test, the real xelto-board on 127.0.0.1), a settings file, and the
// client's answers waited for.
#pragma once

#ifndef XELTO_BOARD_PROGRAM
#define XELTO_BOARD_PROGRAM ""  // not built here: the tests that need it are skipped
#endif

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "board/BoardTestSupport.h"
#include "files/IniFile.h"
#include "online/BoardClient.h"

namespace xelto::test {

inline bool BoardBuilt() { return std::string_view(XELTO_BOARD_PROGRAM).size() > 0; }

#define XELTO_NEEDS_BOARD()                                                            \
  do {                                                                                 \
    if (!::xelto::test::BoardBuilt()) GTEST_SKIP() << "xelto-board is not built here"; \
  } while (0)

// The address of a board on this machine's port.
inline ServerAddress Local(int port) { return {false, "127.0.0.1", port, ""}; }

// Waits for the answer (generously: a loaded machine re-plays slowly).
template <class T>
bool Answered(const PendingAnswer<T>& p, std::chrono::seconds limit = std::chrono::seconds(60)) {
  return WaitFor([&] { return p->Ready(); }, limit);
}

// A port on 127.0.0.1 where nothing listens (bound, never listened on, and let go).
inline int DeadPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                     ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0;
  ::close(fd);
  // Port 9 (discard) when no port could be had: nothing listens there either.
  return bound ? ntohs(a.sin_port) : 9;
}

// A settings file in `tmp` holding `text`, its path.
inline std::string Settings(const TempFolder& tmp, const std::string& text) {
  tmp.Write("Xelto.ini", text);
  return tmp.Path("Xelto.ini");
}

}  // namespace xelto::test
