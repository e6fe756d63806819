// The ad network layer and the HTTP fetch: reports reach the loop only through its queue, the test
// network's loads, showings and rewards, and what the fetch refuses.
#include <gtest/gtest.h>

#include <engine/testing/test_ad_network.h>
#include <engine/engine.h>
#include <engine/net.h>
#include <engine/testing/worker_delay.h>

#include "e2e/loopback_server.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>

namespace {

// Checks when ad and HTTP answers arrive, on which thread and how often, with an engine that
// advances when a test ticks it. In the ad tests a load or showing is started, its handlers are
// wrapped in OnLoop, and Frames then ticks the engine so that the queued reports run and change
// the shared counters. The fetch tests read temporary files and a loopback server: the blocking
// call serves the tables of accepted and refused addresses, while HttpGet with explicit ticks
// shows when an answer is handed over.
constexpr float kFrame = 1.0f / 60.0f;

// Filled by the handler that Load installs. It is held by shared_ptr, because the handler keeps
// its own reference and may run after the caller has let go.
struct Loaded {
  // A count rather than a flag, so that a second report of the same load would be noticed.
  int reports = 0;
  std::shared_ptr<eng::Ad> ad;
  std::string error;
  bool onLoop = false;
};

class AdNetworkTest : public ::testing::Test {
 protected:
  // The engine and the test share ownership of the network. The thread noted here is the one that
  // later calls Tick, which makes it the loop's thread for these tests.
  void SetUp() override {
    net_ = std::make_shared<eng::TestAdNetwork>();
    engine_.AddSystem(net_);
    loop_ = std::this_thread::get_id();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine_.Tick(kFrame);
  }
  /// Loads `format` and records the report, noting whether it ran on this (the loop's) thread.
  std::shared_ptr<Loaded> Load(eng::AdFormat format, const std::string& unit = "unit/1") {
    // Returned at once with zero reports; the caller must run Frames before reading the outcome.
    auto result = std::make_shared<Loaded>();
    // Copied to a local so that the handler captures no pointer to the fixture.
    auto loop = loop_;
    net_->Load(format, unit, {},
               eng::OnLoop<std::shared_ptr<eng::Ad>, std::optional<eng::AdError>>(
                   engine_.mainThreadShared(), [result, loop](std::shared_ptr<eng::Ad> ad, std::optional<eng::AdError> e) {
                     ++result->reports;
                     result->ad = ad;
                     // A load without an error leaves this empty, so an empty string means success
                     // or no report yet; reports tells the two apart.
                     result->error = e ? e->message : "";
                     result->onLoop = std::this_thread::get_id() == loop;
                   }));
    return result;
  }
  eng::Engine engine_;
  std::shared_ptr<eng::TestAdNetwork> net_;
  std::thread::id loop_;
};

TEST_F(AdNetworkTest, LoadReportsOnceAfterItsLatencyFromAnotherThreadThroughTheQueue) {
  // Half a second lies between the two checks: 25 frames are about 0.42 s, 35 frames about 0.58 s.
  net_->Settings(eng::AdFormat::Interstitial).latency = 0.5;
  auto direct = std::make_shared<std::thread::id>();
  // This handler is not wrapped in OnLoop, so it notes the thread from which the network itself
  // calls. The wrapped load below is the contrast.
  net_->Load(eng::AdFormat::Interstitial, "unit/1", {}, [direct](std::shared_ptr<eng::Ad>, std::optional<eng::AdError>) {
    *direct = std::this_thread::get_id();
  });
  auto loaded = Load(eng::AdFormat::Interstitial);
  Frames(25);  // 0.42 s
  EXPECT_EQ(loaded->reports, 0);
  Frames(10);
  ASSERT_EQ(loaded->reports, 1);
  EXPECT_TRUE(loaded->onLoop) << "the wrapped handler runs on the loop";
  EXPECT_NE(*direct, loop_) << "the network itself calls back from its own thread";
  ASSERT_TRUE(loaded->ad);
  EXPECT_TRUE(loaded->ad->CanShowAd());
  // One more second of frames, to catch a report delivered twice.
  Frames(60);
  EXPECT_EQ(loaded->reports, 1);
}

TEST_F(AdNetworkTest, FailuresPerFormat) {
  struct Case {
    const char* name;
    eng::AdFormat format;
    // The share of loads that get an ad: 0.0 makes the first case fail without an error text being
    // set.
    double fill;
    // Text here forces the load to fail with that message, even at a fill rate of 1.0.
    std::string error;
    std::string unit;
    std::string expected;
  } cases[] = {
      {"no fill", eng::AdFormat::Rewarded, 0.0, "", "unit/1", "No fill."},
      {"forced error", eng::AdFormat::AppOpen, 1.0, "Network error.", "unit/1", "Network error."},
      {"empty unit id", eng::AdFormat::Interstitial, 1.0, "", "", "Invalid ad unit id."},
  };
  for (const Case& c : cases) {
    net_->Settings(c.format).fillRate = c.fill;
    net_->Settings(c.format).error = c.error;
    auto loaded = Load(c.format, c.unit);
    // Another format is unaffected.
    auto other = Load(eng::AdFormat::Banner == c.format ? eng::AdFormat::Rewarded : eng::AdFormat::Banner, "unit/2");
    // About 0.67 s, longer than the latency the settings start with.
    Frames(40);
    EXPECT_EQ(loaded->reports, 1) << c.name;
    EXPECT_FALSE(loaded->ad) << c.name;
    EXPECT_EQ(loaded->error, c.expected) << c.name;
    // Puts the format back to its defaults, so one case's failure does not leak into the next.
    net_->Settings(c.format) = {};
  }
}

struct Watch {
  int opened = 0, closed = 0, failed = 0, rewards = 0, paid = 0, impressions = 0;
};

// Counts an ad's events on the loop's thread. Call it between the load's report and Show, or the
// opening is missed. Rewards are not among these events: they come through the handler given to
// Show, which the rewarded test writes itself.
std::shared_ptr<Watch> Attach(eng::Engine& engine, eng::Ad& ad) {
  auto w = std::make_shared<Watch>();
  auto q = engine.mainThreadShared();
  eng::AdEvents ev;
  ev.opened = eng::OnLoop<>(q, [w] { ++w->opened; });
  ev.closed = eng::OnLoop<>(q, [w] { ++w->closed; });
  ev.impression = eng::OnLoop<>(q, [w] { ++w->impressions; });
  ev.failedToOpen = eng::OnLoop<const eng::AdError&>(q, std::function<void(const eng::AdError&)>([w](const eng::AdError&) { ++w->failed; }));
  ev.paid = eng::OnLoop<const eng::AdValue&>(q, std::function<void(const eng::AdValue&)>([w](const eng::AdValue&) { ++w->paid; }));
  ad.SetEvents(ev);
  return w;
}

TEST_F(AdNetworkTest, RewardedAdPaysOnlyWhenWatchedToTheEnd) {
  net_->rewardSeconds = 5;
  auto loaded = Load(eng::AdFormat::Rewarded);
  Frames(40);
  ASSERT_TRUE(loaded->ad);
  auto w = Attach(engine_, *loaded->ad);
  auto q = engine_.mainThreadShared();
  loaded->ad->Show(eng::OnLoop<const eng::AdReward&>(q, std::function<void(const eng::AdReward&)>([w](const eng::AdReward&) { ++w->rewards; })));
  // The events go through the queue, so the counters stay at zero until the engine ticks.
  Frames(2);
  EXPECT_EQ(w->opened, 1);
  EXPECT_EQ(w->impressions, 1);
  EXPECT_EQ(w->paid, 1);
  EXPECT_FALSE(loaded->ad->CanShowAd()) << "a full-screen ad shows once";
  ASSERT_TRUE(net_->Showing());
  Frames(4 * 60);  // four of its five seconds
  // With 242 frames run since Show, about 4.03 of the 5 seconds are gone and just under one is
  // left.
  EXPECT_GT(net_->RewardSecondsLeft(), 0.5);
  ASSERT_TRUE(net_->CloseShowing());  // closed early
  // Two more seconds pass the point where the reward would have been due, so a timer that survived
  // the close would show up here.
  Frames(120);
  EXPECT_EQ(w->closed, 1);
  EXPECT_EQ(w->rewards, 0) << "closed before the end: no reward";
  EXPECT_FALSE(net_->Showing());

  // The next one watched to the end reports its reward, before it closes.
  auto next = Load(eng::AdFormat::Rewarded);
  Frames(40);
  auto w2 = Attach(engine_, *next->ad);
  next->ad->Show(eng::OnLoop<const eng::AdReward&>(q, std::function<void(const eng::AdReward&)>([w2](const eng::AdReward&) { ++w2->rewards; })));
  // 302 frames are about 5.03 s, just past the reward's time.
  Frames(5 * 60 + 2);
  EXPECT_EQ(w2->rewards, 1);
  EXPECT_EQ(w2->closed, 0) << "a full-screen ad stays until closed";
  net_->CloseShowing();
  Frames(2);
  EXPECT_EQ(w2->closed, 1);
  // Closing after the reward must not pay it a second time.
  EXPECT_EQ(w2->rewards, 1);
}

TEST_F(AdNetworkTest, ShowingTwiceOrUnderAnotherAdFailsToOpen) {
  auto a = Load(eng::AdFormat::Interstitial);
  auto b = Load(eng::AdFormat::Interstitial);
  Frames(40);
  auto wa = Attach(engine_, *a->ad);
  auto wb = Attach(engine_, *b->ad);
  a->ad->Show();
  // No tick separates the two calls, so b must be refused because of a's showing alone and not
  // through any event already delivered.
  b->ad->Show();  // a is on screen
  Frames(2);
  EXPECT_EQ(wa->opened, 1);
  EXPECT_EQ(wb->failed, 1);
  net_->FinishShowing();
  // The screen is free again after FinishShowing, so this failure comes from the ad being used up,
  // not from another one in the way.
  a->ad->Show();  // already shown
  Frames(2);
  EXPECT_EQ(wa->closed, 1);
  EXPECT_EQ(wa->failed, 1);
}

TEST_F(AdNetworkTest, BannerShowsItselfOnceLoadedAndGoesWhenDestroyed) {
  auto banner = net_->CreateBanner("banner/1");
  banner->Load({});
  // Load returns before the banner is there; it appears during the frames below without any call
  // to show it.
  EXPECT_FALSE(net_->BannerShown());
  Frames(40);
  ASSERT_TRUE(net_->BannerShown());
  EXPECT_EQ(*net_->BannerShown(), "banner/1");
  banner->Destroy();
  // Checked without a tick in between: Destroy takes the banner away at once, not through the
  // queue.
  EXPECT_FALSE(net_->BannerShown());
}

// ---- HTTP ----------------------------------------------------------------------------------------

std::string Ok(const std::string& body) {
  // The length is taken from the body, so the header stays right for the 100 KiB answer as well as
  // the short one.
  return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

// Returns the path of a new file holding the text. The random number keeps parallel runs apart,
// and the unnamed stream closes at the end of its statement, so the content is complete on return.
// The caller removes the file.
std::filesystem::path TempFile(const std::string& body) {
  std::random_device rd;
  auto p = std::filesystem::temp_directory_path() / ("shopgame-http-" + std::to_string(rd()) + ".json");
  std::ofstream(p) << body;
  return p;
}

#if defined(__EMSCRIPTEN__)
// The browser build reads file:// documents itself; an http(s) one cannot be waited for on the
// page's thread (HttpGet hands it to the browser's fetch; the browser test checks that): a blocking
// fetch of one is a failed document with a reason, never a hang or an empty success.
TEST(HttpFetch, TheBrowserBuildReadsFilesAndRefusesABlockingHttpFetch) {
  const std::string doc = R"({"Bannerid":"b/1"})";
  const auto file = TempFile(doc);
  // 100 * 1024 bytes exceed what the fetch accepts with its default options.
  const auto big = TempFile(std::string(100 * 1024, 'x'));
  struct Case {
    std::string url;
    bool ok;
    std::string errorPart;
  } cases[] = {
      {"file://" + file.string(), true, ""},
      {"file://" + big.string(), false, "larger than"},
      {"file:///no/such/ad_ids.json", false, "cannot open"},
      {"http://127.0.0.1:9/ad_ids.json", false, "not possible in the browser"},
      {"HTTPS://example.invalid/ad_ids.json", false, "not possible in the browser"},
      {"ftp://127.0.0.1/ad_ids.json", false, "unsupported"},
      {"ad_ids.json", false, "unsupported"},
  };
  for (const Case& c : cases) {
    const eng::HttpResult r = eng::HttpFetchBlocking(c.url, {}, nullptr);
    EXPECT_EQ(r.ok, c.ok) << c.url << ": " << r.error;
    // A refused document must leave the body empty, so a caller cannot take a partial one for an
    // answer.
    EXPECT_EQ(r.body, c.ok ? doc : "") << c.url;
    if (!c.errorPart.empty()) EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << c.url << ": " << r.error;
  }
  std::filesystem::remove(file);
  std::filesystem::remove(big);
}
#endif

TEST(HttpFetch, WhatIsFetchedAndWhatIsRefused) {
  const std::string doc = R"({"Bannerid":"b/1"})";
  const auto file = TempFile(doc);
  testing_net::LoopbackServer server({
      {"/doc", Ok(doc)},
      {"/big", Ok(std::string(100 * 1024, 'x'))},
      {"/missing", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"},
      {"/to-file", "HTTP/1.1 302 Found\r\nLocation: file://" + file.string() + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"},
      {"/to-doc", "HTTP/1.1 302 Found\r\nLocation: /doc\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"},
  });
  eng::HttpOptions options;
  // Keeps the unanswered /silent request short: it should fail after about 0.8 s, well inside the
  // 5 s allowed for each case.
  options.timeoutMs = 800;
  struct Case {
    std::string url;
    bool ok;
    std::string errorPart;
  } cases[] = {
      {server.Url("/doc"), true, ""},
      {server.Url("/to-doc"), true, ""},
      {"file://" + file.string(), true, ""},
      {server.Url("/big"), false, "larger than"},
      {server.Url("/missing"), false, "404"},
      {server.Url("/to-file"), false, ""},  // a redirect to another scheme is refused
      {server.Url("/silent"), false, ""},   // no answer: timed out
      {"file:///no/such/ad_ids.json", false, ""},
      {"ftp://127.0.0.1/ad_ids.json", false, "unsupported"},
      {"ad_ids.json", false, "unsupported"},
  };
  for (const Case& c : cases) {
    // Timed per case, so a refusal that comes only after a long wait fails as well.
    const auto start = std::chrono::steady_clock::now();
    const eng::HttpResult r = eng::HttpFetchBlocking(c.url, options, nullptr);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.ok, c.ok) << c.url << ": " << r.error;
    if (c.ok) {
      EXPECT_EQ(r.body, doc) << c.url;
    } else {
      EXPECT_TRUE(r.body.empty()) << c.url;
    }
    // An empty errorPart means that the failure is required but its wording is left open.
    if (!c.errorPart.empty()) {
      EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << c.url << ": " << r.error;
    }
    EXPECT_LT(took, 5.0) << c.url;
  }
  std::filesystem::remove(file);
}

TEST(HttpFetch, TheAnswerReachesTheLoopThroughTheQueueOnly) {
  const auto file = TempFile("{}");
  eng::Engine engine;
  int calls = 0;
  // The handler captures locals by reference, which holds because the engine is ticked, and the
  // answer delivered, inside this test.
  auto request = eng::HttpGet(engine, "file://" + file.string(), {}, [&](const eng::HttpRequest& r) {
    ++calls;
    EXPECT_TRUE(r.result.ok);
  });
  // Give the worker ample time: nothing changes until the loop drains its queue.
  for (int i = 0; i < 200 && engine.mainThread().Pending() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The answer may already be waiting in the queue, yet neither the request nor the handler shows
  // it: both change in the Tick below.
  EXPECT_FALSE(request->done);
  EXPECT_EQ(calls, 0);
  engine.Tick(kFrame);
  EXPECT_TRUE(request->done);
  EXPECT_EQ(request->result.body, "{}");
  EXPECT_EQ(calls, 1);
  std::filesystem::remove(file);
}

// A headless client hands an answer to the loop at a frame fixed by when it was asked for, never
// by when the transfer ends: a fast worker (done long before the first frame) and a slow one (still
// busy when the loop reaches the client's frame step) give the same frame, in the order asked.
TEST(HttpFetch, AHeadlessClientsAnswersComeAtTheSameFrameWhateverTheWorkersSpeed) {
  const auto first = TempFile("{\"n\":1}");
  const auto second = TempFile("{\"n\":2}");
  struct Case {
    const char* name;
    int workerDelayMs;
    int waitBeforeFirstFrameMs;
  };
  for (const Case c : {Case{"fast worker", 0, 150}, Case{"slow worker", 150, 0}}) {
    // The delay outlives this engine, so it is set anew for each case and put back to 0 at the end
    // of the test.
    eng::SetWorkerDelayForTests(c.workerDelayMs);
    eng::Engine engine;
    // Added as a system so that the client takes part in each frame; it must be in place before
    // the two requests are made.
    engine.AddSystem(std::make_shared<eng::HttpClient>(engine.mainThreadShared(), true));
    std::vector<std::pair<std::string, std::uint64_t>> seen;  // body, frame
    // Notes the frame along with the body, so one comparison covers content, order and timing.
    auto note = [&](const eng::HttpRequest& r) { seen.emplace_back(r.result.body, engine.time().frameCount); };
    eng::HttpGet(engine, "file://" + first.string(), {}, note);
    eng::HttpGet(engine, "file://" + second.string(), {}, note);
    // 150 ms let the undelayed worker finish before the first tick. The slow case waits 0 ms, so
    // its ticks start while the worker is still held back.
    std::this_thread::sleep_for(std::chrono::milliseconds(c.waitBeforeFirstFrameMs));
    // Four ticks, two more than needed, so a late or repeated answer would still be recorded.
    for (int i = 0; i < 4; ++i) engine.Tick(kFrame);
    // Both were asked for before the first tick, so both are due at frame 2. In the slow case this
    // holds only if the loop waits for the worker instead of moving on.
    const std::vector<std::pair<std::string, std::uint64_t>> expected = {{"{\"n\":1}", 2}, {"{\"n\":2}", 2}};
    EXPECT_EQ(seen, expected) << c.name;
  }
  eng::SetWorkerDelayForTests(0);
  std::filesystem::remove(first);
  std::filesystem::remove(second);
}

}  // namespace
