// xelto-board's settings: its command line, and the same settings as `name = value` lines of a
// configuration file (--config FILE; the package's is /etc/xelto-board/xelto-board.conf). The
// command line wins over the file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace xelto {

struct BoardOptions {
  std::string listen = "127.0.0.1:8080";  // HOST:PORT; port 0 takes a free one
  std::string db;                         // a SQLite file or postgresql://...; "" the default
  std::string site;                       // the browser build's folder, served at /play/
  std::string page;                       // the browser build's address for Watch links
  std::string publicUrl;                  // the board's own address as others reach it
  std::string data;                       // the game's data; "" the installed or built one
  std::string today;                      // YYYY-MM-DD: the server's date, for tests
  std::string config;
  int64_t workers = -1;              // re-plays at once in this process; -1 one per core
  int64_t threads = 16;              // HTTP requests at once
  int64_t framesPerDay = 6'000'000;  // frames one address may have re-played in a day
  int64_t maxBody = 16 << 20;        // a request's body, and a replay decoded
  int64_t maxFrames = 2'000'000;     // the longest game a replay may hold
  int64_t requestSeconds = 30;       // the whole of one request
  int64_t idleSeconds = 5;           // between two pieces of one request
  int64_t cpuSeconds = 60;           // processor time of one re-play
  int64_t memoryMb = 1024;           // a re-play's process's address space
  bool workerOnly = false;           // --worker: no HTTP, only re-plays
  bool trustProxy = false;           // the client's address from X-Forwarded-For
  bool help = false, version = false;
};

// The arguments after the program's name, over what `o` holds; false with the reason.
bool ParseBoardArgs(std::span<char* const> args, BoardOptions& o, std::string* error);
// A configuration file's text over what `o` holds; false with the line and the reason.
bool ParseBoardConfig(std::string_view text, BoardOptions& o, std::string* error);
// The configuration file named on the command line, then the command line over it.
bool LoadBoardOptions(std::span<char* const> args, BoardOptions& o, std::string* error);
const char* BoardUsage();

}  // namespace xelto
