#pragma once
// The save's journal in the browser: each commit's keys are copied, in the same frame, into a
// store the browser writes synchronously (localStorage), and replayed into the save at the next
// start. The IndexedDB copy of the save file is only a snapshot that trails it by a few seconds;
// the journal is what makes a closed tab or a reload keep every committed change.
// The text format is plain C++ so that it is tested natively; the page holds the store itself.
#include <engine/prefs.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace app {

/// The journal's text for one key's committed value: "i:<int>", "f:<float as hex>",
/// "s:<text>", or "-" for a deleted key (value == nullptr). Text (and JournalKey) is valid UTF-8
/// without NUL, as the page's strings need: a NUL, '%' and bytes that are not UTF-8 are written
/// as %XX.
std::string JournalText(const eng::PrefValue* value);
/// A key as the journal names it (escaped as text is).
std::string JournalKey(const std::string& key);

/// The journal as the page hands it over at start.
struct SaveJournal {
  bool clearedAll = false;                                  ///< every key was deleted first
  std::vector<std::pair<std::string, std::string>> entries;  ///< JournalKey, JournalText
};

/// Reads the page's dump, {"cleared": bool, "entries": [[key, text], ...]}. False (and why) if
/// it is not that shape; nothing is replayed then.
bool ParseSaveJournal(std::string_view json, SaveJournal& out, std::string* why);

/// Applies the journal to the save and commits it durably: the wipe first if there was one, then
/// each entry. An entry that cannot be read is logged and skipped (its key keeps the snapshot's
/// value). Returns how many entries were applied.
int ReplaySaveJournal(const SaveJournal& journal, eng::Prefs& prefs);

}  // namespace app
