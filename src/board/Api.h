// The board's HTTP API, versioned under /v1/, and the page of the boards at /:
//   POST /v1/runs                  a replay (the .xrp as the body, zstd optional) -> 202 and its id
//   GET  /v1/runs/ID               queued, verified (score, place) or refused (the reason)
//   GET  /v1/runs/ID/replay        a listed run's replay
//   GET  /v1/top?rank=R|all&n=N&offset=K[&rules=&stage=&day=]   a board's best first
//   GET  /v1/boards                every board and its entries
//   GET  /v1/players/NAME          a player's best on each board
//   GET  /v1/daily[?date=D]        the day's rank and seed, and its board
//   GET  /v1/health                200 while the database answers
// Every answer carries CORS headers, so that a page served elsewhere may use the board.
#pragma once

#include <httplib.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "board/Daily.h"
#include "board/Store.h"
#include "files/OnlineSettings.h"  // ValidPlayerName: the one rule of names, the game's too

namespace xelto {

struct ApiSettings {
  int32_t rules = 0;              // this build's rules: the boards by default
  uint64_t stage = 0;             // the stage it proves games of
  std::string key;                // the server's key
  int64_t maxBody = 16 << 20;     // a replay, sent or decoded
  int64_t maxFrames = 2'000'000;  // the most frames charged for one replay
  int64_t framesPerDay = 6'000'000;
  bool trustProxy = false;  // X-Forwarded-For names the client
  std::string watchPage;    // the browser build's address ("" when none)
  std::string publicUrl;    // the board's own address ("" from the Host header)
  std::string site;         // the browser build's folder, served at /play/
};

class BoardApi {
 public:
  BoardApi(Store& store, const BoardClock& clock, ApiSettings settings,
           std::function<void()> arrived);
  void Install(httplib::Server& server);

 private:
  void Submit(const httplib::Request& req, const std::string& body, httplib::Response& res);
  void RunStatus(const httplib::Request& req, httplib::Response& res);
  void RunReplay(const httplib::Request& req, httplib::Response& res);
  void Top(const httplib::Request& req, httplib::Response& res);
  void Boards(const httplib::Request& req, httplib::Response& res);
  void Player(const httplib::Request& req, httplib::Response& res);
  void Daily(const httplib::Request& req, httplib::Response& res);
  void Health(const httplib::Request& req, httplib::Response& res);
  void Page(const httplib::Request& req, httplib::Response& res);
  std::string ClientAddress(const httplib::Request& req) const;

  Store& store_;
  const BoardClock& clock_;
  ApiSettings s_;
  std::function<void()> arrived_;
};

}  // namespace xelto
