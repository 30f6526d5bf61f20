// The new catalog written through the image database (VELD_IDB::VELD_ImageDataBase): each
// TargetCatalog operation forwards to the operation of the same name, and the image database's
// exceptions (thrown as pointers) come out as TargetCatalogError with their code and text.
#pragma once

#include <memory>
#include <string>

#include "conversion/driver/target_catalog.h"

namespace veld::conversion {

// Opens or creates the catalog in `directory`.
std::unique_ptr<TargetCatalog> MakeImageDatabaseTarget(const std::u16string& directory);

}  // namespace veld::conversion
