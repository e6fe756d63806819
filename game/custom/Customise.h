#pragma once
// The customise panel: outfits and hats for the shopkeeper, bought for money or after a rewarded
// ad, worn at once and again at every store start; and the panel's two tabs.
//
// Saved: "Clothing"+n / "Hats"+n = 1 for an owned item, "SelectCloth" / "SelectHats" the chosen
// one, "HatsIndex" the hat worn, "ButtonImageSelection" the open tab. Every saved or bound index
// is checked against the managers' lists before it is saved or applied: one out of range falls
// back to item 0 and is not saved, so a bad value never breaks a later start.
#include <engine/engine.h>
#include <engine/hud.h>
#include <engine/registry.h>
#include <engine/visual.h>

#include <string>
#include <vector>

namespace game {

class GameManager;

/// Switches the shopkeeper's outfit: one outfit object shown, the body in the outfit's colour.
class ClothingManager : public eng::Component {
 public:
  std::vector<eng::Ref<eng::GameObject>> clothingOptions;  ///< one per outfit; only the worn one shows
  int selectedClothingIndex = 0;
  eng::Ref<eng::Visual> Pl_Color_Mat;  ///< the body, coloured per outfit
  std::vector<glm::vec4> Pl_color;     ///< body colour per outfit

  /// True when `index` names an outfit of this manager.
  bool Valid(int index) const;
  void SetClothing(int index);
  void UnlockClothingWithAd(int index) { SetClothing(index); }
  void ApplyClothing();
  /// Wears the saved outfit when it is owned.
  void Start() override;
};

/// Puts the chosen hat on the shopkeeper and on the panel's preview, with its check mark.
class Hats_Manager : public eng::Component {
 public:
  std::vector<eng::Ref<eng::GameObject>> HatsCheckMark;
  eng::Ref<eng::GameObject> Shop_PLayer_Hats;  ///< the preview's hat (a HUD image)
  eng::Ref<eng::GameObject> Main_Player_Hats;  ///< the shopkeeper's hat (a visual)
  std::vector<std::string> Pl_Hats;            ///< hat shape per index: box, sphere, cylinder, capsule, none
  std::vector<glm::vec4> Pl_HatColors;
  std::vector<glm::vec3> Pl_HatSizes;
  /// Hat model per index ("models/hat_cap.glb"; "" for none): what the shopkeeper's hat shows
  /// while it loads, with the shape, colour and size above as its primitive look otherwise.
  std::vector<std::string> Pl_HatModels;
  int SelectHatsIndex = 0;

  bool Valid(int index) const;
  void SetHats(int index);
  void UnlockHatsWithAd(int index) { SetHats(index); }
  void ApplyHats();
  void Start() override;
};

class UIButtonHandler;
class UI_Hats_BtnHandler;

/// The outfit and hat buttons that asked for the engine's last ads (the rewards go to them).
struct RewardButtonSlot {
  eng::Ref<UIButtonHandler> outfit;
  eng::Ref<UI_Hats_BtnHandler> hat;
};

/// What an outfit button and a hat button share: the item they sell, its lock overlay, its price.
class ItemButtonBase : public eng::Component {
 public:
  eng::Ref<eng::GameObject> DesableBtn;  ///< the lock overlay (price, ad offer)
  int no = 0;                            ///< the saved choice, read at start
  int rewardno = 0;                      ///< the number bound to the last ad request
  eng::Ref<GameManager> _GameManager;
  bool isUnlocked = false;
  int collectedMoney = 0;  ///< the balance at the last press
  eng::Ref<eng::Text> wearLabel;  ///< "WORN" on the row of the item worn now, "WEAR" on the others

  void Start() override;
  void Update() override;

 protected:
  struct Item {
    const char* ownedKey;   ///< "Clothing" or "Hats"
    const char* selectKey;  ///< "SelectCloth" or "SelectHats"
    int rewardNumber;       ///< reward::kOutfit or reward::kHat
  };
  explicit ItemButtonBase(Item item) : item_(item) {}
  virtual int Index() const = 0;
  virtual int SelectNo() const = 0;
  virtual int Price() const = 0;
  virtual bool ValidIndex(int index) const = 0;
  virtual void Wear(int index) = 0;
  virtual void RememberAsRequester() = 0;
  /// The item the shopkeeper wears now, by its manager.
  virtual int WornIndex() const = 0;

  std::string OwnedKey() const { return item_.ownedKey + std::to_string(Index()); }
  /// Saves the chosen item when it is one the manager has.
  void SaveSelection();
  void Select();
  void BuyForMoney();
  void BuyWithAd(int bound);
  /// Unlocks and wears this button's own item (the ad was asked for by this button).
  void Grant();

 private:
  Item item_;
};

class UIButtonHandler : public ItemButtonBase {
 public:
  /// The outfit button that asked for the engine's last ad.
  static eng::Ref<UIButtonHandler>& currentRewardButton(eng::Engine& engine) {
    return engine.services().Get<RewardButtonSlot>().outfit;
  }
  int clothingIndex = 0;
  int SelectClothNo = 0;
  int clothingPrice = 0;
  eng::Ref<ClothingManager> clothingManager;

  UIButtonHandler();
  void OnClothingButtonClick() { BuyForMoney(); }
  void OnWatchAdButtonClick(int bound) { BuyWithAd(bound); }
  void AfterAdRewarD(int reno);
  void unlock() { AfterAdRewarD(rewardno); }
  void Default_clothbtn();
  void Start() override;

 protected:
  int Index() const override { return clothingIndex; }
  int SelectNo() const override { return SelectClothNo; }
  int Price() const override { return clothingPrice; }
  bool ValidIndex(int index) const override;
  void Wear(int index) override;
  void RememberAsRequester() override { currentRewardButton(engine()) = eng::Ref<UIButtonHandler>(this); }
  int WornIndex() const override;
};

class UI_Hats_BtnHandler : public ItemButtonBase {
 public:
  /// The hat button that asked for the engine's last ad.
  static eng::Ref<UI_Hats_BtnHandler>& HatscurrentRewardButton(eng::Engine& engine) {
    return engine.services().Get<RewardButtonSlot>().hat;
  }
  int HatsIndex = 0;
  int SelectHatsNo = 0;
  int HatsPrice = 0;

  UI_Hats_BtnHandler();
  void OnHatsButtonClick() { BuyForMoney(); }
  void OnWatchAdButtonClick(int bound) { BuyWithAd(bound); }
  void Reward_PL_Hats(int index);
  void unlock() { Reward_PL_Hats(rewardno); }
  void Default_clothbtn();

 protected:
  int Index() const override { return HatsIndex; }
  int SelectNo() const override { return SelectHatsNo; }
  int Price() const override { return HatsPrice; }
  bool ValidIndex(int index) const override;
  void Wear(int index) override;
  void RememberAsRequester() override { HatscurrentRewardButton(engine()) = eng::Ref<UI_Hats_BtnHandler>(this); }
  int WornIndex() const override;
};

/// The customise panel's two tabs: the open one's list shows and its button looks selected.
class SpriteSelector : public eng::Component {
 public:
  static constexpr const char* ImageSelectionKey = "ButtonImageSelection";
  eng::Ref<eng::Button> button1, button2;
  eng::Ref<eng::Image> button1Image, button2Image;
  glm::vec4 newImage1{1}, newImage2{1};          ///< a selected tab's look
  glm::vec4 defaultImage1{1}, defaultImage2{1};  ///< an unselected tab's look
  eng::Ref<eng::GameObject> List1, List2;

  void OnButton1Click();
  void OnButton2Click();
  void ApplyImageSelection(int index);
  void Start() override;
};

void RegisterCustomise(eng::ComponentRegistry& registry);

}  // namespace game
