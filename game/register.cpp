#include "register.h"

#include <engine/registry.h>
#include <engine/scene_loader.h>

#include "ads/DailySpeen.h"
#include "ads/DoubleRVUI.h"
#include "ads/GameTimer.h"
#include "ads/GAdManager.h"
#include "ads/UISpeed.h"
#include "away/AwayIncome.h"
#include "core/AudioManager.h"
#include "core/CanvasUiManager.h"
#include "core/GameManager.h"
#include "core/ScreenAdapters.h"
#include "core/StoreMenus.h"
#include "customers/CashierFamily.h"
#include "customers/CustomerFamily.h"
#include "expansion/BuyPointFamily.h"
#include "expansion/MoneyAnimation.h"
#include "expansion/MoneyEffect.h"
#include "expansion/OpenTogether.h"
#include "player/Joystick.h"
#include "player/PlayerController.h"
#include "player/CarrierFamily.h"
#include "staff/Farmer.h"
#include "player/Shopkeeper.h"
#include "production/ConverterMachine.h"
#include "production/FoodFamily.h"
#include "staff/Helper.h"
#include "custom/Customise.h"
#include "upgrades/HudLink.h"
#include "upgrades/New_Features.h"
#include "upgrades/UpgradeMenus.h"

namespace game {

void RegisterGameComponents(eng::ComponentRegistry& r) {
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
  RegisterMachines(r);
  RegisterMoneyAnimation(r);
  RegisterMoneyEffect(r);
  RegisterBuyPoints(r);
  RegisterOpenTogether(r);
  RegisterHelpers(r);
  RegisterGameTimer(r);
  RegisterDailySpeen(r);
  RegisterUpgradeMenus(r);
  RegisterNewFeatures(r);
  RegisterCustomise(r);
  RegisterHudLink(r);
}

void AddSceneChecks(eng::JsonSceneSource& source) {
  source.AddSceneCheck(CheckCarryAnchors);
  source.AddSceneCheck(CheckMachines);
  source.AddSceneCheck(CheckBuyPoints);
  source.AddSceneCheck(CheckFarmers);
  source.AddSceneCheck(CheckCashiersAndDoors);
  source.AddSceneCheck(CheckHiringDesks);
}

}  // namespace game
