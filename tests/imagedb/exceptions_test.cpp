// The exceptions' texts and codes, and their effect on the engine context: error code cleared and
// every lock released, so an append that failed leaves no lock behind.
#include <gtest/gtest.h>

#include "catalog_fixture.h"
#include "engine/engine.h"
#include "imagedb/tables.h"

namespace veld::imagedb_test {
namespace {

using VELD_IDB::CB_Exception;
using VELD_IDB::VELD_IDBException;

// Checks the exception classes' messages and codes, then their effect on an engine context. With a
// source and line, the text reads "Engine Error <code> <source> <line>". With a plain text, the
// code follows the text with no separator. The base class reports code -1. The fixture tests show
// that creating and destroying a CB_Exception with a context clears its error code and drops the
// append and record locks. A refused duplicate keyword image raises the Tables 2508 error and
// leaves one record and no lock.
TEST(Exceptions, TextsAndCodes) {
  struct Case {
    std::unique_ptr<VELD_IDBException> e;
    const char* text;
    int code;
  };
  Case cases[] = {
      {std::make_unique<CB_Exception>(VELD_IDB::kTablesSource, 1014, nullptr, 20), "Engine Error 20 .\\Tables 1014",
       20},
      {std::make_unique<CB_Exception>(VELD_IDB::kTablesSource, 2508, nullptr, 20), "Engine Error 20 .\\Tables 2508",
       20},
      {std::make_unique<CB_Exception>(VELD_IDB::kTablesSource, 72, nullptr, -200), "Engine Error -200 .\\Tables 72",
       -200},
      {std::make_unique<CB_Exception>("Duplicate image name", nullptr, 20), "Duplicate image name20", 20},
      {std::make_unique<VELD_IDBException>("plain", nullptr), "plain", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.e->message(), c.text);
    EXPECT_EQ(c.e->code(), c.code) << c.text;
  }
}

TEST(Exceptions, ThrownAsPointersAndCaughtAsTheBase) {
  // Thrown with new, as the engine code does; Catch takes it as a base pointer and records its
  // code and message.
  const Raised r = Catch([] { throw new CB_Exception("Duplicate image name", nullptr, 20); });
  EXPECT_EQ(r.code, 20);
  EXPECT_EQ(r.message, "Duplicate image name20");
}

class ExceptionContext : public CatalogDir {};

TEST_F(ExceptionContext, ClearsTheErrorAndReleasesLocks) {
  auto db = OpenCatalog();
  CODE4* c4 = db->context();
  DATA4* data = db->keywordImagesTable()->data();
  // The locks and the error code are set first, so the checks below can only pass if the exception
  // undid them.
  ASSERT_EQ(d4lockAppend(data), 0);
  ASSERT_EQ(d4lock(data, 1), 0);
  error4set(c4, E4_DATA);
  // The exception is only created and destroyed, never thrown, so any cleanup happens in those two
  // steps.
  delete new CB_Exception(VELD_IDB::kTablesSource, 2508, c4, 20);
  EXPECT_EQ(c4->errorCode, 0);
  EXPECT_EQ(data->dataFile->appendLockHolder, nullptr);
  EXPECT_TRUE(data->lockedRecords.empty());
}

TEST_F(ExceptionContext, RefusedKeywordImageRaisesAtItsLineAndLeavesNoLock) {
  auto db = OpenCatalog();
  db->AddKeywordImage(3, 7);
  // The same keyword and image pair a second time is refused.
  const Raised r = Catch([&] { db->AddKeywordImage(3, 7); });
  EXPECT_EQ(r.code, 20);
  EXPECT_EQ(r.message, "Engine Error 20 .\\Tables 2508");
  EXPECT_EQ(db->context()->errorCode, 0);
  EXPECT_EQ(db->keywordImagesTable()->data()->dataFile->appendLockHolder, nullptr);
  // Only the first pair was appended; the refused append added no record.
  EXPECT_EQ(d4recCount(db->keywordImagesTable()->data()), 1);
}

}  // namespace
}  // namespace veld::imagedb_test
