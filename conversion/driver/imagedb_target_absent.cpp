// Stand-in for builds without the image database: opening the new catalog fails with a message.
#include "conversion/driver/imagedb_target.h"

namespace veld::conversion {

std::unique_ptr<TargetCatalog> MakeImageDatabaseTarget(const std::u16string&) {
  throw TargetCatalogError(-1, "the image database is not part of this build");
}

}  // namespace veld::conversion
