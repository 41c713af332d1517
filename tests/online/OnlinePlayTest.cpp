// The game's side of the score board against a real xelto-board on 127.0.0.1 (SQLite): a game
// sent, re-played and placed; the token issued once and kept; a taken name without its token
// refused and the game kept; a game refused with the board's reason; a copy answered with its
// run; the outbox kept while the board is down and sent at the next start; a board's top and a
// listed run's replay. Then servers of the test's own for what a board never does: one that
// answers after 5 s while frames go on, one that drips its answer, one that answers too much,
// and one over TLS with a certificate of its own.
#include <gtest/gtest.h>
#include <httplib.h>
#include <stdlib.h>

#include <thread>

#include "frontends/headless/HeadlessRun.h"
#include "online/OnlinePlay.h"
#include "online/OnlineTestSupport.h"

namespace xelto {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

Replay Parsed(const std::string& text) {
  Replay r;
  std::string why;
  EXPECT_TRUE(ParseReplay(text, r, &why)) << why;
  return r;
}

// The player's online play on this machine: a settings file of its own with [online] set, and
// the outbox beside it.
struct Player {
  test::TempFolder tmp;
  std::string settings;

  Player(int port, const std::string& name, const std::string& token = "") {
    settings = test::Settings(
        tmp, "[env]\nhis=0\n[online]\nserver=http://127.0.0.1:" + std::to_string(port) +
                 "\nname=" + name + "\n" + (token.empty() ? "" : "token=" + token + "\n"));
  }
  // A start of the game: the settings read as it reads them.
  std::unique_ptr<OnlinePlay> Start(std::chrono::milliseconds pollFor = 600s) const {
    GameFolders folders;
    folders.outbox = tmp.Path("outbox");
    std::vector<std::string> warnings;
    OnlineSetup setup = OnlineSetupFor(folders, IniFile(settings), &warnings);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    setup.pollFor = pollFor;
    return std::make_unique<OnlinePlay>(setup);
  }
  std::string Token() const { return ReadOnlineSettings(IniFile(settings), nullptr).token; }
};

// Updates `online` until `count` results came.
std::vector<SentGame> Results(OnlinePlay& online, size_t count = 1) {
  std::vector<SentGame> all;
  test::WaitFor(
      [&] {
        online.Update();
        for (SentGame& g : online.TakeResults()) all.push_back(std::move(g));
        return all.size() >= count;
      },
      120s);
  return all;
}

class OnlineBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    XELTO_NEEDS_BOARD();
    board_ = std::make_unique<test::BoardProcess>(
        std::vector<std::string>{"--workers", "2", "--data", XELTO_GAME_DIR});
    ASSERT_NE(board_->Port(), 0) << board_->Log();
  }
  int Port() const { return board_->Port(); }
  std::unique_ptr<test::BoardProcess> board_;
};

TEST_F(OnlineBoard, AGameIsPlacedAndTheTokenIssuedOnceIsKept) {
  Player dana(Port(), "dana");
  std::string clearText = test::ClearGame();
  const Replay clear = Parsed(clearText);
  std::string id;
  {
    auto online = dana.Start();
    online->Begin();
    const EndedGame ended = online->GameEnded(clear, std::nullopt);
    ASSERT_TRUE(ended.queued) << ended.notSent;
    EXPECT_EQ(online->Box().Waiting(), std::vector<fs::path>{*ended.queued});
    const auto results = Results(*online);
    ASSERT_EQ(results.size(), 1u);
    const SentGame& g = results[0];
    ASSERT_EQ(g.outcome, SentGame::Outcome::kPlaced) << g.reason;
    EXPECT_EQ(g.file, ended.queued->string());
    EXPECT_EQ(g.score, 103900);
    EXPECT_EQ(g.rank, 3);
    EXPECT_EQ(g.place, 1);
    EXPECT_EQ(g.Lines(), std::vector<std::string>{"PLACED 1ST ON RANK 3"});
    EXPECT_TRUE(online->Box().Waiting().empty()) << "answered for: it leaves the outbox";
    EXPECT_TRUE(online->TakeWarnings().empty());
    id = g.id;
  }
  const std::string token = dana.Token();
  EXPECT_TRUE(ValidToken(token));
  EXPECT_EQ(dana.tmp.Read("Xelto.ini").find(token), dana.tmp.Read("Xelto.ini").rfind(token));

  // The next start sends with the token; the board issues none again.
  {
    auto online = dana.Start();
    ASSERT_TRUE(online->GameEnded(Parsed(test::ShortGame(3, 600)), std::nullopt).queued);
    const auto results = Results(*online);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].outcome, SentGame::Outcome::kPlaced) << results[0].reason;
    EXPECT_EQ(results[0].place, 1) << "rank 1's board";
    // The same game again is a copy: answered with the first run, and gone from the outbox.
    ASSERT_TRUE(online->GameEnded(clear, std::nullopt).queued);
    const auto again = Results(*online);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].outcome, SentGame::Outcome::kPlaced);
    EXPECT_EQ(again[0].id, id);
    EXPECT_TRUE(online->Box().Waiting().empty());
  }
  EXPECT_EQ(dana.Token(), token);

  // What the board lists, and the replay it keeps, as the theatre will fetch them.
  BoardClient client(test::Local(Port()));
  const auto top = client.Top(3, 10);
  const auto replay = client.Download(id);
  const auto none = client.Download("aaaaaaaaaaaaaaaa");
  ASSERT_TRUE(test::Answered(top) && test::Answered(replay) && test::Answered(none));
  ASSERT_TRUE(top->Value()) << top->Failure().why;
  ASSERT_EQ(top->Value()->entries.size(), 1u);
  EXPECT_EQ(top->Value()->entries[0].id, id);
  EXPECT_EQ(top->Value()->entries[0].player, "dana");
  EXPECT_TRUE(top->Value()->entries[0].cleared);
  ASSERT_TRUE(replay->Value()) << replay->Failure().why;
  EXPECT_EQ(replay->Value()->text, clearText);
  EXPECT_EQ(replay->Value()->replay.score, 103900);
  EXPECT_EQ(none->Failure().kind, OnlineFailure::Kind::kRefused);
  EXPECT_EQ(none->Failure().status, 404);
}

TEST_F(OnlineBoard, ATakenNameWithoutItsTokenIsRefusedAndTheGameWaits) {
  Player first(Port(), "kim");
  {
    auto online = first.Start();
    online->GameEnded(Parsed(test::ShortGame(11, 300)), std::nullopt);
    ASSERT_EQ(Results(*online).at(0).outcome, SentGame::Outcome::kPlaced);
  }
  for (const std::string& token : {std::string(), std::string(64, '0')}) {
    Player other(Port(), "kim", token);
    auto online = other.Start();
    const EndedGame e = online->GameEnded(Parsed(test::ShortGame(12, 300)), std::nullopt);
    const auto results = Results(*online);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].outcome, SentGame::Outcome::kKept);
    EXPECT_NE(results[0].reason.find("the name kim is taken"), std::string::npos)
        << results[0].reason;
    EXPECT_EQ(online->Box().Waiting(), std::vector<fs::path>{*e.queued})
        << "the settings are at fault, not the game: it waits";
    EXPECT_EQ(other.Token(), token);
  }
}

TEST_F(OnlineBoard, AGameTheBoardRefusesLeavesWithItsReason) {
  Player lee(Port(), "lee");
  auto online = lee.Start();
  Replay claimed = Parsed(test::ShortGame(21, 300));
  claimed.score += 1000;
  ASSERT_TRUE(online->GameEnded(claimed, std::nullopt).queued);
  const auto results = Results(*online);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].outcome, SentGame::Outcome::kRefused);
  EXPECT_TRUE(results[0].reason.starts_with("score: the replay claims")) << results[0].reason;
  EXPECT_TRUE(results[0].Lines().at(0).starts_with("REFUSED: SCORE: THE REPLAY CLAIMS"));
  EXPECT_TRUE(online->Box().Waiting().empty());

  // What the board never takes is never sent, and never waits.
  Replay practice = Parsed(test::ShortGame(22, 100));
  practice.practice = ReplayPractice{};
  EXPECT_EQ(online->GameEnded(practice, std::nullopt).notSent,
            "A PRACTICE GAME NEVER COUNTS ON THE BOARD");
  EXPECT_EQ(online->GameEnded(Parsed(test::ShortGame(23, 100, 77)), std::nullopt).notSent,
            "ONLY THE FIRST GAME AFTER THE START COUNTS ON THE BOARD");
  EXPECT_TRUE(online->Box().Waiting().empty());
}

TEST_F(OnlineBoard, TheOutboxWaitsWhileTheBoardIsDownAndGoesAtTheNextStart) {
  const int down = test::DeadPort();
  Player sam(down, "sam");
  fs::path waiting;
  {
    auto online = sam.Start();
    const EndedGame e = online->GameEnded(Parsed(test::ShortGame(31, 300)), std::nullopt);
    ASSERT_TRUE(e.queued);
    const auto results = Results(*online);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].outcome, SentGame::Outcome::kKept);
    EXPECT_NE(results[0].reason.find("cannot reach http://127.0.0.1:" + std::to_string(down)),
              std::string::npos)
        << results[0].reason;
    // A second game meets the same board: it waits with the first.
    ASSERT_TRUE(online->GameEnded(Parsed(test::ShortGame(32, 300)), std::nullopt).queued);
    Results(*online);
    EXPECT_EQ(online->Box().Waiting().size(), 2u);
    waiting = *e.queued;
  }
  // The next start, the board up: both go, the oldest first.
  Player back(Port(), "sam");
  fs::rename(sam.tmp.Path("outbox"), back.tmp.Path("outbox"));
  auto online = back.Start();
  online->Begin();
  const auto results = Results(*online, 2);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(fs::path(results[0].file).filename(), waiting.filename());
  for (const SentGame& g : results) EXPECT_EQ(g.outcome, SentGame::Outcome::kPlaced) << g.reason;
  EXPECT_TRUE(online->Box().Waiting().empty());
  EXPECT_TRUE(ValidToken(back.Token()));
}

// A server of the test's own on 127.0.0.1, answering as `install` says.
struct FakeBoard {
  explicit FakeBoard(const std::function<void(httplib::Server&)>& install,
                     std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>())
      : s(std::move(server)) {
    install(*s);
    port = s->bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { s->listen_after_bind(); });
    // Stopped before its thread runs, the server would not know it and listen for ever.
    test::WaitFor([this] { return s->is_running(); });
  }
  ~FakeBoard() {
    s->stop();
    thread.join();
  }
  std::unique_ptr<httplib::Server> s;
  int port = 0;
  std::thread thread;
};

const char* kRunVerified =
    R"({"id":"abcdefgh234567ab","status":"verified","player":"dana","score":100,"rank":1,)"
    R"("frames":10,"cleared":false,"seed":0,"place":4})";

TEST(OnlineSlowBoard, AnAnswerAfterFiveSecondsHoldsUpNoFrame) {
  FakeBoard slow([](httplib::Server& s) {
    s.Post("/v1/runs", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(5s);
      res.status = 202;
      res.set_content(R"({"id":"abcdefgh234567ab","status":"queued"})", "application/json");
    });
    s.Get("/v1/runs/abcdefgh234567ab", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(kRunVerified, "application/json");
    });
  });
  Player dana(slow.port, "dana");
  auto online = dana.Start();
  test::TempFolder tmp;
  HeadlessRun run(test::Settings(tmp, "[button]\nshot=0\ndash=1\n[env]\nhis=0\ngamelv=1\n"));
  ASSERT_TRUE(run.Start());
  ASSERT_TRUE(online->GameEnded(Parsed(test::ShortGame(41, 200)), std::nullopt).queued);
  // The game plays on, a frame and an update at a time, while the board takes its 5 s.
  int64_t frames = 0;
  std::vector<SentGame> results;
  ASSERT_TRUE(test::WaitFor(
      [&] {
        const FrameInput in{{0, 0, static_cast<uint32_t>(frames / 30 % 2)}, {}};
        if (run.Running() && run.Step(in)) ++frames;
        online->Update();
        for (SentGame& g : online->TakeResults()) results.push_back(std::move(g));
        return !results.empty();
      },
      120s));
  EXPECT_EQ(results[0].outcome, SentGame::Outcome::kPlaced);
  EXPECT_EQ(results[0].place, 4);
  // WaitFor steps every 20 ms: 5 s of waiting is some 250 frames that went on.
  EXPECT_GT(frames, 100) << "frames went on while the board was slow";
}

TEST(OnlineSlowBoard, AnAnswerDrippedSlowlyIsCutAtTheWholeExchangesLimit) {
  FakeBoard drip([](httplib::Server& s) {
    s.Get("/v1/daily", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/json", [](size_t, httplib::DataSink& sink) {
        std::this_thread::sleep_for(200ms);
        return sink.write(" ", 1);
      });
    });
  });
  ClientLimits limits;
  limits.whole = 2s;
  const auto t0 = std::chrono::steady_clock::now();
  BoardClient client(test::Local(drip.port), limits);
  const auto daily = client.Daily();
  ASSERT_TRUE(test::Answered(daily));
  EXPECT_FALSE(daily->Value());
  EXPECT_EQ(daily->Failure().kind, OnlineFailure::Kind::kUnreachable);
  EXPECT_EQ(daily->Failure().why, "no whole answer within 2 s");
  // Generous: the drip alone would go on for ever.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 30s);
}

TEST(OnlineSlowBoard, AnAnswerLargerThanTheGameReadsIsNone) {
  FakeBoard large([](httplib::Server& s) {
    s.Get("/v1/daily", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(2 * kMaxListAnswer, ' '), "application/json");
    });
    s.Get("/v1/runs/abcdefgh234567ab", [](const httplib::Request&, httplib::Response& res) {
      // No length said: cut as it comes.
      res.set_chunked_content_provider("application/json", [](size_t, httplib::DataSink& sink) {
        const std::string piece(4096, ' ');
        return sink.write(piece.data(), piece.size());
      });
    });
    s.Get("/v1/top", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Content-Encoding", "gzip");
      res.set_content("{}", "application/json");
    });
  });
  BoardClient client(test::Local(large.port));
  const auto daily = client.Daily();
  const auto run = client.Run("abcdefgh234567ab");
  const auto top = client.Top(1, 10);
  ASSERT_TRUE(test::Answered(daily) && test::Answered(run) && test::Answered(top));
  for (const OnlineFailure* f : {&daily->Failure(), &run->Failure()}) {
    EXPECT_EQ(f->kind, OnlineFailure::Kind::kBadAnswer);
    EXPECT_NE(f->why.find("larger than"), std::string::npos) << f->why;
  }
  EXPECT_EQ(top->Failure().kind, OnlineFailure::Kind::kBadAnswer);
  EXPECT_NE(top->Failure().why.find("gzip"), std::string::npos) << top->Failure().why;
}

TEST(OnlineSlowBoard, NothingButANameAndATokenGoesIntoTheHeaders) {
  BoardClient client(test::Local(test::DeadPort()));
  const auto bad = client.Submit("/nonexistent.xrp", "dana\r\nX-Evil: 1", "");
  const auto badToken = client.Submit("/nonexistent.xrp", "dana", std::string(20, 'a') + "\n");
  ASSERT_TRUE(test::Answered(bad) && test::Answered(badToken));
  EXPECT_EQ(bad->Failure().why, "not a name or token the board takes");
  EXPECT_EQ(badToken->Failure().why, "not a name or token the board takes");
}

TEST(OnlineSlowBoard, ClosingTheClientCutsTheRequestUnderWay) {
  FakeBoard slow([](httplib::Server& s) {
    s.Get("/v1/daily", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(5s);
      res.set_content("{}", "application/json");
    });
  });
  PendingAnswer<DailyReply> first, queued;
  {
    BoardClient client(test::Local(slow.port));
    first = client.Daily();
    queued = client.Daily();
    ASSERT_TRUE(test::WaitFor([&] { return client.Waiting() == 2; }));
  }
  ASSERT_TRUE(first->Ready() && queued->Ready()) << "answered at once as the client closes";
  EXPECT_EQ(first->Failure().kind, OnlineFailure::Kind::kStopped);
  EXPECT_EQ(queued->Failure().kind, OnlineFailure::Kind::kStopped);
}

// A certificate of the test's own for 127.0.0.1, made by the openssl program.
bool MakeCertificate(const test::TempFolder& tmp) {
  const std::string cmd =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
      "-addext subjectAltName=IP:127.0.0.1 -keyout " +
      tmp.Path("key.pem") + " -out " + tmp.Path("cert.pem") + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

TEST(OnlineTls, AnHttpsBoardIsReachedOnlyWithACertificateTheMachineTrusts) {
  test::TempFolder tmp;
  if (!MakeCertificate(tmp)) GTEST_SKIP() << "the openssl program is not installed";
  FakeBoard tls(
      [](httplib::Server& s) {
        s.Get("/v1/daily", [](const httplib::Request&, httplib::Response& res) {
          res.set_content(R"({"date":"2026-12-18","today":"2026-12-18","rank":7,"seed":99,)"
                          R"("top":[]})",
                          "application/json");
        });
      },
      std::make_unique<httplib::SSLServer>(tmp.Path("cert.pem").c_str(),
                                           tmp.Path("key.pem").c_str()));
  ServerAddress address{true, "127.0.0.1", tls.port, ""};
  ::setenv("SSL_CERT_FILE", "/nonexistent/none.pem", 1);
  {
    BoardClient client(address);
    const auto daily = client.Daily();
    ASSERT_TRUE(test::Answered(daily));
    EXPECT_FALSE(daily->Value()) << "a certificate nobody vouches for";
    EXPECT_EQ(daily->Failure().kind, OnlineFailure::Kind::kUnreachable);
  }
  ::setenv("SSL_CERT_FILE", tmp.Path("cert.pem").c_str(), 1);
  BoardClient client(address);
  const auto daily = client.Daily();
  ASSERT_TRUE(test::Answered(daily));
  ::unsetenv("SSL_CERT_FILE");
  ASSERT_TRUE(daily->Value()) << daily->Failure().why;
  EXPECT_EQ(daily->Value()->seed, 99u);
}

}  // namespace
}  // namespace xelto
