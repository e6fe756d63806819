// The HUD button router: each operation finds its target in the running scene.
#include "hud/HudLink.h"

#include "ads/boosts/DoubleRVUI.h"
#include "ads/panels/NewUI_Manager.h"
#include "ads/boosts/UISpeed.h"
#include "upgrades/UpgradeMenus.h"

namespace game {

namespace {
// Routes button presses and strip visibility to whatever HUD the running scene holds. Each button
// operation goes through this helper, which looks up the first object of the wanted type and hands
// it to the action, or does nothing when there is none. Strips work the other way round: links
// without a strip broadcast when enabled or disabled, and links with one check the active HUD's
// panels and show or hide their strip. The list of HUDs is kept between checks and rebuilt only
// when the scene's last object changes.
template <class T, class Act>
void On(eng::Engine& engine, Act act) {
  if (T* t = engine.FindObjectOfType<T>()) act(*t);
}
}  // namespace

// A link that owns a strip does not broadcast, so when Refresh toggles a strip carrying its own
// link, the resulting enable or disable does not set off another round. Inactive links are
// searched too, so a link hidden along with its strip can still bring it back.
void HudLink::RefreshStrips() {
  if (hideWhilePanelOpen) return;
  for (HudLink* link : engine().FindObjectsOfType<HudLink>(true)) link->Refresh();
}

const NewUI_Manager* HudLink::ActiveHud() {
  // Objects join the scene at the end of the engine's list, so a different last object means
  // newcomers (a departed last one is only a Ref gone null: a harmless extra look).
  const std::vector<eng::GameObject*>& objects = engine().Objects();
  // With objects A, B, C the kept newest is C. When D joins, the last object differs and the HUDs
  // are searched again; when B leaves, C is still last and B's reference simply reads null.
  eng::GameObject* newest = objects.empty() ? nullptr : objects.back();
  if (!looked_ || newest != newestAtLook_.get()) {
    huds_.clear();
    for (NewUI_Manager* hud : engine().FindObjectsOfType<NewUI_Manager>(true)) huds_.emplace_back(hud);
    newestAtLook_ = eng::Ref<eng::GameObject>(newest);
    looked_ = true;
  }
  // Activity is tested on each call because a HUD can be switched on or off without the object
  // list changing.
  for (const eng::Ref<NewUI_Manager>& ref : huds_)
    if (const NewUI_Manager* hud = ref.get(); hud && hud->gameObject().ActiveInHierarchy()) return hud;
  return nullptr;
}

// With no active HUD, no panel counts as open and the strip is shown.
void HudLink::Refresh() {
  eng::GameObject* strip = hideWhilePanelOpen.get();
  if (!strip) return;
  bool open = false;
  if (const NewUI_Manager* hud = ActiveHud()) {
    for (const eng::Ref<eng::GameObject>* panel :
         {&hud->SceneLoadPanel, &hud->UpgradeMenuPanel, &hud->CUSTOMIZE_CANVAS_Panel, &hud->DailySpinScreenPanel,
          &hud->PopUp_PlayerSpeedRV_Panel, &hud->PopUp_CashBriefcaseRV_Panel, &hud->WatchAdsPanel, &hud->NoAdsPanel})
      if (const eng::GameObject* p = panel->get(); p && p->ActiveInHierarchy()) open = true;
  }
  // Acts only on a mismatch: a panel open with the strip on, or none open with it off. The strip's
  // own flag is compared, since that is what SetActive changes; a hidden parent plays no part.
  if (strip->ActiveSelf() == open) strip->SetActive(!open);
}

void HudLink::OpenUpgradeMenu() { On<NewUI_Manager>(engine(), [](NewUI_Manager& h) { h.btnOpenUpgradeMenuPanel(); }); }
void HudLink::OpenDailySpin() { On<NewUI_Manager>(engine(), [](NewUI_Manager& h) { h.btnOpenDailySpinScreenPanel(); }); }
void HudLink::OpenCustomise() {
  On<NewUI_Manager>(engine(), [](NewUI_Manager& h) { h.btnOpenCUSTOMIZE_CANVAS_Panel(); });
}
void HudLink::OpenSpeedOffer() {
  On<NewUI_Manager>(engine(), [](NewUI_Manager& h) { h.btnOpenPopUp_PlayerSpeedRV_Panel(); });
}
void HudLink::OpenCashOffer() {
  On<NewUI_Manager>(engine(), [](NewUI_Manager& h) { h.btnOpenPopUp_CashBriefcaseRV_Panel(); });
}

// The store number is read before the lookup and picks the matching button; a number other than 1
// to 3 does nothing.
void HudLink::WatchSpeedBoost() {
  const int store = RunningStore(engine());
  On<UISpeed>(engine(), [store](UISpeed& u) {
    if (store == 1) u.WatchAD_SpeedBoost_Store1();
    else if (store == 2) u.WatchAD_SpeedBoost_Store2();
    else if (store == 3) u.WatchAD_SpeedBoost_Store3();
  });
}

void HudLink::WatchDoubleMoney() { On<DoubleRVUI>(engine(), [](DoubleRVUI& d) { d.WatchAD_2x(); }); }

void RegisterHudLink(eng::ComponentRegistry& r) {
  r.Register<HudLink>("HudLink")
      .Field("hideWhilePanelOpen", &HudLink::hideWhilePanelOpen)
      .Op("OpenUpgradeMenu", &HudLink::OpenUpgradeMenu)
      .Op("OpenDailySpin", &HudLink::OpenDailySpin)
      .Op("OpenCustomise", &HudLink::OpenCustomise)
      .Op("OpenSpeedOffer", &HudLink::OpenSpeedOffer)
      .Op("OpenCashOffer", &HudLink::OpenCashOffer)
      .Op("WatchSpeedBoost", &HudLink::WatchSpeedBoost)
      .Op("WatchDoubleMoney", &HudLink::WatchDoubleMoney);
}

}  // namespace game
