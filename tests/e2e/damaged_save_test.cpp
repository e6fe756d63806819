// Damaged saves never lock the player out: twenty ways a save file goes bad, each started through
// the real program. Every one must reach the shop; a bad file is kept aside byte for byte (never
// written into) and a fresh save starts, or, where the save cannot be written, the game runs on
// what it could read and says so in the log, on screen and in the driver's state.
#include "driver_process.h"

#include <engine/prefs.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <iterator>

namespace e2e {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Differs from the 100 coins of a fresh save, so the balance alone shows whether the saved
// progress was loaded.
constexpr int kSavedMoney = 12345;
// The usual number of the unprivileged user on Linux. When the tests run as root, the game is
// started as this user for the cases that rely on permission bits, because root ignores those.
constexpr int kNobody = 65534;

// A file that cannot be opened reads as an empty string, so this also works for a "-wal" file that
// is not there.
std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Patches the bytes in memory and writes the whole file back, so its length stays the same. The
// pattern is fixed (0xA5, then 0xA2, and so on), so each run does the same damage. A range past
// the end fails the test but returns only from this helper.
void Overwrite(const fs::path& file, std::size_t offset, std::size_t count) {
  std::string bytes = ReadBytes(file);
  ASSERT_LE(offset + count, bytes.size());
  for (std::size_t i = 0; i < count; ++i) bytes[offset + i] = char(0xA5 ^ (i * 7));
  WriteBytes(file, bytes);
}

// SQLite creates the file if it is absent. Cases that remove the save first therefore get a new,
// valid database holding only these tables, while the others edit the existing save.
void Sql(const fs::path& file, const char* statements) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, statements, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// A save as the game leaves it after some play: the balance, the store, and enough other keys
// to span several pages.
void WriteGoodSave(const fs::path& file) {
  auto prefs = eng::SqlitePrefs::Open(file);
  ASSERT_TRUE(prefs);
  prefs->SetInt("MoneyAmount", kSavedMoney);
  prefs->SetString("LastScene", "Game");
  // 400 values of 60 characters are 24000 bytes before keys and overhead, which is more than the
  // three 4096-byte pages the cases need. Filler3 and Filler7 are looked up by name later.
  for (int i = 0; i < 400; ++i) prefs->SetString("Filler" + std::to_string(i), std::string(60, char('a' + i % 26)));
}

// Looks only at the folder itself, not below it. Directory order is unspecified, hence the sort.
std::vector<fs::path> Kept(const fs::path& dir) {
  std::vector<fs::path> kept;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().find(".damaged-") != std::string::npos) kept.push_back(e.path());
  std::sort(kept.begin(), kept.end());
  return kept;
}

bool Root() { return geteuid() == 0; }

// Selects which set of checks a case goes through once the game is running.
enum class Outcome {
  Fresh,      // moved aside, fresh save: 100 coins
  KeptAside,  // the save's values survive; the bad part is kept aside
  MemoryOnly, // cannot be written: its values in memory, "saveError" and a notice
};

struct Case {
  const char* name;
  std::function<bool(const fs::path& dir, const fs::path& file)> damage;  ///< false: cannot be made here
  Outcome outcome;
  const char* why = "";  // in the log's warning (or saveError for MemoryOnly)
  int uid = -1;          // run the game as this user
};

TEST(DamagedSave, TwentyDamagedSavesEachStartTheGameAndKeepTheBadFileAside) {
  // The comma expression turns a void call into the true that Case::damage has to return. The
  // sizes used cut inside page 1 (100), after it (4096), in the middle of page 2 (6000) and after
  // page 2 (8192).
  const auto truncate = [](std::uintmax_t size) {
    return [size](const fs::path&, const fs::path& f) { return fs::resize_file(f, size), true; };
  };
  // With 4096-byte pages, offset 0 is the magic string, 16 to 99 the rest of the database header,
  // 4096 the start of page 2 and 8192 the start of page 3.
  const auto overwrite = [](std::size_t offset, std::size_t count) {
    return [offset, count](const fs::path&, const fs::path& f) { return Overwrite(f, offset, count), true; };
  };
  const int readOnlyUid = Root() ? kNobody : -1;
  const std::vector<Case> cases = {
      {"truncated at 100 bytes", truncate(100), Outcome::Fresh},
      {"truncated at 4096 bytes", truncate(4096), Outcome::Fresh},
      {"truncated at 6000 bytes", truncate(6000), Outcome::Fresh},
      {"truncated at 8192 bytes", truncate(8192), Outcome::Fresh},
      {"magic header overwritten", overwrite(0, 16), Outcome::Fresh, "not a database"},
      {"header fields overwritten", overwrite(16, 84), Outcome::Fresh},
      {"page 2 overwritten", overwrite(4096, 512), Outcome::Fresh},
      {"page 3 overwritten", overwrite(8192, 512), Outcome::Fresh},
      {"last page overwritten",
       [](const fs::path&, const fs::path& f) { return Overwrite(f, fs::file_size(f) - 4096, 512), true; }, Outcome::Fresh},
      {"all zeros", [](const fs::path&, const fs::path& f) { return WriteBytes(f, std::string(fs::file_size(f), '\0')), true; },
       Outcome::Fresh, "not a database"},
      {"random bytes",
       [](const fs::path&, const fs::path& f) {
         // The fixed seed gives the same 20000 bytes on each run, so a failure can be repeated.
         std::mt19937 rng(3);
         std::string bytes(20000, '\0');
         for (char& c : bytes) c = char(rng());
         WriteBytes(f, bytes);
         return true;
       },
       Outcome::Fresh, "not a database"},
      {"a directory in its place",
       [](const fs::path&, const fs::path& f) {
         // The file has to go first, or no directory could take its name. Creating "sub" also
         // creates the parent and leaves it non-empty, so removing an empty directory would not
         // clear it.
         fs::remove(f);
         return fs::create_directories(f / "sub");
       },
       Outcome::Fresh, "not a regular file"},
      {"a text file", [](const fs::path&, const fs::path& f) { return WriteBytes(f, "MoneyAmount=99999\nLastScene=Game\n"), true; },
       Outcome::Fresh, "not a database"},
      {"another program's schema",
       [](const fs::path&, const fs::path& f) {
         fs::remove(f);
         Sql(f, "CREATE TABLE contacts(id INTEGER PRIMARY KEY, name TEXT); INSERT INTO contacts VALUES(1, 'x');");
         return true;
       },
       Outcome::Fresh, "another program"},
      {"another program's prefs table",
       [](const fs::path&, const fs::path& f) {
         // Unlike the case before, the table has the name the game uses but other columns, so
         // checking the table name is not enough to recognise a save.
         fs::remove(f);
         Sql(f, "CREATE TABLE prefs(id INTEGER PRIMARY KEY, setting TEXT); INSERT INTO prefs VALUES(1, 'dark');");
         return true;
       },
       Outcome::Fresh, "another layout"},
      {"values of the wrong type",
       [](const fs::path&, const fs::path& f) {
         // The database stays valid and just two rows are bad. Later checks expect these two to be
         // dropped and their neighbours, such as Filler7, to survive.
         Sql(f, "UPDATE prefs SET value = 'lots' WHERE key = 'MoneyAmount';"
                "UPDATE prefs SET type = 7 WHERE key = 'Filler3';");
         return true;
       },
       Outcome::KeptAside, "unreadable row"},
      {"stale WAL garbage",
       [](const fs::path&, const fs::path& f) { return WriteBytes(f.string() + "-wal", std::string(5000, 'W')), true; },
       Outcome::KeptAside, "not a WAL"},
      {"read-only file",
       [readOnlyUid](const fs::path& d, const fs::path& f) {
         fs::permissions(f, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         // As root, the folder is handed to the user the game runs as, so the file is the only
         // thing that cannot be written. Otherwise the chown is skipped and the case counts as
         // made.
         return readOnlyUid < 0 || chown(d.c_str(), kNobody, kNobody) == 0;  // the folder stays writable
       },
       Outcome::MemoryOnly, "read-only", readOnlyUid},
      {"immutable file",
       [](const fs::path&, const fs::path& f) {
         // The immutable flag stops even root, so no other user is needed. Setting it takes
         // privileges and a file system that supports it; where chattr fails, the case is listed
         // as not tried.
         return std::system(("chattr +i '" + f.string() + "' 2>/dev/null").c_str()) == 0;
       },
       Outcome::MemoryOnly, "read-only"},
      {"read-only folder",
       [readOnlyUid](const fs::path& d, const fs::path&) {
         // Without root, the folder loses its write bit but can still be listed and entered. As
         // root the bits stay as they are, and the game runs as a user other than the one who made
         // the folder.
         if (readOnlyUid < 0) fs::permissions(d, fs::perms::owner_read | fs::perms::owner_exec);
         return true;
       },
       Outcome::MemoryOnly, "cannot write folder", readOnlyUid},
  };
  ASSERT_EQ(cases.size(), 20u);

  int started = 0, keptAside = 0;
  std::vector<std::string> notTried;
  // One case; its fatal failures end only that case.
  const auto run = [&](const Case& c) {
    const fs::path dir = FreshDir();
    const fs::path file = dir / "prefs.sqlite3";
    struct Cleanup {  // also when a case stops early: nothing immutable or unremovable stays behind
      fs::path dir, file;
      ~Cleanup() {
        // The immutable flag must be cleared before the file can be deleted, and the folder needs
        // its write permission back before its entries can be removed. The error_code overloads
        // keep the destructor from throwing.
        std::system(("chattr -i '" + file.string() + "' 2>/dev/null").c_str());
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
      }
    } cleanup{dir, file};
    fs::create_directories(dir);
    WriteGoodSave(file);
    // Whole pages above this limit mean at least four, so the last page is a different one from
    // page 3.
    ASSERT_GT(fs::file_size(file), 3u * 4096) << "the fixture must span the pages the cases damage";
    if (!c.damage(dir, file)) {
      notTried.push_back(c.name);
      return;
    }
    // The snapshots are taken after the damage and before the game starts, since it is the damaged
    // bytes that must be preserved. A directory has no bytes to compare, so only its kind is
    // checked later.
    const bool wasDir = fs::is_directory(file);
    const std::string before = wasDir ? "" : ReadBytes(file);
    const std::string walBefore = ReadBytes(file.string() + "-wal");

    DriverProcess game(dir.string(), {}, {}, c.uid);
    game.Send(R"({"cmd":"frames","n":1})");
    // Asked after a single frame because the notice is temporary: by the time the store is open it
    // may be gone. The answer is judged further down, once the outcome is known.
    const json notice = game.Send(R"({"cmd":"inspect","name":"SaveNoticeText"})");
    // Long enough to get past the loading screen, so the state read next is that of the open
    // store.
    json step = game.Send(R"({"cmd":"step","seconds":9.1})");
    ASSERT_TRUE(step.is_object() && step["ok"].get<bool>()) << "the game did not start";
    json state = game.Send(R"({"cmd":"state"})");
    EXPECT_EQ(state["scene"], "Game");
    const json logAnswer = game.Send(R"({"cmd":"log"})");
    std::string warnings;
    for (const json& line : logAnswer["lines"])
      if (line["level"] == "warning") warnings += line["text"].get<std::string>() + "\n";
    EXPECT_NE(warnings.find(c.why), std::string::npos) << warnings;
    if (c.outcome != Outcome::MemoryOnly) {
      EXPECT_FALSE(notice["ok"]) << "a notice for a save that works";
    }
    // Reached only if no fatal check above has ended the case, so this counts the games that
    // really started.
    ++started;

    const auto kept = Kept(dir);
    switch (c.outcome) {
      case Outcome::Fresh: {
        EXPECT_EQ(state["money"], 100);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_NE(warnings.find(kept[0].string()), std::string::npos) << "the warning names the kept copy";
        EXPECT_EQ(fs::is_directory(kept[0]), wasDir);
        if (!wasDir) {
          EXPECT_EQ(ReadBytes(kept[0]), before) << "a damaged file was written into";
        }
        EXPECT_TRUE(state["saveError"].is_null()) << state["saveError"];
        ++keptAside;
        break;
      }
      case Outcome::KeptAside: {
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_NE(warnings.find(kept[0].string()), std::string::npos);
        const json prefs = game.Send(R"({"cmd":"prefs"})")["prefs"];
        EXPECT_EQ(prefs["LastScene"]["value"], "Game");
        EXPECT_TRUE(prefs.contains("Filler7"));
        // Here the kept file is the bad log, not the database, so the balance is intact. In the
        // other KeptAside case it is a copy of the whole database.
        if (std::string(c.name) == "stale WAL garbage") {
          EXPECT_EQ(state["money"], kSavedMoney);
          EXPECT_EQ(ReadBytes(kept[0]), walBefore);
        } else {
          EXPECT_EQ(state["money"], 100) << "an unreadable balance reads as its default";
          EXPECT_FALSE(prefs.contains("Filler3"));
          sqlite3* db = nullptr;  // the old values live on in the copy
          // Opened read-only so that looking at the copy cannot change it.
          ASSERT_EQ(sqlite3_open_v2(kept[0].c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
          sqlite3_stmt* q = nullptr;
          sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = 'MoneyAmount'", -1, &q, nullptr);
          ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
          // The text belongs to the statement and is valid only until it is finalized, so it is
          // compared before that.
          EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)), "lots");
          sqlite3_finalize(q);
          sqlite3_close(db);
        }
        ++keptAside;
        break;
      }
      case Outcome::MemoryOnly: {
        EXPECT_EQ(state["money"], kSavedMoney) << "the player still sees their progress";
        ASSERT_TRUE(state["saveError"].is_string());
        EXPECT_NE(state["saveError"].get<std::string>().find(c.why), std::string::npos) << state["saveError"];
        // SQLite's generic wording for a failed read or write would not tell the player the cause,
        // so it must not show up here.
        EXPECT_EQ(state["saveError"].get<std::string>().find("disk I/O"), std::string::npos);
        ASSERT_TRUE(notice["ok"]) << "no notice on screen";
        EXPECT_NE(notice["text"].get<std::string>().find("not be saved"), std::string::npos) << notice;
        game.Send(R"({"cmd":"step","seconds":10})");
        EXPECT_FALSE(game.Send(R"({"cmd":"inspect","name":"SaveNoticeText"})")["ok"]) << "shown once, then gone";
        // The values can be read back through the driver, but they are held in memory and not on
        // disk.
        EXPECT_FALSE(game.Send(R"({"cmd":"prefs"})")["committed"].get<bool>());
        EXPECT_TRUE(kept.empty());
        ++keptAside;  // kept where it is, untouched
        break;
      }
    }
    // The key adds 500 coins, and one frame lets the game act on it before quitting. This gives
    // each case a change that must either reach the disk or leave the file alone.
    game.Send(R"({"cmd":"key","key":"M"})");
    game.Send(R"({"cmd":"frames","n":1})");
    EXPECT_EQ(game.Quit(), 0);
    if (c.outcome == Outcome::MemoryOnly) {
      EXPECT_EQ(ReadBytes(file), before) << "a save that cannot be written was written";
    } else {
      // The save the game went on with is whole and holds the press made on it.
      const int balance = c.outcome == Outcome::Fresh || std::string(c.name) == "values of the wrong type" ? 100 : kSavedMoney;
      // Opened after the game has quit, so this reads what was left on disk. A fresh save holds
      // 100 + 500 = 600 coins, and the save with the stale log 12345 + 500 = 12845.
      auto prefs = eng::SqlitePrefs::Open(file);
      ASSERT_TRUE(prefs);
      EXPECT_EQ(prefs->GetInt("MoneyAmount", 0), balance + 500);
      EXPECT_EQ(Kept(dir).size(), kept.size()) << "reopening found more damage";
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run(c);
  }
  // For example, if only the immutable flag cannot be set, the total is 19 and that case is named
  // at the end of the line.
  std::printf("[damaged saves] %d of %zu started, %d kept aside or untouched; not tried here:", started,
              cases.size() - notTried.size(), keptAside);
  for (const auto& name : notTried) std::printf(" %s", name.c_str());
  std::printf("\n");
}

// A full disk is not damage: the save stays where it is, its progress plays on in memory, the
// notice and saveError say why, and once there is room again the progress is all there.
TEST(DamagedSave, AFullDiskAtStartKeepsTheSaveInPlaceAndItsProgress) {
  if (!Root()) GTEST_SKIP() << "mounting a small tmpfs needs root";
  const fs::path mnt = FreshDir();
  fs::create_directories(mnt);
  // One megabyte has room for the save and is quickly filled.
  if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=1m") != 0) {
    fs::remove_all(mnt);
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  }
  struct Unmount {
    fs::path dir;
    ~Unmount() {
      // A lazy unmount detaches the folder even if something still has a file open there, after
      // which the empty mount point can be removed. Declared before the games, this object is
      // destroyed after them.
      umount2(dir.c_str(), MNT_DETACH);
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } unmount{mnt};
  const fs::path file = mnt / "prefs.sqlite3";
  WriteGoodSave(file);
  {  // Fill the disk to its last byte.
    const int fd = ::open((mnt / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'x');
    // Whole blocks are written until one fails, then single bytes take up whatever space is left,
    // so that not even a small write can succeed.
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
  }
  const std::string before = ReadBytes(file);
  {
    // Runs as root with ordinary permissions, so lack of space is the one thing that stops the
    // game from writing.
    DriverProcess game(mnt.string());
    game.Send(R"({"cmd":"frames","n":1})");
    const json notice = game.Send(R"({"cmd":"inspect","name":"SaveNoticeText"})");
    game.Send(R"({"cmd":"step","seconds":9.1})");
    const json state = game.Send(R"({"cmd":"state"})");
    EXPECT_EQ(state["money"], kSavedMoney) << "the saved progress is loaded";
    ASSERT_TRUE(state["saveError"].is_string()) << state;
    EXPECT_NE(state["saveError"].get<std::string>().find("full"), std::string::npos) << state["saveError"];
    ASSERT_TRUE(notice["ok"]) << "no notice on screen";
    EXPECT_NE(notice["text"].get<std::string>().find("full"), std::string::npos) << notice;
    EXPECT_EQ(game.Quit(), 0);
  }
  EXPECT_TRUE(Kept(mnt).empty()) << "a save on a full disk was renamed as damaged";
  // Compared inside EXPECT_TRUE so that a failure does not print the binary contents of both
  // files.
  EXPECT_TRUE(ReadBytes(file) == before) << "the save was changed";
  // Deleting the filler frees the space; a second game then starts on the same, unchanged save.
  fs::remove(mnt / "filler");
  DriverProcess again(mnt.string());
  again.Send(R"({"cmd":"step","seconds":9.1})");
  const json state = again.Send(R"({"cmd":"state"})");
  EXPECT_EQ(state["money"], kSavedMoney) << "the progress is gone once there is room again";
  // With room on the disk the save can be written again, so the earlier error must not come back.
  EXPECT_TRUE(state["saveError"].is_null()) << state["saveError"];
  EXPECT_EQ(again.Quit(), 0);
}

}  // namespace
}  // namespace e2e
