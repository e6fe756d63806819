// The web build's save journal, natively: what the commit hook hands over, written as the page
// writes it, replayed onto an older copy of the save, gives back the save as it was.
#include <gtest/gtest.h>

#include <engine/prefs.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <filesystem>
#include <map>
#include <random>

#include "driver/driver.h"
#include "runtime/game_runtime.h"
#include "web/save_journal.h"

namespace {

namespace fs = std::filesystem;

// The page's journal: one entry per key (the newest wins), a wipe forgets the entries before it.
struct PageJournal {
  // Stays true once a wipe was seen, since the older snapshot must still be emptied however many
  // commits follow.
  bool cleared = false;
  std::map<std::string, std::string> entries;
  void Record(const eng::PrefsCommit& commit) {
    // The wipe has to come before the sets and deletions: a commit can carry both, as when
    // DeleteAll and SetInt share a frame, and the values set after the wipe must survive it.
    if (commit.clearedAll) {
      cleared = true;
      entries.clear();
    }
    for (const auto& [key, value] : commit.set) entries[app::JournalKey(*key)] = app::JournalText(value);
    // A deletion is kept as an entry of its own, with the text for a null value. Merely erasing
    // the key here would let the snapshot's old value come back on replay.
    for (const std::string* key : commit.deleted) entries[app::JournalKey(*key)] = app::JournalText(nullptr);
  }
  app::SaveJournal Handed() const {
    app::SaveJournal j;
    j.clearedAll = cleared;
    // The map hands entries over in key order, not in the order of the commits. That loses
    // nothing, because each key has just one entry.
    for (const auto& e : entries) j.entries.push_back(e);
    return j;
  }
};

// A temporary directory that lives as long as the object. Declare it before the store or game that
// uses it, so that those are destroyed, and their files closed, before the directory is removed.
struct Folder {
  fs::path path;
  explicit Folder(const std::string& name) {
    // The random number keeps test runs going on at the same time out of each other's folders.
    path = fs::temp_directory_path() / ("shopgame-journal-" + name + "-" + std::to_string(std::random_device{}()));
    fs::create_directories(path);
  }
  ~Folder() {
    // The overload with an error code is used so that a failed removal does not throw out of the
    // destructor.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// Entries compared as text, so NaN equals NaN and -0 differs from 0.
std::map<std::string, std::string> Contents(const eng::Prefs& prefs) {
  // The map sorts by key, so two stores compare equal whatever order they list their entries in.
  std::map<std::string, std::string> out;
  for (const eng::PrefEntry& e : prefs.Entries()) out[e.key] = app::JournalText(&e.value);
  return out;
}

TEST(SaveJournal, ReplayOnTheOlderSnapshotGivesBackEveryCommittedValue) {
  Folder dir("values");
  eng::MemoryPrefs snapshot;
  snapshot.SetInt("coins", 5);
  snapshot.SetString("gone", "x");
  snapshot.SetInt("kept", 7);
  {
    auto prefs = eng::SqlitePrefs::Open(dir.path / "prefs.sqlite3");
    ASSERT_TRUE(prefs);
    for (const eng::PrefEntry& e : snapshot.Entries()) prefs->SetInt(e.key, 0);  // any older value
    // Ends the frame before the hook is set, so the starting values are committed without reaching
    // the journal.
    prefs->EndFrame();
    PageJournal journal;
    prefs->SetCommitHook([&](const eng::PrefsCommit& c) { journal.Record(c); });
    prefs->SetInt("coins", INT_MIN);
    prefs->SetFloat("broken", NAN);
    prefs->SetFloat("tiny", FLT_TRUE_MIN);
    prefs->SetFloat("minus zero", -0.0f);
    prefs->SetFloat("endless", -INFINITY);
    prefs->SetString("name", "Gemüse 100% ✓");
    // The explicit length of 5 is needed because a string built from the bare literal would end at
    // the NUL, after "a".
    prefs->SetString("bytes", std::string("a\0b\xff\xc3", 5));  // NUL and bytes that are not UTF-8
    prefs->SetString("", "");
    prefs->DeleteKey("gone");
    prefs->EndFrame();
    prefs->SetInt("coins", INT_MAX);  // a later frame: the newer value wins
    prefs->Save();

    // Each find gives npos when there is no NUL. The unsigned sum equals 2 * npos, wrapped round,
    // just when both do, so one comparison covers key and text.
    for (const auto& [name, text] : journal.entries)
      EXPECT_EQ(name.find('\0') + text.find('\0'), 2 * std::string::npos) << "NUL in the journal";
    const int applied = app::ReplaySaveJournal(journal.Handed(), snapshot);
    // Eight keys with a value, the empty key among them, and the deletion of "gone". "coins" was
    // committed twice but counts once, as its newer entry replaced the older.
    EXPECT_EQ(applied, 9);
    // "kept" was not committed since the journal began: the replay leaves the snapshot's value.
    auto expected = Contents(*prefs), got = Contents(snapshot);
    // The live store has 0 for "kept" and the snapshot has 7, so the key is left out of the
    // comparison and checked on its own.
    expected.erase("kept");
    got.erase("kept");
    EXPECT_EQ(got, expected);
    EXPECT_EQ(snapshot.GetInt("kept"), 7);
    EXPECT_FALSE(snapshot.HasKey("gone"));
    EXPECT_EQ(snapshot.GetString("bytes"), std::string("a\0b\xff\xc3", 5));
    // -0 compares equal to 0, so the sign bit is looked at. The default of 1 makes a missing key
    // fail too.
    EXPECT_TRUE(std::signbit(snapshot.GetFloat("minus zero", 1)));
  }
}

TEST(SaveJournal, AWipeDropsWhatTheSnapshotHadAndKeepsWhatCameAfter) {
  Folder dir("wipe");
  auto prefs = eng::SqlitePrefs::Open(dir.path / "prefs.sqlite3");
  ASSERT_TRUE(prefs);
  PageJournal journal;
  prefs->SetCommitHook([&](const eng::PrefsCommit& c) { journal.Record(c); });
  prefs->SetInt("before", 1);
  prefs->EndFrame();
  prefs->DeleteAll();
  prefs->SetInt("after", 2);
  prefs->EndFrame();
  // A wipe reported a second time would clear the journal's entries and lose "after", which the
  // comparison below would show.
  prefs->EndFrame();  // nothing changed: nothing recorded, nothing wiped again
  EXPECT_TRUE(journal.cleared);

  // "before" is in the snapshot and was journalled ahead of the wipe, while "old" is in the
  // snapshot alone; both must be gone after the replay.
  eng::MemoryPrefs snapshot;
  snapshot.SetInt("before", 1);
  snapshot.SetInt("old", 3);
  app::ReplaySaveJournal(journal.Handed(), snapshot);
  EXPECT_EQ(Contents(snapshot), (std::map<std::string, std::string>{{"after", "i:2"}}));
  EXPECT_EQ(snapshot.SaveCount(), 1) << "the replay is committed durably";
}

TEST(SaveJournal, UnreadableEntriesAreSkippedAndTheRestApplied) {
  // Covers missing and unfinished numbers, trailing characters, an unknown type letter, a missing
  // colon and broken percent escapes. 2147483648 is one more than INT_MAX, whereas -2147483648
  // below is INT_MIN and still fits.
  const char* bad[] = {"", "i:", "i:12x", "i:2147483648", "f:", "f:1.5q", "x:1", "s", "s:%4", "s:%G0", "i:-"};
  app::SaveJournal journal;
  for (const char* text : bad) journal.entries.emplace_back(std::string("k") + text, text);
  journal.entries.emplace_back("%zz", "i:1");  // a key that is not escaped right
  journal.entries.emplace_back("good", "i:-2147483648");
  journal.entries.emplace_back("k i:5", "-");
  eng::MemoryPrefs prefs;
  // This is the key built for the bad text "i:12x", so an entry that was half applied would
  // overwrite the 9.
  prefs.SetInt("ki:12x", 9);
  prefs.SetInt("k i:5", 4);
  // The two are "good" and the deletion of "k i:5"; skipped entries are not counted.
  EXPECT_EQ(app::ReplaySaveJournal(journal, prefs), 2);
  EXPECT_EQ(prefs.GetInt("ki:12x"), 9) << "a bad entry leaves the snapshot's value";
  EXPECT_EQ(prefs.GetInt("good"), INT_MIN);
  EXPECT_FALSE(prefs.HasKey("k i:5"));
  EXPECT_FALSE(prefs.HasKey("%zz"));
}

TEST(SaveJournal, ThePagesDumpIsReadOrRefusedWhole) {
  app::SaveJournal j;
  std::string why;
  ASSERT_TRUE(app::ParseSaveJournal(R"({"cleared":true,"entries":[["a","i:1"],["b","-"]]})", j, &why)) << why;
  EXPECT_TRUE(j.clearedAll);
  ASSERT_EQ(j.entries.size(), 2u);
  EXPECT_EQ(j.entries[1], (std::pair<std::string, std::string>{"b", "-"}));
  // The same journal is parsed into again: clearedAll was true from the dump before, so a dump
  // without "cleared" has to reset it.
  ASSERT_TRUE(app::ParseSaveJournal(R"({"entries":[]})", j, &why));
  EXPECT_FALSE(j.clearedAll);
  for (const char* text : {"", "[]", "{\"cleared\":1,\"entries\":[]}", "{\"entries\":{}}",
                           "{\"entries\":[[\"a\"]]}", "{\"entries\":[[\"a\",1]]}", "{\"entries\":[\"a\"]}",
                           "{\"entries\":[[\"a\",\"i:1\"]"}) {
    SCOPED_TRACE(text);
    // Refilled for each text, so the empty list at the end shows that the refused parse cleared
    // it, not that it was empty already.
    j.entries = {{"stale", "i:1"}};
    EXPECT_FALSE(app::ParseSaveJournal(text, j, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(j.entries.empty()) << "nothing of a refused dump is replayed";
  }
}

// The shipped game: a start on the save's older copy with the journal replayed comes back where
// the game left off, purchases and money included.
TEST(SaveJournal, TheGameStartedOnAnOlderCopyWithItsJournalPicksUpWhereItWas) {
  Folder live("live"), copy("copy");
  app::Options options;
  options.headless = true;
  options.seed = 1;
  options.saveDir = live.path;
  std::string error;
  // The journal and the expected contents are declared outside the block because they are used
  // after the first game is destroyed, and the hook refers to the journal while that game runs.
  PageJournal journal;
  std::map<std::string, std::string> left;
  {
    auto game = app::GameRuntime::Create(options, &error);
    ASSERT_TRUE(game) << error;
    for (int i = 0; i < 700 && game->engine().ActiveSceneName() == "Loading"; ++i) game->Frame(app::GameRuntime::kFrameSeconds);
    ASSERT_EQ(game->engine().ActiveSceneName(), "Game");
    game->Advance(1.0);
    // Saves before the copy is taken, so that the copy starts from what the game holds now. The
    // hook is set only afterwards, and the journal holds just what the copy lacks.
    game->engine().prefs().Save();
    fs::copy(live.path, copy.path, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // The game hands out its store as the base type; the cast reaches the SQLite store, on which
    // the hook is set, and gives null if it is another kind.
    auto* sqlite = dynamic_cast<eng::SqlitePrefs*>(&game->engine().prefs());
    ASSERT_TRUE(sqlite);
    sqlite->SetCommitHook([&](const eng::PrefsCommit& c) { journal.Record(c); });
    app::Driver driver(*game);
    bool quit = false;
    ASSERT_TRUE(driver.Handle(R"({"cmd":"key","key":"M"})", quit).value("ok", false));  // +$500
    game->Advance(20.0);
    ASSERT_GE(driver.State().value("money", 0), 500);
    left = Contents(game->engine().prefs());
    // Taken off once the contents are noted, so nothing committed while the game shuts down enters
    // the journal and makes it differ from them.
    sqlite->SetCommitHook({});
  }
  // With an empty journal the comparison at the end would say nothing about the replay.
  ASSERT_FALSE(journal.entries.empty());
  // The folder was copied while the first game had it open, so that game's lock file may have come
  // along; removing one that is not there is no error.
  fs::remove(copy.path / "prefs.sqlite3.lock");
  options.saveDir = copy.path;
  auto again = app::GameRuntime::Create(options, &error, [&](eng::Prefs& prefs) {
    app::ReplaySaveJournal(journal.Handed(), prefs);
  });
  ASSERT_TRUE(again) << error;
  // Compared before a frame is run, so that play in the second game cannot change the values
  // first.
  EXPECT_EQ(Contents(again->engine().prefs()), left);
}

}  // namespace
