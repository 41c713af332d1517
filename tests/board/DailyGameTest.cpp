// The daily game end to end, through the real program: the day's rank and seed from
// /v1/daily, a game played with them placed on that day's board, and a seed the board never
// gave out refused.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "board/BoardTestSupport.h"

namespace xelto {
namespace {

using nlohmann::json;

json Get(httplib::Client& c, const std::string& path, int status = 200) {
  const auto r = c.Get(path.c_str());
  EXPECT_TRUE(r) << path;
  if (!r) return {};
  EXPECT_EQ(r->status, status) << path << ": " << r->body;
  return json::parse(r->body, nullptr, false);
}

json Submit(httplib::Client& c, const std::string& replay, const std::string& player,
            const std::string& token = "") {
  httplib::Headers h = {{"X-Xelto-Player", player}};
  if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
  const auto r = c.Post("/v1/runs", h, replay, "application/octet-stream");
  EXPECT_TRUE(r);
  if (!r) return {};
  EXPECT_EQ(r->status, 202) << r->body;
  return json::parse(r->body, nullptr, false);
}

json Finished(httplib::Client& c, const std::string& id) {
  json run;
  EXPECT_TRUE(test::WaitFor([&] {
    run = Get(c, "/v1/runs/" + id);
    return run.value("status", "") != "queued";
  })) << id;
  return run;
}

TEST(BoardDailyGame, PlayedWithTheDaysSeedItGoesOnTheDaysBoard) {
  test::BoardProcess board({"--today", "2026-12-18", "--workers", "2", "--data", XELTO_GAME_DIR});
  ASSERT_NE(board.Port(), 0) << board.Log();
  httplib::Client c("127.0.0.1", board.Port());
  c.set_read_timeout(30, 0);

  const json today = Get(c, "/v1/daily");
  EXPECT_EQ(today["date"], "2026-12-18");
  const int32_t rank = today["rank"];
  const uint32_t seed = today["seed"];
  EXPECT_NE(seed, 0u);
  EXPECT_NE(Get(c, "/v1/daily?date=2026-12-17")["seed"], seed);
  EXPECT_NE(Get(c, "/v1/daily?date=2026-12-19", 403)["error"].get<std::string>().find("that day"),
            std::string::npos);
  Get(c, "/v1/daily?date=yesterday", 400);

  const json sent = Submit(c, test::ShortGame(7, 400, seed, rank), "dana");
  const std::string token = sent["token"];
  const json run = Finished(c, sent["id"]);
  ASSERT_EQ(run["status"], "verified") << run.dump();
  EXPECT_EQ(run["day"], "2026-12-18");
  EXPECT_EQ(run["rank"], rank);
  EXPECT_EQ(run["seed"], seed);
  EXPECT_EQ(run["place"], 1);

  const json day = Get(c, "/v1/top?day=2026-12-18");
  ASSERT_EQ(day["entries"].size(), 1u) << day.dump();
  EXPECT_EQ(day["entries"][0]["id"], sent["id"]);
  EXPECT_EQ(day["rank"], rank);
  EXPECT_TRUE(Get(c, "/v1/top?rank=" + std::to_string(rank))["entries"].empty())
      << "the daily game is not on the board of the game's own seed";
  EXPECT_EQ(Get(c, "/v1/daily")["top"][0]["player"], "dana");

  // A later game of one run of the program carries another seed: proven, but on no board.
  const json later = Submit(c, test::ShortGame(8, 400, 0x2545f491u, 1), "dana", token);
  const json refused = Finished(c, later["id"]);
  EXPECT_EQ(refused["status"], "refused");
  EXPECT_TRUE(refused["reason"].get<std::string>().starts_with("seed:")) << refused.dump();
}

}  // namespace
}  // namespace xelto
