// One stress worker: opens the catalog shared and runs a random mix of the image database's
// operations until its end time, journaling each one the database reported done, and checking
// that the look-ups of what it added answer what was added.
#include <cstdio>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "imagedb/exceptions.h"
#include "imagedb/image_database.h"
#include "imagedb/path_table.h"
#include "platform/codepage.h"
#include "tools/veld-catalog/stress.h"
#include "tools/veld-catalog/stress_journal.h"

namespace veld::catalog_tool {

namespace {

std::u16string Wide(const std::string& text) {
  std::u16string wide;
  platform::narrowToWide(platform::kCodePageUtf8, text, &wide);
  return wide;
}

class Worker {
 public:
  // Mixes seed, slot and generation so that a replacement in the same slot draws a different
  // sequence. For seed 1, slot 2, generation 0 the engine seed is 1000003 + 15838 + 0 = 1015841.
  Worker(const StressWorkerArgs& args)
      : args_(args), random_(args.seed * 1000003u + args.slot * 7919u + args.generation), journal_(args.journal) {}

  int Run() {
    db_ = std::make_unique<VELD_IDB::VELD_ImageDataBase>(Wide(args_.dir), false);
    if (db_->imageTable() == nullptr || db_->propertiesTable() == nullptr) {
      std::fprintf(stderr, "stress worker %s: the catalog cannot be opened\n", Token().c_str());
      return 1;
    }
    // A contended lock is retried every 10 ms instead of every second.
    db_->context()->lockDelay = 1;
    while (std::chrono::steady_clock::now() < args_.end) {
      try {
        if (!Step()) return 3;
      } catch (VELD_IDB::VELD_IDBException* e) {
        std::fprintf(stderr, "stress worker %s: %s (code %d)\n", Token().c_str(), e->message().c_str(), e->code());
        delete e;
        return 1;
      }
    }
    // Closes the catalog before the worker reports success.
    db_.reset();
    return 0;
  }

 private:
  // Combines slot, generation and step count; slot 2, generation 1, step 17 gives "w2g1n17". These
  // tokens make names, titles and captions differ between workers and steps.
  std::string Token() {
    return "w" + std::to_string(args_.slot) + "g" + std::to_string(args_.generation) + "n" + std::to_string(next_);
  }
  // n must be at least 1; Pick(100) returns 0 to 99. Callers index only vectors that Step has made
  // non-empty.
  int Pick(size_t n) { return int(std::uniform_int_distribution<size_t>(0, n - 1)(random_)); }
  // One of 16 directory names shared by all workers, so the same directory is often added by
  // several processes at once.
  std::string Directory() { return "C:\\stress\\dir" + std::to_string(Pick(16)) + "\\"; }

  // One operation; false when a look-up gave a wrong answer.
  bool Step() {
    ++next_;
    // Bands of roll: 0–29 image, 30–34 path, 35–39 album, 40–54 album image, 55–59 keyword, 60–74
    // keyword image, 75–84 EXIF, 85–99 look-up. An empty list forces its add first, so the later
    // branches never pick from an empty vector.
    const int roll = Pick(100);
    if (roll < 30 || images_.empty()) return AddImage();
    if (roll < 35) return AddPath();
    if (roll < 40 || albums_.empty()) return AddAlbum();
    if (roll < 55) return AddAlbumImage();
    if (roll < 60 || keywords_.empty()) return AddKeyword();
    if (roll < 75) return AddKeywordImage();
    if (roll < 85) return AddExif();
    return LookUp();
  }

  bool AddImage() {
    VELD_IDB::ImageRecord record;
    // Some names are longer than the name field, so that their end goes to the memo file.
    std::string name = Token() + (Pick(4) == 0 ? std::string(40, 'x') : std::string()) + ".jpg";
    const std::string path = Directory() + name;
    record.path = Wide(path);
    record.width = Pick(4000);
    if (Pick(3) == 0) record.geoText = Wide("near " + Token());
    // AddImage fills record.imageID. The journal line is written only after the call returns, so
    // only completed adds are journaled.
    db_->AddImage(record);
    journal_.Add("I", record.imageID, 0, path);
    images_.emplace_back(record.imageID, path);
    return true;
  }

  bool AddPath() {
    const std::string dir = Directory();
    int32_t id = 0;
    // FindOrAddPath returns the ID of an existing or a new record. Either way it is journaled, so
    // the check expects exactly one stored record per journaled pathID.
    db_->Require(db_->pathnameTable()).FindOrAddPath(Wide(dir), &id, nullptr);
    journal_.Add("P", id, 0, dir);
    return true;
  }

  bool AddAlbum() {
    VELD_IDB::AlbumRecord album;
    const std::string title = "album " + Token();
    album.title = Wide(title);
    album.descript = Wide("made by " + Token());
    db_->AddAlbum(album);
    journal_.Add("A", album.albumID, 0, title);
    albums_.emplace_back(album.albumID, title);
    return true;
  }

  bool AddKeyword() {
    VELD_IDB::KeywordRecord keyword;
    const std::string title = "keyword " + Token();
    keyword.title = Wide(title);
    db_->AddKeyword(keyword);
    journal_.Add("K", keyword.keywordID, 0, title);
    keywords_.emplace_back(keyword.keywordID, title);
    return true;
  }

  bool AddAlbumImage() {
    const int album = albums_[Pick(albums_.size())].first, image = images_[Pick(images_.size())].first;
    // Each pair is added at most once per worker, since a second add would store a second record
    // and be counted as duplicated.
    if (!albumImages_.insert({album, image}).second) return true;
    db_->AddAlbumImage(album, image);
    journal_.Add("AI", album, image, "");
    // Half the new pairs also get a caption, journaled as "C" after the pair's own "AI" line.
    if (Pick(2) == 0) {
      const std::string caption = "caption " + Token();
      db_->SetAlbumImageCaption(album, image, Wide(caption));
      journal_.Add("C", album, image, caption);
    }
    return true;
  }

  bool AddKeywordImage() {
    const int keyword = keywords_[Pick(keywords_.size())].first, image = images_[Pick(images_.size())].first;
    if (!keywordImages_.insert({keyword, image}).second) return true;
    db_->AddKeywordImage(keyword, image);
    journal_.Add("KI", keyword, image, "");
    return true;
  }

  bool AddExif() {
    // The EXIF table holds one row per image.
    const int image = images_[Pick(images_.size())].first;
    if (!exifImages_.insert(image).second) return true;
    const std::string make = "make " + Token();
    // Only the make varies and is checked; the other values are fixed or random and never
    // compared.
    db_->AddEXIF(image, 45000.5, Pick(1000), Pick(1000), Wide(make), u"model");
    journal_.Add("E", image, 0, make);
    return true;
  }

  // Checks that this worker's own adds read back correctly while other processes write the same
  // catalog.
  bool LookUp() {
    bool right = true;
    const auto& [image, path] = images_[Pick(images_.size())];
    if (const int found = db_->FindImageID(Wide(path)); found != image) {
      std::fprintf(stderr, "stress worker %s: FindImageID(%s) gave %d, not %d\n", Token().c_str(), path.c_str(),
                   found, image);
      right = false;
    }
    const auto& [album, title] = albums_[Pick(albums_.size())];
    if (db_->GetAlbum(album).title != Wide(title)) {
      std::fprintf(stderr, "stress worker %s: GetAlbum(%d) is not \"%s\"\n", Token().c_str(), album, title.c_str());
      right = false;
    }
    if (!keywords_.empty()) {
      const auto& [keyword, name] = keywords_[Pick(keywords_.size())];
      if (db_->GetKeyword(keyword).title != Wide(name)) {
        std::fprintf(stderr, "stress worker %s: GetKeyword(%d) is not \"%s\"\n", Token().c_str(), keyword,
                     name.c_str());
        right = false;
      }
    }
    return right;
  }

  StressWorkerArgs args_;
  std::mt19937_64 random_;
  JournalWriter journal_;
  std::unique_ptr<VELD_IDB::VELD_ImageDataBase> db_;
  long next_ = 0;
  // The (ID, text) of this worker's adds only; a replacement process starts these lists empty.
  std::vector<std::pair<int, std::string>> images_, albums_, keywords_;
  // Pairs already added, used to skip repeats.
  std::set<std::pair<int, int>> albumImages_, keywordImages_;
  std::set<int> exifImages_;
};

}  // namespace

int RunStressWorker(const StressWorkerArgs& args) { return Worker(args).Run(); }

}  // namespace veld::catalog_tool
