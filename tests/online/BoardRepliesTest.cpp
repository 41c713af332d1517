// The board's answers as the game reads them: what the board sends is read whole, and every
// field that is not as it sends it (missing, of another type, out of range, too long, of other
// characters) makes the answer no answer, with the field named.
#include <gtest/gtest.h>

#include "online/BoardReplies.h"

namespace xelto {
namespace {

// One valid list entry, shared by the top and daily replies below. The score and cleared checks on
// the top list read their values from here, and the test of too many entries needs it to stay
// valid, so a change here has to be carried into those tests.
const std::string kEntry =
    R"({"id":"abcdefgh234567ab","player":"dana","score":103900,"rank":3,"place":1,)"
    R"("date":"2026-12-18T11:43:11Z","frames":11439,"cleared":true,"replay":"/v1/runs/x/replay"})";

TEST(BoardReplies, WhatTheBoardSendsIsReadWhole) {
  std::string why;
  // A first submission is answered with a token of 64 characters, which has to come through
  // unchanged.
  const auto submit = ReadSubmitReply(
      R"({"id":"abcdefgh234567ab","status":"queued","token":")" + std::string(64, 'e') + R"("})",
      &why);
  ASSERT_TRUE(submit) << why;
  EXPECT_TRUE(submit->queued);
  EXPECT_EQ(submit->token, std::string(64, 'e'));
  // A copy's answer has no token and is already verified, so a missing token must not make the
  // answer fail, and `queued` has to be false.
  const auto copy =
      ReadSubmitReply(R"({"id":"abcdefgh234567ab","status":"verified","copy":true})", &why);
  ASSERT_TRUE(copy) << why;
  EXPECT_TRUE(copy->copy);
  EXPECT_FALSE(copy->queued);

  // The null `reason` and `duplicate_of` are accepted in a verified run: null there counts as no
  // value, not as a value of the wrong type.
  const auto run = ReadRunReply(
      R"({"id":"abcdefgh234567ab","status":"verified","player":"dana","score":5,"rank":3,)"
      R"("frames":400,"cleared":false,"seed":77,"day":"2026-12-18","place":2,"reason":null,)"
      R"("final":"0123456789abcdef","rules":1,"stage":"x","duplicate_of":null})",
      &why);
  ASSERT_TRUE(run) << why;
  EXPECT_EQ(run->state, RunState::kVerified);
  EXPECT_EQ(run->place, 2);
  EXPECT_EQ(run->seed, 77u);
  EXPECT_EQ(run->day, "2026-12-18");
  const auto refused = ReadRunReply(
      R"({"id":"abcdefgh234567ab","status":"refused","player":"dana","score":null,)"
      R"("reason":"practice: a practice game never counts\n\u00e9","duplicate_of":"bbbbbbbbbbbbbbbb"})",
      &why);
  ASSERT_TRUE(refused) << why;
  EXPECT_FALSE(refused->played);
  // One question mark stands for the line feed and one for the accented letter, although that
  // letter takes two bytes in UTF-8.
  EXPECT_EQ(refused->reason, "practice: a practice game never counts??") << "printable only";
  EXPECT_EQ(refused->duplicateOf, "bbbbbbbbbbbbbbbb");

  const auto top = ReadTopReply(
      R"({"rules":1,"rank":"all","day":null,"entries":[)" + kEntry + "," + kEntry + "]}", &why);
  ASSERT_TRUE(top) << why;
  // The board's "all" is read as rank 0, a number outside the 1..99 that a game can have.
  EXPECT_EQ(top->rank, 0);
  ASSERT_EQ(top->entries.size(), 2u);
  EXPECT_EQ(top->entries[0].score, 103900);
  EXPECT_TRUE(top->entries[0].cleared);

  const auto daily = ReadDailyReply(
      R"({"date":"2026-12-18","today":"2026-12-18","rank":7,"seed":4000000000,"top":[)" + kEntry +
          "]}",
      &why);
  ASSERT_TRUE(daily) << why;
  // 4000000000 is above INT32_MAX (2147483647), so the seed has to be read and kept as an unsigned
  // 32-bit number.
  EXPECT_EQ(daily->seed, 4000000000u);
  EXPECT_EQ(daily->rank, 7);

  EXPECT_EQ(ReadErrorReason(R"({"error":"the name dana is taken"})"), "the name dana is taken");
  EXPECT_EQ(ReadErrorReason("<html>busy</html>"), "");
  // An error text that is too long is cut to kMaxReason, unlike an id that is too long, which
  // voids the whole answer.
  EXPECT_EQ(ReadErrorReason(R"({"error":")" + std::string(5000, 'x') + R"("})").size(), kMaxReason);
}

TEST(BoardReplies, AnythingElseIsNoAnswerAndSaysWhichField) {
  struct Case {
    const char* what;
    std::string body;
    const char* why;  // what the reason holds
  };
  const std::string id = R"("id":"abcdefgh234567ab")";
  // `id` and `base` are valid beginnings. Each case adds its own fault after them, so the field
  // named in the reason is the one under test.
  const std::string base = id + R"(,"player":"dana")";
  // The bounds are tried just past their ends: 4294967296 is 2^32, one more than 32 bits hold, and
  // 100 is one above the highest rank. An id has 16 characters, so 17 is too long. 2026-02-30 has
  // the form of a date but is no day. The score cases leave out later fields such as `frames`, so
  // they also need the score to be checked before those.
  const Case runs[] = {
      {"not JSON", "verified", "not a JSON object"},
      {"a list", "[1]", "not a JSON object"},
      {"no id", R"({"status":"queued","player":"dana"})", "id: missing"},
      {"an id of other letters", R"({"id":"ABCDEFGH234567AB","status":"queued","player":"dana"})",
       "id: not a run's id"},
      {"an id too long", R"({"id":"abcdefgh234567abc","status":"queued","player":"dana"})",
       "id: too long"},
      {"an unknown status", "{" + base + R"(,"status":"won"})", "status: not a run's status"},
      {"a status of a number", "{" + base + R"(,"status":1})", "status: not a string"},
      {"a player who is no name", "{" + id + R"(,"status":"queued","player":"<b>x</b>"})",
       "player: not a player's name"},
      {"a score too large", "{" + base + R"(,"status":"queued","score":4294967296,"rank":1})",
       "score: out of range"},
      {"a negative score", "{" + base + R"(,"status":"queued","score":-1,"rank":1})",
       "score: out of range"},
      {"a rank of 100",
       "{" + base +
           R"(,"status":"queued","score":1,"rank":100,"frames":1,"cleared":true,"seed":0})",
       "rank: out of range"},
      {"a score as text", "{" + base + R"(,"status":"queued","score":"12"})",
       "score: not a whole number"},
      {"a score with a fraction", "{" + base + R"(,"status":"queued","score":1.5})",
       "score: not a whole number"},
      {"cleared as a number",
       "{" + base + R"(,"status":"queued","score":1,"rank":1,"frames":1,"cleared":1,"seed":0})",
       "cleared: not true or false"},
      {"a day that is none",
       "{" + base +
           R"(,"status":"queued","score":1,"rank":1,"frames":1,"cleared":true,"seed":0,"day":"2026-02-30"})",
       "day: not a date"},
      {"verified with no place",
       "{" + base +
           R"(,"status":"verified","score":1,"rank":1,"frames":1,"cleared":true,"seed":0})",
       "place: missing"},
      {"verified with no score", "{" + base + R"(,"status":"verified","place":1})",
       "score: missing from a verified run"},
      {"refused with no reason", "{" + base + R"(,"status":"refused"})", "reason: missing"},
  };
  for (const Case& c : runs) {
    // A new string for each case, so that a reason left by the case before cannot satisfy the
    // search.
    std::string why;
    EXPECT_FALSE(ReadRunReply(c.body, &why)) << c.what;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": " << why;
  }

  std::string why;
  EXPECT_FALSE(
      ReadSubmitReply(R"({"id":"abcdefgh234567ab","status":"queued","token":"a\r\nb"})", &why));
  EXPECT_NE(why.find("token"), std::string::npos) << why;
  EXPECT_FALSE(ReadDailyReply(
      R"({"date":"2026-12-18","today":"2026-12-18","rank":7,"seed":0,"top":[]})", &why))
      << "the game's own seed is never a day's";
  EXPECT_NE(why.find("seed: out of range"), std::string::npos) << why;
  std::string many = R"({"rank":3,"entries":[)";
  // The comma goes before every entry but the first. All 101 entries are valid, so only their
  // number is at fault; together they take over 16,000 characters, which must stay within
  // kMaxListAnswer or the size would be refused instead.
  for (int i = 0; i < 101; ++i) many += (i ? "," : "") + kEntry;
  EXPECT_FALSE(ReadTopReply(many + "]}", &why));
  EXPECT_NE(why.find("more entries"), std::string::npos) << why;
  EXPECT_FALSE(ReadTopReply(R"({"rank":3,"entries":[{"id":"abcdefgh234567ab"}]})", &why));
  // One character over the limit. Blanks are no JSON object either, so the "larger than" reason
  // shows that the size is checked before the text is parsed.
  EXPECT_FALSE(ReadTopReply(std::string(kMaxListAnswer + 1, ' '), &why));
  EXPECT_NE(why.find("larger than"), std::string::npos) << why;
  // Nested as deep as the body allows: refused, never a crash.
  EXPECT_FALSE(ReadRunReply(std::string(30000, '[') + std::string(30000, ']'), &why));
}

}  // namespace
}  // namespace xelto
