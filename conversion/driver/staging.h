// All-or-nothing replacement of a catalog: the new catalog is written in a staging folder inside
// the catalog directory and becomes the catalog in one commit.
//
//   Begin    create <dir>/ImageCatalog.converting/ and copy the catalog files the directory holds
//            into it (the new catalog is opened or created there, so existing data carries over)
//   (write)  the conversion writes only inside the staging folder
//   Commit   write the manifest to COMMIT.tmp and rename it to COMMIT: from here on the conversion
//            counts as done; then roll forward: move every staged file over its namesake in <dir>
//            (each move a rename), remove the catalog files the new catalog no longer has, rename
//            the old catalog file, remove COMMIT and the folder
//   Abandon  remove the staging folder
//
// Recovery, at the start of every conversion: a staging folder with COMMIT is rolled forward (each
// step can be repeated, so a roll-forward cut short is finished); one without is removed.
//
// Manifest (COMMIT): records of NUL-terminated fields: "M" name (move the staged file `name`),
// "R" name (remove `name` from the directory), "S" from to (rename the old catalog file; its
// failure is ignored), then "E". A manifest without its end record is not trusted.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "conversion/driver/write_watch.h"

namespace veld::conversion {

// A failure of the staging folder's own file operations.
class StagingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Staging {
 public:
  static constexpr const char* kFolderName = "ImageCatalog.converting";

  // `catalogDir` is a platform path (either separator, with or without a trailing one).
  explicit Staging(const std::string& catalogDir);
  ~Staging();
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;

  // Deals with what an earlier conversion left. True when it rolled a committed one forward.
  bool Recover();
  // Creates the staging folder, copies the catalog files into it and starts watching its files.
  void Begin();
  // The staging folder, ending in a separator.
  const std::string& folder() const { return folder_; }
  // Makes the staged files the catalog and renames `sourcePath` to `renamedSource` (a failed
  // rename of the source is not an error). Refuses, before anything is moved, when a file of the
  // staging folder failed to be read or written.
  void Commit(const std::string& sourcePath, const std::string& renamedSource);
  // The first failed file operation in the staging folder, or empty.
  std::string WriteFailure() const { return watch_ ? watch_->failure() : std::string(); }
  // Stops watching and removes the staging folder, unless it holds a committed catalog that is
  // still to be moved into place; never throws.
  void Abandon() noexcept;

  // The names of catalog files this system keeps in a catalog directory (the twelve tables' data,
  // index, memo and backup files).
  static bool IsCatalogFile(const std::string& fileName);

 private:
  struct Manifest {
    std::vector<std::string> moves, removals;
    std::string sourceFrom, sourceTo;
  };

  void WriteManifest(const Manifest& m);
  bool ReadManifest(Manifest* m);
  void RollForward(const Manifest& m);
  void RemoveFolder();
  std::vector<std::string> FilesIn(const std::string& dir) const;

  std::string dir_;     // catalog directory, ending in a separator
  std::string folder_;  // staging folder, ending in a separator
  std::vector<std::string> copied_;
  std::unique_ptr<WriteWatch> watch_;
};

}  // namespace veld::conversion
