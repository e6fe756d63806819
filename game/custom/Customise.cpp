// The customise panel: outfit and hat buttons, bought for money or after a rewarded ad.
#include "custom/Customise.h"

#include <engine/log.h>
#include <engine/model.h>
#include <engine/prefs.h>

#include "ads/service/GAdManager.h"
#include "ads/service/RewardNumbers.h"
#include "ads/panels/NewUI_Manager.h"
#include "core/GameManager.h"

namespace game {

namespace {
// Anything but the four names, "none" included, comes back as Box with `known` set to false. The
// caller has to read `known` before it trusts the shape, since Box is also a real answer.
eng::Visual::Shape ShapeNamed(const std::string& name, bool& known) {
  known = true;
  if (name == "box") return eng::Visual::Shape::Box;
  if (name == "sphere") return eng::Visual::Shape::Sphere;
  if (name == "cylinder") return eng::Visual::Shape::Cylinder;
  if (name == "capsule") return eng::Visual::Shape::Capsule;
  known = false;
  return eng::Visual::Shape::Box;
}
}  // namespace

// ---- outfits ------------------------------------------------------------------------------------

bool ClothingManager::Valid(int index) const { return index >= 0 && std::size_t(index) < clothingOptions.size(); }

// Takes an index from any source, such as a scene op, a button or the saved choice. One out of
// range becomes 0 before it is stored, so with 4 outfits a call with 7 wears outfit 0. The saved
// choice is not touched here; the buttons write it.
void ClothingManager::SetClothing(int index) {
  if (!Valid(index)) {
    eng::Log::Warning("ClothingManager: outfit " + std::to_string(index) + " does not exist; wearing outfit 0");
    index = 0;
  }
  selectedClothingIndex = index;
  ApplyClothing();
}

void ClothingManager::ApplyClothing() {
  // Still needed after the fallback in SetClothing: with an empty outfit list even index 0 is out
  // of range, and the element access below would run past the end.
  if (!Valid(selectedClothingIndex)) return;
  // Every outfit goes off first, the worn one included, and only then does the worn one come on.
  // That way it does not matter which outfit was showing before, or whether the scene left several
  // active.
  for (auto& o : clothingOptions)
    if (eng::GameObject* go = o.get()) go->SetActive(false);
  if (eng::GameObject* worn = clothingOptions[std::size_t(selectedClothingIndex)].get()) worn->SetActive(true);
  // The colour list may be shorter than the outfit list. With 4 outfits and 3 colours, outfit 3
  // leaves the body in whatever colour it had.
  if (eng::Visual* body = Pl_Color_Mat.get(); body && std::size_t(selectedClothingIndex) < Pl_color.size())
    body->color = Pl_color[std::size_t(selectedClothingIndex)];
}

void ClothingManager::Start() {
  // The outfit buttons sit in a panel that may not open at all in a run: the saved outfit is put
  // on here, at every store start.
  const eng::Prefs& prefs = engine().prefs();
  const int saved = prefs.GetInt("SelectCloth", 0);
  // Both conditions must hold: a saved choice of 2 is worn only if the list has an outfit 2 and
  // "Clothing2" is 1. Otherwise nothing is applied here and the outfit objects stay as the scene
  // set them.
  if (Valid(saved) && prefs.GetInt("Clothing" + std::to_string(saved), 0) == 1) SetClothing(saved);
}

// ---- hats ---------------------------------------------------------------------------------------

bool Hats_Manager::Valid(int index) const { return index >= 0 && std::size_t(index) < Pl_Hats.size(); }

// Stores the index unchecked; ApplyHats does the range check and corrects the field, so the two
// belong together.
void Hats_Manager::SetHats(int index) {
  SelectHatsIndex = index;
  ApplyHats();
}

// Brings the check marks, the preview and the shopkeeper's hat in line with SelectHatsIndex. The
// per-hat lists are read by the same index, and only Pl_Hats decides which indices exist; the
// others may be shorter and have a fallback each.
void Hats_Manager::ApplyHats() {
  if (!Valid(SelectHatsIndex)) {
    eng::Log::Warning("Hats_Manager: hat " + std::to_string(SelectHatsIndex) + " does not exist; wearing hat 0");
    // The fallback changes only the field, not the preference. With 5 hats and a saved 9, hat 0 is
    // worn and "HatsIndex" stays 9.
    SelectHatsIndex = 0;
    // With no hats at all there is nothing to fall back to, and Pl_Hats[i] below would be out of
    // bounds.
    if (!Valid(0)) return;
  } else {
    // Written on each valid apply, so it also runs at start, where it stores the value just read.
    engine().prefs().SetInt("HatsIndex", SelectHatsIndex);
  }
  const std::size_t i = std::size_t(SelectHatsIndex);
  for (auto& mark : HatsCheckMark)
    if (eng::GameObject* go = mark.get()) go->SetActive(false);
  if (i < HatsCheckMark.size())
    if (eng::GameObject* go = HatsCheckMark[i].get()) go->SetActive(true);
  bool known = false;
  const eng::Visual::Shape shape = ShapeNamed(Pl_Hats[i], known);  // "none": no hat
  // A missing colour means white and a missing model means none, while a missing size further down
  // keeps the size the visual already has.
  const glm::vec4 color = i < Pl_HatColors.size() ? Pl_HatColors[i] : glm::vec4(1);
  const std::string model = i < Pl_HatModels.size() ? Pl_HatModels[i] : std::string();
  for (eng::GameObject* holder : {Main_Player_Hats.get(), Shop_PLayer_Hats.get()}) {
    if (!holder) continue;
    // A hat shows if it has a known shape or a model. "none" without a model hides the holder;
    // "none" with a model shows it, with Box as the shape behind the model.
    holder->SetActive(known || !model.empty());
    // The two holders are of different kinds, so each part is applied only where it exists: shape,
    // size and model to a visual, the colour alone to a HUD image.
    if (auto* v = holder->GetComponent<eng::Visual>()) {
      v->shape = shape;
      v->color = color;
      if (i < Pl_HatSizes.size()) v->size = Pl_HatSizes[i];
      v->model = model;
    }
    if (auto* img = holder->GetComponent<eng::Image>()) img->color = color;
  }
}

void Hats_Manager::Start() {
  SelectHatsIndex = engine().prefs().GetInt("HatsIndex", 0);
  ApplyHats();
}

// ---- item buttons -------------------------------------------------------------------------------

void ItemButtonBase::Start() {
  // A label set beforehand is kept. Otherwise it is found by name: a button object called "Hat2"
  // looks for "Hat2Label", so renaming one without the other leaves the row without its WORN/WEAR
  // text.
  if (!wearLabel)
    if (eng::Transform* label = transform().Find(gameObject().name + "Label"))
      wearLabel = eng::Ref<eng::Text>(label->gameObject().GetComponent<eng::Text>());
  _GameManager = eng::Ref<GameManager>(engine().FindObjectOfType<GameManager>());
  collectedMoney = _GameManager ? _GameManager->collectedMoney : 0;
  const eng::Prefs& prefs = engine().prefs();
  isUnlocked = prefs.GetInt(OwnedKey(), 0) == 1;
  no = prefs.GetInt(item_.selectKey, 0);
  if (isUnlocked) {
    if (eng::GameObject* lock = DesableBtn.get()) lock->SetActive(false);
    eng::Log::Info("sel" + std::to_string(no));
    // Wears the saved choice, not this button's own item. If items 1 and 3 are owned and 3 is
    // saved, both buttons call Wear(3), so the order in which the buttons start does not change
    // the result.
    Wear(no);
  }
}

// Asks the manager each frame, so when another row's item is put on, this row changes its text
// without being told. The text is assigned only when it differs.
void ItemButtonBase::Update() {
  // The list tells which item is on: its row says so instead of offering to wear it again.
  if (eng::Text* label = wearLabel.get()) {
    const char* wanted = WornIndex() == Index() ? "WORN" : "WEAR";
    if (label->text != wanted) label->text = wanted;
  }
}

// Saves SelectNo(), while Select wears Index(). They are separate scene fields and must hold the
// same number for the next start to put on the item the player picked.
void ItemButtonBase::SaveSelection() {
  if (ValidIndex(SelectNo())) engine().prefs().SetInt(item_.selectKey, SelectNo());
  else eng::Log::Warning(gameObject().name + ": choice " + std::to_string(SelectNo()) + " does not exist; not saved");
}

void ItemButtonBase::Select() {
  Wear(Index());
  SaveSelection();
}

// The item must exist and the balance must cover the price before any money is taken. An item
// already owned is just worn again at no cost.
void ItemButtonBase::BuyForMoney() {
  // The ledger's balance: it is the one the HUD shows, default 100 included.
  if (!_GameManager) _GameManager = eng::Ref<GameManager>(engine().FindObjectOfType<GameManager>());
  GameManager* ledger = _GameManager.get();
  collectedMoney = ledger ? ledger->collectedMoney : 0;
  eng::Log::Info("click");
  if (isUnlocked) {
    Select();
    return;
  }
  if (!ValidIndex(Index())) {
    eng::Log::Error(gameObject().name + ": item " + std::to_string(Index()) + " does not exist; nothing is sold");
    return;
  }
  // A balance equal to the price is enough: 100 buys an item at 100, 99 opens the notice. A
  // missing ledger is handled as too little money.
  if (!ledger || collectedMoney < Price()) {
    if (auto* hud = engine().FindObjectOfType<NewUI_Manager>()) hud->OpenWatchAdsNotice();
    return;
  }
  // The payment goes through the ledger, and the balance is read back from it instead of being
  // worked out here, so this copy follows whatever the ledger holds.
  ledger->LessMoneyinBulk(Price());
  collectedMoney = ledger->collectedMoney;
  engine().prefs().SetInt(OwnedKey(), 1);
  SaveSelection();
  isUnlocked = true;
  Wear(Index());
  if (eng::GameObject* lock = DesableBtn.get()) lock->SetActive(false);
}

// Only starts the request; nothing is unlocked here. The item is handed over later, when the
// reward reaches this button through unlock() and from there Grant.
void ItemButtonBase::BuyWithAd(int bound) {
  if (isUnlocked) {
    Select();
    return;
  }
  GAdManager* ads = GAdManager::inst(engine());
  if (!ads || !ads->RewardedReady()) {
    if (auto* hud = engine().FindObjectOfType<NewUI_Manager>()) hud->OpenNoAdsNotice();
    eng::Log::Info("Reward ad is not loaded. Possibly no internet connection.");
    return;
  }
  // The requester and the bound number are stored before the ad is asked for, because the reward
  // is routed by the first and unlock() passes on the second.
  RememberAsRequester();
  rewardno = bound;
  WatchAdFor(engine(), item_.rewardNumber);
}

void ItemButtonBase::Grant() {
  if (!ValidIndex(Index())) {
    eng::Log::Error(gameObject().name + ": item " + std::to_string(Index()) + " does not exist; nothing is granted");
    return;
  }
  engine().prefs().SetInt(OwnedKey(), 1);
  // A repeated reward for an owned item stops here, so it does not replace what the player has put
  // on since. The hat path has no earlier check of its own.
  if (isUnlocked) return;
  Wear(Index());
  SaveSelection();
  isUnlocked = true;
  if (eng::GameObject* lock = DesableBtn.get()) lock->SetActive(false);
}

// ---- outfit buttons -----------------------------------------------------------------------------

UIButtonHandler::UIButtonHandler() : ItemButtonBase({"Clothing", "SelectCloth", reward::kOutfit}) {}

void UIButtonHandler::Start() {
  // ValidIndex and WornIndex read this reference without searching for the manager, so it is
  // filled before the shared start code and the first Update.
  if (!clothingManager) clothingManager = eng::Ref<ClothingManager>(engine().FindObjectOfType<ClothingManager>());
  ItemButtonBase::Start();
}

bool UIButtonHandler::ValidIndex(int index) const {
  const ClothingManager* m = clothingManager.get();
  return m && m->Valid(index);
}

void UIButtonHandler::Wear(int index) {
  if (!clothingManager) clothingManager = eng::Ref<ClothingManager>(engine().FindObjectOfType<ClothingManager>());
  if (ClothingManager* m = clothingManager.get()) m->SetClothing(index);
}

int UIButtonHandler::WornIndex() const {
  const ClothingManager* m = clothingManager.get();
  // -1 matches no valid item, so without a manager the row reads "WEAR".
  return m ? m->selectedClothingIndex : -1;
}

// With clothingIndex 2, a reward bound to 3 returns before Grant, and the outfit stays locked even
// though the ad was watched.
void UIButtonHandler::AfterAdRewarD(int reno) {
  eng::Log::Info("reno: " + std::to_string(reno));
  eng::Log::Info("clothingIndex: " + std::to_string(clothingIndex));
  // A number bound to the ad control that names another outfit grants nothing: a mis-bound
  // control must not hand out an outfit the player did not ask for.
  if (reno != clothingIndex) return;
  eng::Log::Info("Clothing match confirmed");
  if (isUnlocked) return;
  eng::Log::Info("Unlocking clothing...");
  Grant();
}

void UIButtonHandler::Default_clothbtn() { Select(); }

// ---- hat buttons --------------------------------------------------------------------------------

UI_Hats_BtnHandler::UI_Hats_BtnHandler() : ItemButtonBase({"Hats", "SelectHats", reward::kHat}) {}

// Unlike the outfit button, this one keeps no reference: the manager is looked up at each call,
// and without one every index counts as invalid, so nothing is sold, granted or saved.
bool UI_Hats_BtnHandler::ValidIndex(int index) const {
  const Hats_Manager* m = engine().FindObjectOfType<Hats_Manager>();
  return m && m->Valid(index);
}

void UI_Hats_BtnHandler::Wear(int index) {
  if (Hats_Manager* m = engine().FindObjectOfType<Hats_Manager>()) m->SetHats(index);
}

int UI_Hats_BtnHandler::WornIndex() const {
  const Hats_Manager* m = engine().FindObjectOfType<Hats_Manager>();
  return m ? m->SelectHatsIndex : -1;
}

void UI_Hats_BtnHandler::Reward_PL_Hats(int index) {
  // This button asked for the ad: its own hat is unlocked; the bound number only tells which.
  (void)index;
  Grant();
}

void UI_Hats_BtnHandler::Default_clothbtn() { Select(); }

// ---- tabs ---------------------------------------------------------------------------------------

void SpriteSelector::ApplyImageSelection(int index) {
  // Any other number, such as a stray saved value, leaves both buttons and both lists as they are.
  if (index != 0 && index != 1) return;
  const bool first = index == 0;
  if (eng::Image* i1 = button1Image.get()) i1->color = first ? newImage1 : defaultImage1;
  if (eng::Image* i2 = button2Image.get()) i2->color = first ? defaultImage2 : newImage2;
  if (eng::GameObject* l1 = List1.get()) l1->SetActive(first);
  if (eng::GameObject* l2 = List2.get()) l2->SetActive(!first);
}

void SpriteSelector::OnButton1Click() {
  ApplyImageSelection(0);
  engine().prefs().SetInt(ImageSelectionKey, 0);
  engine().prefs().Save();
}

void SpriteSelector::OnButton2Click() {
  ApplyImageSelection(1);
  engine().prefs().SetInt(ImageSelectionKey, 1);
  engine().prefs().Save();
}

void SpriteSelector::Start() {
  // Applied directly instead of through the click handlers, so opening the saved tab does not
  // write the preference again.
  ApplyImageSelection(engine().prefs().GetInt(ImageSelectionKey, 0));
  // The listeners hold a reference rather than a bare pointer: the buttons are separate
  // components, and a click after this selector is gone finds the reference empty and does
  // nothing.
  const eng::Ref<SpriteSelector> self(this);
  if (eng::Button* b = button1.get())
    b->listeners.push_back([self] {
      if (SpriteSelector* s = self.get()) s->OnButton1Click();
    });
  if (eng::Button* b = button2.get())
    b->listeners.push_back([self] {
      if (SpriteSelector* s = self.get()) s->OnButton2Click();
    });
}

// ---- registration -------------------------------------------------------------------------------

void RegisterCustomise(eng::ComponentRegistry& r) {
  // The strings are the names used from outside the code, so renaming a C++ member must leave its
  // string unchanged.
  r.Register<ClothingManager>("ClothingManager")
      .Field("clothingOptions", &ClothingManager::clothingOptions)
      .Field("Pl_Color_Mat", &ClothingManager::Pl_Color_Mat)
      .Field("Pl_color", &ClothingManager::Pl_color)
      .Op("SetClothing", &ClothingManager::SetClothing)
      .Op("UnlockClothingWithAd", &ClothingManager::UnlockClothingWithAd);
  r.Register<Hats_Manager>("Hats_Manager")
      .Field("HatsCheckMark", &Hats_Manager::HatsCheckMark)
      .Field("Shop_PLayer_Hats", &Hats_Manager::Shop_PLayer_Hats)
      .Field("Main_Player_Hats", &Hats_Manager::Main_Player_Hats)
      .Field("Pl_Hats", &Hats_Manager::Pl_Hats)
      .Field("Pl_HatColors", &Hats_Manager::Pl_HatColors)
      .Field("Pl_HatSizes", &Hats_Manager::Pl_HatSizes)
      .Field("Pl_HatModels",
             [](Hats_Manager& m, const nlohmann::json& j, eng::LoadContext&, std::string* e) {
               // Each a model path inside the data folder, or "" for a hat with none.
               if (!j.is_array()) return *e = "must be a list of model paths", false;
               // The list replaces any earlier one. A bad entry stops the load: the comma
               // expression stores the message and then returns false.
               m.Pl_HatModels.clear();
               for (const auto& path : j) {
                 if (!path.is_string() || (!path.get<std::string>().empty() && !eng::IsModelPath(path.get<std::string>())))
                   return *e = "each must be \"\" or a .glb path inside the data folder", false;
                 m.Pl_HatModels.push_back(path.get<std::string>());
               }
               return true;
             })
      .Op("SetHats", &Hats_Manager::SetHats)
      .Op("UnlockHatsWithAd", &Hats_Manager::UnlockHatsWithAd);
  // wearLabel is not registered, so a scene cannot set it by field; the name lookup in
  // ItemButtonBase::Start provides it.
  r.Register<UIButtonHandler>("UIButtonHandler")
      .Field("clothingIndex", &UIButtonHandler::clothingIndex)
      .Field("SelectClothNo", &UIButtonHandler::SelectClothNo)
      .Field("clothingPrice", &UIButtonHandler::clothingPrice)
      .Field("clothingManager", &UIButtonHandler::clothingManager)
      .Field("DesableBtn", &UIButtonHandler::DesableBtn)
      .Op("OnClothingButtonClick", &UIButtonHandler::OnClothingButtonClick)
      .Op("OnWatchAdButtonClick", &UIButtonHandler::OnWatchAdButtonClick)
      .Op("AfterAdRewarD", &UIButtonHandler::AfterAdRewarD)
      .Op("unlock", &UIButtonHandler::unlock)
      .Op("Default_clothbtn", &UIButtonHandler::Default_clothbtn);
  r.Register<UI_Hats_BtnHandler>("UI_Hats_BtnHandler")
      .Field("HatsIndex", &UI_Hats_BtnHandler::HatsIndex)
      .Field("SelectHatsNo", &UI_Hats_BtnHandler::SelectHatsNo)
      .Field("HatsPrice", &UI_Hats_BtnHandler::HatsPrice)
      .Field("DesableBtn", &UI_Hats_BtnHandler::DesableBtn)
      .Op("OnHatsButtonClick", &UI_Hats_BtnHandler::OnHatsButtonClick)
      .Op("OnWatchAdButtonClick", &UI_Hats_BtnHandler::OnWatchAdButtonClick)
      .Op("Reward_PL_Hats", &UI_Hats_BtnHandler::Reward_PL_Hats)
      .Op("unlock", &UI_Hats_BtnHandler::unlock)
      .Op("Default_clothbtn", &UI_Hats_BtnHandler::Default_clothbtn);
  r.Register<SpriteSelector>("SpriteSelector")
      .Field("button1", &SpriteSelector::button1)
      .Field("button2", &SpriteSelector::button2)
      .Field("button1Image", &SpriteSelector::button1Image)
      .Field("button2Image", &SpriteSelector::button2Image)
      .Field("newImage1", &SpriteSelector::newImage1)
      .Field("newImage2", &SpriteSelector::newImage2)
      .Field("defaultImage1", &SpriteSelector::defaultImage1)
      .Field("defaultImage2", &SpriteSelector::defaultImage2)
      .Field("List1", &SpriteSelector::List1)
      .Field("List2", &SpriteSelector::List2)
      .Op("OnButton1Click", &SpriteSelector::OnButton1Click)
      .Op("OnButton2Click", &SpriteSelector::OnButton2Click)
      .Op("ApplyImageSelection", &SpriteSelector::ApplyImageSelection);
}

}  // namespace game
