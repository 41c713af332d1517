// A replay as it travels and is kept: zstd both ways with the decoding bounded, and what a
// header claims.
#include <gtest/gtest.h>
#include <zstd.h>

#include "board/BoardTestSupport.h"
#include "board/ReplayCodec.h"
#include "board/Secrets.h"

namespace xelto {
namespace {

// Holds the replay codec to its two jobs: packing replay text with zstd and unpacking it within a
// limit, and reading a replay's header into claims without playing the game. The zstd tests go
// from a real recorded clear to oversized, broken and doubled input, and check that the reason and
// the too-large flag tell these apart. The claims tests start from this one sample header and edit
// it a field at a time, because Key() has to tell two games apart by what their headers claim.
const std::string kHeader =
    "XELTO-REPLAY 1\nseed 0\nrank 3\nbuttons 0 1\nstage 33cbf6a81e503962\n"
    "date 2026-12-18T11:40:00Z\nframes 11435\nscore 103900\ncleared 1\nfinal a5c492cb85fa0527\n"
    "input\n0 0 1\nend\n";

TEST(BoardZstd, AClearIsKeptInAboutTwoKilobytesAndComesBackTheSame) {
  const std::string clear = test::ClearGame();
  ASSERT_GT(clear.size(), 50'000u);
  const std::string packed = ZstdEncode(clear);
  EXPECT_LT(packed.size(), 3000u);
  std::string why;
  // The limit is the text's own length, so this also shows that the bound is inclusive.
  const auto back = ZstdDecode(packed, clear.size(), &why);
  ASSERT_TRUE(back) << why;
  EXPECT_EQ(*back, clear);
}

TEST(BoardZstd, DecodingStopsAtTheLimitAndSaysSo) {
  // 64 MB of one byte is a few kilobytes of zstd: a bomb, decoded never past the limit.
  const std::string bomb = ZstdEncode(std::string(64u << 20, 'x'));
  // The packed form stays under 65536 bytes while it unpacks to 67108864, so only a bound on the
  // output can stop it.
  ASSERT_LT(bomb.size(), 64u << 10);
  std::string why;
  bool tooLarge = false;
  EXPECT_FALSE(ZstdDecode(bomb, 1u << 20, &why, &tooLarge));
  EXPECT_TRUE(tooLarge);
  EXPECT_NE(why.find("larger than 1048576 bytes"), std::string::npos) << why;
  // Exactly at the limit is still taken.
  const std::string exact = ZstdEncode(std::string(1u << 20, 'y'));
  EXPECT_TRUE(ZstdDecode(exact, 1u << 20, &why));
}

TEST(BoardZstd, WhatIsNotWholeZstdIsRefusedAsSuch) {
  const std::string packed = ZstdEncode(kHeader);
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"nothing", ""},
      {"plain text", kHeader},
      {"cut short", packed.substr(0, packed.size() / 2)},
      {"random bytes", RandomHex(64)},
  };
  for (const Case& c : cases) {
    std::string why;
    // Starts as true so that the check below proves ZstdDecode clears the flag itself when the
    // input is broken and not merely too big.
    bool tooLarge = true;
    EXPECT_FALSE(ZstdDecode(c.bytes, 1u << 20, &why, &tooLarge)) << c.what;
    EXPECT_FALSE(tooLarge) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
  }
  // Two frames one after the other are one body.
  std::string why;
  // A zstd stream may hold several frames, so a decoder that stopped after the first would return
  // only half of this text.
  const auto two = ZstdDecode(packed + packed, 1u << 20, &why);
  ASSERT_TRUE(two) << why;
  EXPECT_EQ(*two, kHeader + kHeader);
}

TEST(BoardZstd, AFrameThatAsksForAHugeWindowIsRefused) {
  // A 128 MB window (the library's default bound) is past the board's 16 MB.
  ZSTD_CCtx* c = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(c, ZSTD_c_windowLog, 27);
  ZSTD_CCtx_setParameter(c, ZSTD_c_enableLongDistanceMatching, 1);
  // The text must be longer than the 16 MB bound, as zstd may shrink a frame's window to fit a
  // shorter input.
  const std::string text(40u << 20, 'z');
  std::string out(ZSTD_compressBound(text.size()), '\0');
  const size_t n = ZSTD_compress2(c, out.data(), out.size(), text.data(), text.size());
  ZSTD_freeCCtx(c);
  ASSERT_FALSE(ZSTD_isError(n));
  out.resize(n);
  std::string why;
  // The 64 MB limit leaves room for the 40 MB text, so the refusal has to come from the window and
  // not from the size.
  EXPECT_FALSE(ZstdDecode(out, 64u << 20, &why));
  EXPECT_NE(why.find("memory"), std::string::npos) << why;
}

TEST(BoardClaims, TheHeaderIsReadAsWrittenUpToItsInput) {
  ReplayClaims c;
  std::string why;
  ASSERT_TRUE(ReadClaims(kHeader, c, &why)) << why;
  EXPECT_EQ(c.version, 1);
  // The sample header has no rules line: a version 1 replay counts as rules 1.
  EXPECT_EQ(c.rules, 1);
  EXPECT_EQ(c.stage, "33cbf6a81e503962");
  EXPECT_EQ(c.rank, 3);
  EXPECT_EQ(c.seed, 0u);
  EXPECT_EQ(c.frames, 11435);
  EXPECT_EQ(c.final, "a5c492cb85fa0527");
  EXPECT_FALSE(c.practice);

  ReplayClaims v2;
  // Lines may end in CRLF, and the presence of a practice line is enough to mark the game as
  // practice.
  std::string crlf = "XELTO-REPLAY 2\r\nrules 7\r\npractice 0 3 1 2 1 0 0\r\nframes 9\r\ninput\r\n";
  ASSERT_TRUE(ReadClaims(crlf, v2, &why)) << why;
  EXPECT_EQ(v2.version, 2);
  EXPECT_EQ(v2.rules, 7);
  EXPECT_TRUE(v2.practice);
  EXPECT_EQ(v2.frames, 9);
}

TEST(BoardClaims, WhatDoesNotBeginAsAReplayIsRefused) {
  // In the fifth text the frames line comes after input, where reading has already stopped, so the
  // count is missing. Zero frames are refused just like a count that is no number.
  const char* bad[] = {"",
                       "hello\n",
                       "XELTO-REPLAY\nframes 3\n",
                       "XELTO-REPLAY x\nframes 3\n",
                       "XELTO-REPLAY 1\nseed 0\ninput\nframes 3\n",
                       "XELTO-REPLAY 1\nframes 0\n",
                       "XELTO-REPLAY 1\nframes many\n"};
  for (const char* text : bad) {
    ReplayClaims c;
    std::string why;
    EXPECT_FALSE(ReadClaims(text, c, &why)) << text;
    EXPECT_FALSE(why.empty());
  }
}

TEST(BoardClaims, ACopyOfAGameNamesTheSameGameAndAnEditedClaimDoesNot) {
  auto key = [](const std::string& text) {
    ReplayClaims c;
    std::string why;
    EXPECT_TRUE(ReadClaims(text, c, &why)) << why;
    return c.Key();
  };
  // Changes the first match only. The searched text must be in the header: otherwise find gives
  // npos and replace throws.
  auto edit = [](std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
  };
  const std::string k = key(kHeader);
  EXPECT_EQ(k, key(edit(kHeader, "11:40:00", "12:00:00")));  // recorded again, the same game
  // Every field here belongs to the game's identity, so changing one must change the key; the date
  // above is the field left out of it.
  for (const auto& [from, to] :
       std::vector<std::pair<std::string, std::string>>{{"score 103900", "score 999999"},
                                                        {"cleared 1", "cleared 0"},
                                                        {"frames 11435", "frames 11436"},
                                                        {"rank 3", "rank 4"},
                                                        {"seed 0", "seed 5"},
                                                        {"final a5", "final b5"},
                                                        {"stage 33", "stage 44"}}) {
    EXPECT_NE(k, key(edit(kHeader, from, to))) << from;
  }
}

}  // namespace
}  // namespace xelto
