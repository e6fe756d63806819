// The one place that knows every component folder: registers each type under its scene-file
// name, installs the reward rows and adds the load-time scene checks.
#include "register.h"

#include <engine/registry.h>
#include <engine/scene_loader.h>

#include "ads/spin/DailySpeen.h"
#include "ads/boosts/DoubleRVUI.h"
#include "ads/boosts/GameTimer.h"
#include "ads/service/GAdManager.h"
#include "ads/boosts/UISpeed.h"
#include "away/AwayIncome.h"
#include "core/AudioManager.h"
#include "core/CanvasUiManager.h"
#include "core/GameEvents.h"
#include "core/GameManager.h"
#include "core/ScreenAdapters.h"
#include "core/StoreMenus.h"
#include "customers/CashierFamily.h"
#include "customers/CustomerFamily.h"
#include "expansion/BuyPointFamily.h"
#include "expansion/MoneyAnimation.h"
#include "expansion/MoneyEffect.h"
#include "expansion/OpenTogether.h"
#include "expansion/RevealAfter.h"
#include "fixtures/Doors.h"
#include "movement/Joystick.h"
#include "movement/PlayerController.h"
#include "player/CarrierFamily.h"
#include "staff/Farmer.h"
#include "player/Shopkeeper.h"
#include "production/ConverterMachine.h"
#include "production/FoodFamily.h"
#include "staff/Helper.h"
#include "custom/Customise.h"
#include "hud/HudLink.h"
#include "ads/offers/New_Features.h"
#include "rewards/ShopRewards.h"
#include "upgrades/UpgradeMenus.h"

namespace game {

// Hands the same registry to each component folder in turn; the folder's own function then adds
// its types with their names, fields and operations. A new folder needs its call here, or scene
// files cannot name its types.
void RegisterGameComponents(eng::ComponentRegistry& r) {
  // The rows are a view of an array with static storage, so they stay valid for as long as the
  // program runs.
  UseRewardRows(ShopRewards());
  RegisterGameManager(r);
  RegisterCanvasUiManager(r);
  RegisterStoreMenus(r);
  RegisterAudioManager(r);
  RegisterScreenAdapters(r);
  RegisterUISpeed(r);
  RegisterDoubleRVUI(r);
  RegisterAwayIncome(r);
  RegisterAds(r);
  RegisterJoystick(r);
  RegisterPlayerMovement(r);
  RegisterProduction(r);
  RegisterCarriers(r);
  RegisterShopkeepers(r);
  RegisterFarmer(r);
  RegisterCustomers(r);
  RegisterCashiers(r);
  RegisterDoors(r);
  RegisterGameEvents(r);
  RegisterMachines(r);
  RegisterMoneyAnimation(r);
  RegisterMoneyEffect(r);
  RegisterBuyPoints(r);
  RegisterOpenTogether(r);
  RegisterRevealAfter(r);
  RegisterHelpers(r);
  RegisterGameTimer(r);
  RegisterDailySpeen(r);
  RegisterUpgradeMenus(r);
  RegisterNewFeatures(r);
  RegisterCustomise(r);
  RegisterHudLink(r);
}

// Each check gets the engine, the loaded scene and a string for the error. It returns true to
// pass, or writes a message and returns false.
void AddSceneChecks(eng::JsonSceneSource& source) {
  source.AddSceneCheck(CheckCarryAnchors);
  source.AddSceneCheck(CheckMachines);
  source.AddSceneCheck(CheckBuyPoints);
  source.AddSceneCheck(CheckRevealOrder);
  // A scene without a farmer passes at once, so the other stores' scenes need no object named
  // StandPos.
  source.AddSceneCheck(CheckFarmers);
  source.AddSceneCheck(CheckCashiers);
  source.AddSceneCheck(CheckDoors);
  // Works from the desks found in the scene, so a scene with none passes too. It is also where two
  // desks sharing a number are caught, which no single component could notice by itself.
  source.AddSceneCheck(CheckHiringDesks);
}

}  // namespace game
