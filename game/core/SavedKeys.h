#pragma once
#include <string>

// Saved progress keys shared by several components. Keys are global to the whole game: a key
// written in one store scene is the same key in every other.
namespace game::keys {

inline constexpr const char* MoneyAmount = "MoneyAmount";      ///< int, ledger default 100
inline constexpr const char* DragWindow = "DragWindow";        ///< text presence: hint dismissed
inline constexpr const char* LastScene = "LastScene";          ///< text: store scene to resume
inline constexpr const char* HasVisitedStore_2 = "HasVisitedStore_2";  ///< int 1: store 2 open
inline constexpr const char* HasVisitedStore_3 = "HasVisitedStore_3";  ///< int 1: store 3 open
inline constexpr const char* Music = "Music";                  ///< text presence: music off
inline constexpr const char* Sound = "Sound";                  ///< text presence: sound off
/// int 1..5: the first session's guide step to resume; 6 once it is done for good.
inline constexpr const char* GuideStep = "GuideStep";
/// int 1: the old first-time arrow was done (an unlock was bought); read once to end the guide.
inline constexpr const char* GuideArrowDone = "GuideArrowDone";

/// Kept stock, int: the items on a shelf (or a machine's input shelf), or 1 while an item waits at a
/// machine's output tray. One key per object: the store scene's name and the object's path in it,
/// e.g. "Stock:Game/ChickenMachine/InputShelf".
inline std::string Stock(const std::string& scene, const std::string& objectPath) {
  return "Stock:" + scene + "/" + objectPath;
}

}  // namespace game::keys
