// The game's one-per-run services (the ad service, the older ad component, the shopkeeper, the
// event hub, the reward buttons) live in their engine: two engines in one process keep their own.
#include <gtest/gtest.h>

#include <engine/engine.h>
#include <engine/log.h>

#include <memory>

#include "ads/service/GAdManager.h"
#include "core/GameEvents.h"
#include "core/OlderAds.h"
#include "custom/Customise.h"

namespace {

using namespace game;

TEST(GameServices, TwoEnginesInOneProcessKeepSeparateServices) {
  eng::LogCapture quiet;  // the ad services find no document to read
  auto first = std::make_unique<eng::Engine>();
  eng::Engine second;
  auto* adsA = first->CreateObject("Ads")->AddComponent<GAdManager>();
  auto* adsB = second.CreateObject("Ads")->AddComponent<GAdManager>();
  auto* olderA = first->CreateObject("OldAds")->AddComponent<MyAdManager>();
  eng::GameObject* olderObjectB = second.CreateObject("OldAds");
  auto* olderB = olderObjectB->AddComponent<MyAdManager>();
  auto* eventsA = first->CreateObject("Events")->AddComponent<GameEvents>();
  auto* eventsB = second.CreateObject("Events")->AddComponent<GameEvents>();

  // Each engine's first service serves it; the other engine's does not make it a second one.
  EXPECT_EQ(GAdManager::inst(*first), adsA);
  EXPECT_EQ(GAdManager::inst(second), adsB);
  EXPECT_FALSE(adsA->Inert());
  EXPECT_FALSE(adsB->Inert());
  EXPECT_EQ(MyAdManager::Instance(*first), olderA);
  EXPECT_EQ(MyAdManager::Instance(second), olderB);
  EXPECT_FALSE(olderObjectB->IsMarkedForDestroy()) << "the second engine's older ad component is no duplicate";
  EXPECT_EQ(OlderAds(second), olderB);
  EXPECT_EQ(GameEvents::current(*first), eventsA);
  EXPECT_EQ(GameEvents::current(second), eventsB);
  GAdManager::SetDefaultJsonURL(*first, "file:///first.json");
  EXPECT_EQ(GAdManager::defaultJsonURL(second), "");

  // A second service in the same engine stays inert.
  auto* adsA2 = first->CreateObject("Ads2")->AddComponent<GAdManager>();
  EXPECT_TRUE(adsA2->Inert());
  EXPECT_EQ(GAdManager::inst(*first), adsA);

  // A new run in one engine forgets its services only.
  GAdManager::ResetForNewRun(*first);
  EXPECT_EQ(GAdManager::inst(*first), nullptr);
  EXPECT_EQ(MyAdManager::Instance(*first), nullptr);
  EXPECT_EQ(GAdManager::defaultJsonURL(*first), "file:///first.json") << "the program's setting stays";
  EXPECT_EQ(GAdManager::inst(second), adsB);
  EXPECT_EQ(MyAdManager::Instance(second), olderB);

  // The first engine going leaves the second's services as they were.
  first.reset();
  EXPECT_EQ(GAdManager::inst(second), adsB);
  EXPECT_EQ(GameEvents::current(second), eventsB);
  EXPECT_EQ(UIButtonHandler::currentRewardButton(second).get(), nullptr);
}

}  // namespace
