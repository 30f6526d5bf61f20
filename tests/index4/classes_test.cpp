// The class layer of the indexes: Tag4info keeps owned, normalised definitions (added, removed,
// copied from an open index), Index4 creates, opens and closes, Tag4 binds to a tag by name.
#include "engine/classes/code4.h"
#include "engine/classes/data4.h"
#include "engine/classes/field4info.h"
#include "engine/classes/index4.h"
#include "engine/classes/tag4info.h"
#include "tests/index4/index4_fixture.h"

namespace {

class ClassesTest : public Index4Test {};

// add upper-cases names, cuts them to ten characters and keeps its own copy of the expression. The
// list ends with an entry whose name is null. del shifts later entries down and returns -1 for an
// index out of range. While the context holds an error, add fails and changes nothing.
TEST_F(ClassesTest, Tag4infoOwnsNormalisedEntries) {
  Code4 code;
  ASSERT_EQ(code.init(), 0);
  Tag4info tags(code);
  std::string expr = "imageID";
  ASSERT_EQ(tags.add("iid_idx_with_long_name", expr.c_str(), ".NOT. DELETED()", 20), 0);
  ASSERT_EQ(tags.add("date_idx", "Date", nullptr, 0, 10), 0);
  expr = "changed";  // the list keeps its own copy
  EXPECT_EQ(tags.numTags(), 2);
  EXPECT_STREQ(tags.getName(0), "IID_IDX_WI");
  EXPECT_STREQ(tags.getExpr(0), "imageID");
  EXPECT_STREQ(tags.getFilter(0), ".NOT. DELETED()");
  EXPECT_EQ(tags.getUniqueKey(0), 20);
  EXPECT_EQ(tags.getFilter(1), nullptr);
  EXPECT_EQ(tags.getDescendKey(1), 10);
  EXPECT_EQ(tags.tags()[2].name, nullptr);
  ASSERT_EQ(tags.del(0), 0);
  EXPECT_STREQ(tags.getName(0), "DATE_IDX");
  EXPECT_EQ(tags.tags()[1].name, nullptr);
  EXPECT_EQ(tags.del(5), -1);
  code.errorSet(-20);
  EXPECT_EQ(tags.add("x", "y"), -1);
  EXPECT_EQ(tags.numTags(), 1);
}

// Tag4 finds a tag by name ignoring case. add_index_tags copies an open index's definitions in
// order, filters included.
TEST_F(ClassesTest, Index4CreatesOpensAndCopiesDefinitions) {
  Code4 code;
  ASSERT_EQ(code.init(), 0);
  code.errOff() = 1;
  code.c4()->compatibility = 30;
  code.c4()->log = 0;
  Field4info fields(code);
  ASSERT_EQ(fields.add("albumID", 'I', 4), 0);
  ASSERT_EQ(fields.add("titleHash", 'I', 4), 0);
  Data4 data;
  ASSERT_EQ(data.create(code, path("album.dbf").c_str(), fields), 0);
  Tag4info tags(data);
  ASSERT_EQ(tags.add("AID_IDX", "albumID", ".NOT. DELETED()", 20), 0);
  ASSERT_EQ(tags.add("hash_IDX", "titleHash", ".NOT. DELETED()"), 0);
  Index4 index;
  ASSERT_EQ(index.create(data, path("album.cdx").c_str(), tags), 0);
  ASSERT_TRUE(index.isValid());
  Tag4 tag(data, "aid_idx");
  ASSERT_TRUE(tag.isValid());
  EXPECT_EQ(tag.unique(), 20);
  Tag4info copy(data);
  ASSERT_EQ(copy.add_index_tags(index), 0);
  ASSERT_EQ(copy.numTags(), 2);
  EXPECT_STREQ(copy.getName(1), "HASH_IDX");
  EXPECT_STREQ(copy.getFilter(0), ".NOT. DELETED()");
  EXPECT_EQ(index.close(), 0);
  EXPECT_FALSE(index.isValid());
  ASSERT_EQ(index.open(data, path("album.cdx").c_str()), 0);
  // A missing tag name gives an invalid Tag4 and leaves E4_TAG_NAME in the context. errorSet(0)
  // returns that code and clears it.
  EXPECT_EQ(Tag4(data, "nosuch").isValid(), false);
  EXPECT_EQ(code.errorSet(0), E4_TAG_NAME);
  // Opening the same index file a second time fails with E4_NAME_NOT_FOUND.
  EXPECT_EQ(index.open(data, path("album.cdx").c_str()), E4_NAME_NOT_FOUND);  // already open
}

}  // namespace
