#include "engine/log.h"
#include "engine/prefs.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

namespace {

namespace fs = std::filesystem;
using eng::PrefType;

// A fresh folder under the system temp folder, removed afterwards.
struct TempDir {
  fs::path path;
  TempDir() {
    // mkdtemp overwrites the six X characters in place, so it needs a writable, named string and
    // not a literal.
    std::string pattern = (fs::temp_directory_path() / "prefs_test_XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~TempDir() {
    // The error code overload keeps cleanup from throwing out of a destructor; a failed removal is
    // ignored.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// Values at the edges of what the store promises to keep: 32-bit ints, single floats, any text.
void WriteSamples(eng::Prefs& prefs) {
  prefs.SetInt("coins", INT_MAX);
  prefs.SetInt("debt", INT_MIN);
  prefs.SetInt("", 3); // an empty key is still a key
  prefs.SetFloat("speed", 0.1f);
  // The smallest denormal and the largest finite float both fit exactly in the double that SQLite
  // stores, so the round trip can be compared with plain equality.
  prefs.SetFloat("tiny", FLT_TRUE_MIN);
  prefs.SetFloat("huge", FLT_MAX);
  prefs.SetFloat("endless", INFINITY);
  // SQLite turns a bound NaN into NULL, so a file store needs its own way to give this value back
  // as NaN.
  prefs.SetFloat("broken", NAN);
  prefs.SetString("name", "Gemüse & Obst ✓");
  prefs.SetString("empty", "");
  // The explicit length keeps the byte after the zero; built from the bare literal, the string
  // would end at "a".
  prefs.SetString("zero byte", std::string("a\0b", 3));
}

void ExpectSamples(const eng::Prefs& prefs) {
  // Defaults in these checks differ from the stored values, so a missing key cannot pass as a
  // correct read.
  EXPECT_EQ(prefs.GetInt("coins", 0), INT_MAX);
  EXPECT_EQ(prefs.GetInt("debt", 0), INT_MIN);
  EXPECT_EQ(prefs.GetInt("", 0), 3);
  EXPECT_EQ(prefs.GetFloat("speed", 0), 0.1f);
  EXPECT_EQ(prefs.GetFloat("tiny", 0), FLT_TRUE_MIN);
  EXPECT_EQ(prefs.GetFloat("huge", 0), FLT_MAX);
  EXPECT_EQ(prefs.GetFloat("endless", 0), INFINITY);
  // NaN is unequal to itself, so an equality check would fail even on a correct value.
  EXPECT_TRUE(std::isnan(prefs.GetFloat("broken", 0)));
  EXPECT_EQ(prefs.GetString("name", "?"), "Gemüse & Obst ✓");
  // An empty string and a missing key must stay distinct: the key exists, and reading it gives ""
  // and not the default.
  EXPECT_TRUE(prefs.HasKey("empty"));
  EXPECT_EQ(prefs.GetString("empty", "?"), "");
  EXPECT_EQ(prefs.GetString("zero byte", "?"), std::string("a\0b", 3));
}

std::unique_ptr<eng::SqlitePrefs> OpenOrFail(const fs::path& file) {
  std::string error;
  auto prefs = eng::SqlitePrefs::Open(file, &error);
  // ASSERT cannot be used in a function that returns a value, so a failed open is recorded with
  // its message and null is returned.
  EXPECT_TRUE(prefs) << error;
  return prefs;
}

// --- The contract, over every backend --------------------------------------------------------

struct MemoryBackend {
  // The path is ignored; the parameter exists so that both backends can be built by the same
  // fixture.
  static std::unique_ptr<eng::Prefs> Make(const fs::path&) {
    return std::make_unique<eng::MemoryPrefs>();
  }
};

struct SqliteBackend {
  static std::unique_ptr<eng::Prefs> Make(const fs::path& dir) {
    // The "save" folder does not exist yet, so opening also has to create it.
    return OpenOrFail(dir / "save" / "prefs.db");
  }
};

template <typename Backend>
class PrefsContract : public testing::Test {
protected:
  // Member order matters: the folder must exist before the store is made from its path, and
  // destruction in reverse closes the store before the folder is deleted.
  TempDir dir;
  std::unique_ptr<eng::Prefs> prefs = Backend::Make(dir.path);
};

using Backends = testing::Types<MemoryBackend, SqliteBackend>;
// The empty last argument satisfies the variadic macro, which pedantic compilers otherwise warn
// about.
TYPED_TEST_SUITE(PrefsContract, Backends, );

TYPED_TEST(PrefsContract, KeepsEachTypeAndGivesDefaultsForMissingKeys) {
  // The fixture is a template, so its members must be reached through this-> to be found.
  eng::Prefs& prefs = *this->prefs;
  EXPECT_EQ(prefs.GetInt("missing", 42), 42);
  EXPECT_EQ(prefs.GetFloat("missing", 1.5f), 1.5f);
  EXPECT_EQ(prefs.GetString("missing", "none"), "none");
  EXPECT_FALSE(prefs.HasKey("missing"));
  WriteSamples(prefs);
  ExpectSamples(prefs);
  prefs.EndFrame();
  ExpectSamples(prefs); // a commit leaves memory as it was
}

TYPED_TEST(PrefsContract, ReadingAnotherTypeGivesTheDefaultAndSetReplacesTheType) {
  eng::Prefs& prefs = *this->prefs;
  prefs.SetInt("level", 3);
  // Types are not converted: the stored int 3 reads as the default through the float and string
  // getters, not as 3.0 or "3".
  EXPECT_EQ(prefs.GetFloat("level", -1.0f), -1.0f);
  EXPECT_EQ(prefs.GetString("level", "def"), "def");

  prefs.SetString("level", "three");
  EXPECT_EQ(prefs.GetInt("level", -1), -1);
  EXPECT_EQ(prefs.GetString("level", ""), "three");

  prefs.SetFloat("level", 3.0f);
  EXPECT_EQ(prefs.GetInt("level", -1), -1);
  EXPECT_EQ(prefs.GetFloat("level", 0), 3.0f);
  // After three writes with three types there is still one entry, so the type belongs to the value
  // and not to the key.
  ASSERT_EQ(prefs.Entries().size(), 1u);
  EXPECT_EQ(prefs.Entries()[0].type, PrefType::Float);
}

TYPED_TEST(PrefsContract, DeletesActAtOnce) {
  eng::Prefs& prefs = *this->prefs;
  prefs.SetString("blank", "");
  prefs.SetInt("a", 1);
  prefs.SetInt("b", 2);
  EXPECT_TRUE(prefs.HasKey("blank"));

  prefs.DeleteKey("a");
  // Deleting an unknown key is a quiet no-op and must leave "b" alone.
  prefs.DeleteKey("never there");
  EXPECT_FALSE(prefs.HasKey("a"));
  EXPECT_EQ(prefs.GetInt("a", -1), -1);
  EXPECT_TRUE(prefs.HasKey("b"));

  prefs.DeleteAll();
  EXPECT_FALSE(prefs.HasKey("b"));
  EXPECT_FALSE(prefs.HasKey("blank"));
  EXPECT_TRUE(prefs.Entries().empty());
  prefs.SetInt("b", 5); // usable again straight after
  EXPECT_EQ(prefs.GetInt("b", 0), 5);
}

TYPED_TEST(PrefsContract, EntriesListEveryKeySortedWithItsType) {
  eng::Prefs& prefs = *this->prefs;
  // Inserted out of order on purpose, so the sorted result cannot come from insertion order.
  prefs.SetString("zeta", "z");
  prefs.SetInt("alpha", 1);
  prefs.SetFloat("mid", 0.5f);
  const auto entries = prefs.Entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].key, "alpha");
  EXPECT_EQ(entries[0].type, PrefType::Int);
  // std::get throws if the variant holds another type, so this also checks that the value agrees
  // with the type field.
  EXPECT_EQ(std::get<int>(entries[0].value), 1);
  EXPECT_EQ(entries[1].key, "mid");
  EXPECT_EQ(entries[1].type, PrefType::Float);
  EXPECT_EQ(entries[2].key, "zeta");
  EXPECT_EQ(std::get<std::string>(entries[2].value), "z");
}

// --- The SQLite file ---------------------------------------------------------------------------

class SqlitePrefsFile : public testing::Test {
protected:
  TempDir dir;
  // Neither folder exists at first. The tests that write the file by other means create them,
  // while the rest rely on the store to do so.
  fs::path file = dir.path / "nested" / "folder" / "prefs.db";
};

TEST_F(SqlitePrefsFile, ReopenSeesSavedValuesTypesAndDeletes) {
  {
    auto prefs = OpenOrFail(file);
    WriteSamples(*prefs);
    prefs->SetInt("gone", 1);
    prefs->SetInt("retyped", 1);
    // This first save puts both rows in the file, so the second one has to remove a row and
    // replace another instead of just not writing them.
    prefs->Save();
    prefs->DeleteKey("gone");
    prefs->SetString("retyped", "now text");
    prefs->Save();
  }
  auto prefs = OpenOrFail(file);
  ExpectSamples(*prefs);
  EXPECT_FALSE(prefs->HasKey("gone"));
  EXPECT_EQ(prefs->GetInt("retyped", -1), -1);
  EXPECT_EQ(prefs->GetString("retyped", ""), "now text");
  // Eleven samples plus "retyped"; "gone" must not come back.
  EXPECT_EQ(prefs->Entries().size(), 12u);
}

TEST_F(SqlitePrefsFile, EndFrameCommitsSurviveAKilledProcess) {
  // A separate process is needed because the test has to die without running destructors. The
  // child must not return into the test runner, so it ends by signal or by _exit, which also
  // leaves the shared temporary folder for the parent.
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // The game process: one committed frame, then changes the kill takes away.
    auto prefs = eng::SqlitePrefs::Open(file, nullptr);
    // A distinct exit code lets the status printed by the parent tell a failed open from the
    // expected kill.
    if (!prefs) _exit(1);
    prefs->SetInt("coins", 150);
    prefs->SetString("unlocked", "egg");
    prefs->EndFrame();
    prefs->SetInt("coins", 999);
    prefs->SetInt("uncommitted", 1);
    // SIGKILL cannot be caught, so the store gets no chance to commit on closing, and what follows
    // the last EndFrame is lost with the process.
    raise(SIGKILL);
    _exit(2);
  }
  int status = 0;
  // Waiting first ensures that the child is gone, along with its lock on the file, before the
  // parent opens it.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;

  auto prefs = OpenOrFail(file);
  // 150 is the committed value; 999 would mean that a change had reached the file before its frame
  // ended.
  EXPECT_EQ(prefs->GetInt("coins", 0), 150);
  EXPECT_EQ(prefs->GetString("unlocked", ""), "egg");
  EXPECT_FALSE(prefs->HasKey("uncommitted"));
}

// A game killed in the middle of a write leaves a hot journal behind (the save is made in the
// rollback journal's mode before it turns to WAL). That is no fault of the file: the next start
// rolls it back, keeps the progress and goes on saving. It once played on in memory only, and so
// did every start after it.
TEST_F(SqlitePrefsFile, AHotJournalLeftByAKillIsRolledBackAndTheSaveGoesOnSaving) {
  {
    auto prefs = OpenOrFail(file);
    prefs->SetInt("coins", 150);
  }
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // A write cut short: the file already holds some of the new pages, the journal the old ones.
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) _exit(1);
    if (sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA cache_size=1; BEGIN;"
                         "UPDATE prefs SET value = 999 WHERE key = 'coins';"
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000)"
                         " INSERT INTO prefs SELECT 'k' || i, 0, randomblob(64) FROM n;",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
      _exit(2);
    raise(SIGKILL);
    _exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "child status " << status;
  ASSERT_TRUE(fs::exists(file.string() + "-journal")) << "no hot journal: the case tests nothing";
  {
    std::string error;
    auto prefs = eng::SqlitePrefs::Open(file, &error);
    ASSERT_TRUE(prefs) << error;
    EXPECT_EQ(prefs->GetInt("coins", 0), 150);
    EXPECT_FALSE(prefs->HasKey("k1"));
    prefs->SetInt("coins", 155);
  }
  auto again = OpenOrFail(file);
  EXPECT_EQ(again->GetInt("coins", 0), 155);
  for (const auto& entry : fs::directory_iterator(file.parent_path()))
    EXPECT_EQ(entry.path().filename().string().find("damaged"), std::string::npos) << entry.path();
}

TEST_F(SqlitePrefsFile, ClosingCommitsPendingChanges) {
  {
    auto prefs = OpenOrFail(file);
    // Neither EndFrame nor Save is called here, so the end of the scope is the one thing that can
    // write these values.
    prefs->SetInt("coins", 10);
    prefs->SetFloat("volume", 0.5f);
  }
  auto prefs = OpenOrFail(file);
  EXPECT_EQ(prefs->GetInt("coins", 0), 10);
  EXPECT_EQ(prefs->GetFloat("volume", 0), 0.5f);
}

TEST_F(SqlitePrefsFile, DeleteAllReachesTheFile) {
  {
    auto prefs = OpenOrFail(file);
    prefs->SetInt("a", 1);
    prefs->SetInt("b", 2);
    // Committing a and b first means that the wipe must delete rows from the file, not just drop
    // pending changes.
    prefs->EndFrame();
    prefs->DeleteAll();
    prefs->SetInt("c", 3); // written after the wipe, so it stays
    prefs->EndFrame();
  }
  auto prefs = OpenOrFail(file);
  ASSERT_EQ(prefs->Entries().size(), 1u);
  EXPECT_EQ(prefs->GetInt("c", 0), 3);
}

std::string ReadBytes(const fs::path& file) {
  // Binary mode gives the exact bytes for comparison. A file that cannot be opened reads as an
  // empty string.
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Files named "<save>.damaged-<UTC time>..." beside the save.
std::vector<fs::path> KeptCopies(const fs::path& save) {
  std::vector<fs::path> kept;
  const std::string prefix = save.filename().string() + ".damaged-";
  // rfind with start position 0 can match only at the beginning, so this is a prefix test.
  for (const auto& entry : fs::directory_iterator(save.parent_path()))
    if (entry.path().filename().string().rfind(prefix, 0) == 0) kept.push_back(entry.path());
  // Directory iteration has no defined order, so the list is sorted to make it repeatable.
  std::sort(kept.begin(), kept.end());
  return kept;
}

TEST_F(SqlitePrefsFile, ADamagedOrForeignFileIsMovedAsideUntouchedAndAFreshSaveStarts) {
  fs::create_directories(file.parent_path());
  const auto sql = [&](const char* statements) {
    sqlite3* db = nullptr;
    // Writes the file through plain SQLite and closes it again, so that the content is complete
    // before its bytes are recorded and the store under test opens it.
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, statements, nullptr, nullptr, nullptr);
    sqlite3_close(db);
  };
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* why; // in the warning
  };
  // Each case pairs a way to spoil the file with a fragment that the warning must contain, so the
  // reason is checked as well as the rescue.
  const Case cases[] = {
      {"text file", [&] { std::ofstream(file) << "coins=100\n"; }, "not a database"},
      {"folder", [&] { fs::create_directories(file / "inside"); }, "not a regular file"},
      {"foreign table", [&] { sql("CREATE TABLE photos(id, data); INSERT INTO photos VALUES(1,2)"); },
       "another program"},
      {"prefs of another layout", [&] { sql("CREATE TABLE prefs(a)"); }, "another layout"},
      {"page overwritten",
       [&] {
         // The table has the layout the store accepts, so only the damaged page can be the cause
         // of rejection.
         sql("CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) "
             "WITHOUT ROWID; INSERT INTO prefs VALUES('coins', 0, 5)");
         std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
         // With SQLite's default page size of 4096 bytes, the second page holds this table.
         // Skipping its 8-byte header leaves the page looking like a table leaf while the 200
         // bytes from offset 4104 destroy its cell pointers.
         f.seekp(4096 + 8);
         f << std::string(200, '\x5a');
       },
       "quick_check"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Also clears the copy kept by the previous case, so that exactly one is expected below.
    fs::remove_all(file.parent_path());
    fs::create_directories(file.parent_path());
    c.make();
    const bool folder = fs::is_directory(file);
    // Taken before the store sees the file; a folder has no bytes to read, so for that case only
    // the kind is compared.
    const std::string before = folder ? std::string() : ReadBytes(file);
    eng::LogCapture log;
    {
      auto prefs = OpenOrFail(file);
      EXPECT_TRUE(prefs->Entries().empty());
      // Closing at the end of the scope writes this value, which the last check of the loop reads
      // back from the fresh file.
      prefs->SetInt("coins", 1);
    }
    const auto kept = KeptCopies(file);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(fs::is_directory(kept[0]), folder);
    if (!folder) {
      EXPECT_EQ(ReadBytes(kept[0]), before); // never written into
    }
    // The warning has to name the kept copy, otherwise nobody could tell where the old data went.
    EXPECT_TRUE(log.ContainsFragment(eng::LogLevel::Warning, kept[0].string()));
    EXPECT_TRUE(log.ContainsFragment(eng::LogLevel::Warning, c.why));
    EXPECT_EQ(OpenOrFail(file)->GetInt("coins", 0), 1); // the fresh save works
  }
}

TEST_F(SqlitePrefsFile, AFolderThatCannotBeMadeFailsWithAMessageNamingTheFile) {
  fs::create_directories(dir.path);
  // A regular file used as a parent folder makes folder creation fail whatever permissions the
  // test runs with.
  const fs::path plainFile = dir.path / "plain.txt";
  std::ofstream(plainFile) << "a file where a folder should be\n";
  std::string error;
  eng::PrefsOpenError why = eng::PrefsOpenError::None;
  EXPECT_EQ(eng::SqlitePrefs::Open(plainFile / "prefs.db", &error, &why), nullptr);
  EXPECT_EQ(why, eng::PrefsOpenError::Unwritable);
  EXPECT_NE(error.find((plainFile / "prefs.db").string()), std::string::npos) << error;
  EXPECT_EQ(eng::SqlitePrefs::Open(plainFile / "prefs.db"), nullptr); // no message wanted: no crash

  // The game still starts, on memory, and says why nothing is saved.
  const eng::OpenedSave save = eng::OpenSave(plainFile / "prefs.db");
  ASSERT_TRUE(save.prefs);
  EXPECT_FALSE(save.prefs->Persistent());
  // The memory store carries the reason for the fallback, so a caller can show it without having
  // kept the open error.
  EXPECT_NE(save.prefs->SaveError().find("cannot create folder"), std::string::npos);
  EXPECT_FALSE(save.notice.empty());
}

TEST_F(SqlitePrefsFile, AnImmutableSaveIsReadButNeverWrittenAndSaysReadOnly) {
  {
    auto prefs = OpenOrFail(file);
    prefs->SetInt("coins", 42);
  }
  // The immutable flag stops even root from writing, which plain permissions would not. Setting it
  // needs privileges and file system support, so the test is skipped where the command fails.
  if (std::system(("chattr +i '" + file.string() + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "chattr +i does not work here";
  const std::string before = ReadBytes(file);
  std::string error;
  eng::PrefsOpenError why = eng::PrefsOpenError::None;
  EXPECT_EQ(eng::SqlitePrefs::Open(file, &error, &why), nullptr);
  EXPECT_EQ(why, eng::PrefsOpenError::ReadOnly);
  // Open refuses the file, but OpenSave still loads its values and hands out a store that can be
  // read and changed in memory.
  eng::OpenedSave save = eng::OpenSave(file);
  ASSERT_TRUE(save.prefs);
  EXPECT_EQ(save.prefs->GetInt("coins", 0), 42);
  EXPECT_NE(save.prefs->SaveError().find("read-only"), std::string::npos) << save.prefs->SaveError();
  // The message must name the read-only state and not a generic I/O failure from a write attempt.
  EXPECT_EQ(save.prefs->SaveError().find("I/O"), std::string::npos);
  save.prefs->SetInt("coins", 43);
  save.prefs->Save();
  // The flag has to be cleared before the test ends, or the temporary folder could not be removed.
  std::system(("chattr -i '" + file.string() + "'").c_str());
  EXPECT_EQ(ReadBytes(file), before);
  EXPECT_TRUE(KeptCopies(file).empty());
}

TEST_F(SqlitePrefsFile, UnreadableRowsAreSkippedWithAWarning) {
  fs::create_directories(file.parent_path());
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // Type codes here are 0 for int, 1 for float and 2 for text. Four rows are readable, including
    // an integer stored under the float code. The other seven each break one rule: text under the
    // int code, an integer beyond 32 bits, an unknown code, a blob as key, a blob as text, a code
    // that is itself text, and 1e300, which exceeds the float range.
    const char* rows =
        "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) "
        "WITHOUT ROWID;"
        "INSERT INTO prefs VALUES('good', 0, 5), ('float', 1, 2.5), ('int as float', 1, 3),"
        "('text', 2, 'hi'),"
        "('text as int', 0, 'abc'), ('too big', 0, 1099511627776), ('mystery', 9, 1),"
        "(x'6b6579', 0, 1), ('blob text', 2, x'00ff'), ('typeless', 'x', 1),"
        "('float overflow', 1, 1e300);";
    ASSERT_EQ(sqlite3_exec(db, rows, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }

  eng::LogCapture log;
  {
    auto prefs = OpenOrFail(file);
    ASSERT_TRUE(prefs);
    EXPECT_EQ(prefs->GetInt("good", 0), 5);
    EXPECT_EQ(prefs->GetFloat("float", 0), 2.5f);
    EXPECT_EQ(prefs->GetFloat("int as float", 0), 3.0f);
    EXPECT_EQ(prefs->GetString("text", ""), "hi");
    EXPECT_EQ(prefs->Entries().size(), 4u);
    int warnings = 0;
    // One warning is expected per skipped row, so the lines are counted instead of searching for a
    // single match.
    for (const auto& line : log.TakeLines())
      if (line.level == eng::LogLevel::Warning && line.text.find("skipped") != std::string::npos)
        ++warnings;
    EXPECT_EQ(warnings, 7);
    prefs->SetInt("too big", 1); // a new value replaces the broken row
  }
  {
    // The old rows, all eleven, are in the kept copy; the save dropped the seven it could not read.
    const auto kept = KeptCopies(file);
    ASSERT_EQ(kept.size(), 1u);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(kept[0].c_str(), &db), SQLITE_OK);
    sqlite3_stmt* count = nullptr;
    // The comparison yields 1 or 0 per row, so the sum counts the rows that still hold the
    // original unreadable text. One query thus checks both the number of rows and their content.
    sqlite3_prepare_v2(db, "SELECT count(*), sum(key = 'text as int' AND value = 'abc') FROM prefs",
                       -1, &count, nullptr);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(count, 0), 11);
    EXPECT_EQ(sqlite3_column_int(count, 1), 1);
    sqlite3_finalize(count);
    sqlite3_close(db);
  }
  // Discards what the first open logged, so that the check for "skipped" below sees only the
  // second open.
  log.TakeLines();
  {
    auto prefs = OpenOrFail(file);
    EXPECT_EQ(prefs->GetInt("too big", 0), 1);
    EXPECT_FALSE(log.ContainsFragment(eng::LogLevel::Warning, "skipped")); // nothing left to skip
    // The four readable rows plus "too big", which now holds a valid int.
    EXPECT_EQ(prefs->Entries().size(), 5u);
    prefs->DeleteAll();
  }
  // Still one copy: later opens found nothing unreadable and so had no reason to keep another.
  EXPECT_EQ(KeptCopies(file).size(), 1u);
  log.TakeLines();
  auto prefs = OpenOrFail(file);
  EXPECT_TRUE(prefs->Entries().empty());
  EXPECT_FALSE(log.ContainsFragment(eng::LogLevel::Warning, "skipped"));
}

TEST_F(SqlitePrefsFile, ASecondStoreOnALiveFileIsRefused) {
  // Two copies of the game writing one save would interleave their commits; the lock is taken
  // at open, before the first write.
  auto first = OpenOrFail(file);
  std::string error;
  EXPECT_EQ(eng::SqlitePrefs::Open(file, &error), nullptr);
  // The message must say that the file is in use, so that this case can be told from a damaged
  // save.
  EXPECT_NE(error.find("locked"), std::string::npos) << error;
  EXPECT_TRUE(KeptCopies(file).empty()); // in use is not damaged
  // The refused attempt must leave the first store able to write.
  first->SetInt("coins", 2);
  first->Save();
  first.reset();
  EXPECT_EQ(OpenOrFail(file)->GetInt("coins", 0), 2); // free again once closed
}

TEST_F(SqlitePrefsFile, AFailedCommitIsLoggedOnceAndRetried) {
  // A trigger stands in for a disk that refuses writes while a given key is written.
  fs::create_directories(file.parent_path());
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // The trigger rejects an insert of the key "poison" and lets other keys through. The extra
    // trigger does not make the store treat the file as foreign, since its table has the expected
    // layout.
    const char* schema =
        "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) "
        "WITHOUT ROWID;"
        "CREATE TRIGGER refuse BEFORE INSERT ON prefs WHEN NEW.key = 'poison' "
        "BEGIN SELECT RAISE(ABORT, 'disk says no'); END;";
    ASSERT_EQ(sqlite3_exec(db, schema, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  eng::LogCapture log;
  {
    auto prefs = OpenOrFail(file);
    prefs->SetInt("coins", 7);
    prefs->SetInt("poison", 1);
    prefs->EndFrame();
    prefs->EndFrame(); // still failing: no second line
    // A change made while commits fail must replace the older pending value, so 8 and not 7 is
    // what finally reaches the file.
    prefs->SetInt("coins", 8);
    prefs->EndFrame();
    prefs->Save(); // fails too: owed, so the next commit that works is the durable one
    EXPECT_EQ(prefs->GetInt("coins", 0), 8); // memory is unaffected
    // "coins" is still pending although its own row is acceptable: the commit succeeds or fails as
    // a whole, so one bad key holds back the batch.
    EXPECT_EQ(prefs->PendingKeys(), (std::vector<std::string>{"coins", "poison"}));
    EXPECT_NE(prefs->SaveError().find("disk says no"), std::string::npos);
    // Four commits have failed by now, three frames and one Save, yet one line is expected. Taking
    // the lines here also clears them before the recovery message is checked.
    auto lines = log.TakeLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, eng::LogLevel::Error);
    EXPECT_NE(lines[0].text.find("disk says no"), std::string::npos) << lines[0].text;

    // Removing the key needs no insert, so the trigger stays silent and the commit can go through.
    prefs->DeleteKey("poison");
    prefs->EndFrame(); // the pending coins go out with this commit
    EXPECT_TRUE(log.ContainsFragment(eng::LogLevel::Info, "work again"));
    EXPECT_TRUE(prefs->PendingKeys().empty());
    // The error text describes the current state and is cleared by the first commit that works.
    EXPECT_EQ(prefs->SaveError(), "");
  }
  EXPECT_EQ(OpenOrFail(file)->GetInt("coins", 0), 8);
}

TEST_F(SqlitePrefsFile, EveryFrameCommitsWhileTheWalIsCheckpointedAndStaysBounded) {
  // SQLite's automatic checkpoint is replaced by the store's thread; without it the WAL would grow
  // by a page every frame for as long as the game runs. No frame may leave its changes behind.
  auto prefs = OpenOrFail(file);
  // SQLite keeps its write-ahead log beside the database under the same name with "-wal" appended.
  const fs::path wal = file.string() + "-wal";
  std::uintmax_t largest = 0;
  for (int frame = 1; frame <= 8000; ++frame) {
    // The value differs in each frame, so there is a real change to commit every time.
    prefs->SetInt("coins", frame);
    prefs->EndFrame();
    ASSERT_FALSE(prefs->HasPendingChanges()) << "frame " << frame;
    std::error_code ec;
    // On an error file_size returns the largest possible value, so a missing WAL file would fail
    // the size limit below instead of passing as zero.
    largest = std::max(largest, fs::file_size(wal, ec));
  }
  // 8000 one-page commits would be 32 MB; checkpoints keep it near 1000 pages (4 MB), and a loop
  // this fast (no frame time for the checkpoint thread) at most near 2000 (8 MB).
  EXPECT_LT(largest, 12u << 20);
  // The store must be closed first to release its lock; the last frame's value then has to be
  // readable from the file.
  prefs.reset();
  EXPECT_EQ(OpenOrFail(file)->GetInt("coins", 0), 8000);
}

} // namespace
