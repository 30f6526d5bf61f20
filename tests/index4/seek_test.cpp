// Seeks and navigation through tags: whole-value seeks on numeric tags, partial seeks on two-part
// character keys, seek-next, descending tags, skips off either end, stale entries passed over by
// the seek check, a second context seeing another's changes, and the refusals.
#include "tests/index4/index4_fixture.h"

namespace {

class SeekTest : public Index4Test {
 protected:
  void SetUp() override {
    Index4Test::SetUp();
    data = createTable("img", {{"imageID", 'I', 4}, {"albumID", 'I', 4}, {"Date", 'B'}, {"name", 'C', 8}});
    ASSERT_NE(data, nullptr);
    // imageID, albumID, Date, name
    const struct {
      long id, album;
      double date;
      const char* name;
    } rows[] = {{10, 7, 3.5, "kiwi"}, {42, 7, 1.0, "apple"}, {43, 3, 9.25, "fig"}, {44, 7, 1.0, "plum"}, {100, 12, 2.0, "date"}};
    for (const auto& r : rows)
      ASSERT_EQ(append(data, {{"imageID", static_cast<double>(r.id)}, {"albumID", static_cast<double>(r.album)},
                              {"Date", r.date}, {"name", 0, r.name}}),
                0);
    const char* live = ".NOT. DELETED()";
    index = createIndex(data, "img",
                        {{"IID_IDX", "imageID", live, 20},
                         {"DATE_IDX", "Date", live},
                         {"DDATE_IDX", "Date", live, 0, 10},
                         {"AI_IDX", "STR(albumID,11,0) + STR(imageID,11,0)", live},
                         {"NAME", "name", live}});
    ASSERT_NE(index, nullptr) << c4.errorCode;
  }
  void select(const char* tag) { ASSERT_EQ(d4tagSelect(data, d4tag(data, tag)), 0); }
  long id() { return f4long(d4field(data, "imageID")); }

  DATA4* data = nullptr;
  INDEX4* index = nullptr;
};

TEST_F(SeekTest, IntegerTagSeeksWholeValues) {
  select("IID_IDX");
  struct Case {
    const char* text;
    int result;
    long id;  // 0: end of file
  } cases[] = {{"42", 0, 42}, {"4", R4_AFTER, 10}, {"41", R4_AFTER, 42}, {"45", R4_AFTER, 100}, {"101", R4_EOF, 0}, {"-5", R4_AFTER, 10}};
  for (const Case& c : cases) {
    EXPECT_EQ(d4seek(data, c.text), c.result) << c.text;
    if (c.id)
      EXPECT_EQ(id(), c.id) << c.text;
    else
      EXPECT_TRUE(d4eof(data)) << c.text;
  }
  EXPECT_EQ(d4seekDouble(data, 43.0), 0);
  EXPECT_EQ(id(), 43);
}

TEST_F(SeekTest, PartialSeekOnTwoPartKeys) {
  select("AI_IDX");
  char album[12];
  std::snprintf(album, sizeof album, "%11d", 7);
  ASSERT_EQ(d4seek(data, album), 0);
  EXPECT_EQ(id(), 10);
  // The records of the album follow with seek-next, then a different key gives 5.
  EXPECT_EQ(d4seekNext(data, album), 0);
  EXPECT_EQ(id(), 42);
  EXPECT_EQ(d4seekNext(data, album), 0);
  EXPECT_EQ(id(), 44);
  EXPECT_EQ(d4seekNext(data, album), R4_ENTRY);
  EXPECT_EQ(id(), 100);
  EXPECT_EQ(d4seekNext(data, album), 0);  // not on a matching record: a fresh seek
  EXPECT_EQ(id(), 10);
  std::snprintf(album, sizeof album, "%11d", 12);
  EXPECT_EQ(d4seekNext(data, album), 0);
  EXPECT_EQ(d4seekNext(data, album), R4_EOF);
  EXPECT_TRUE(d4eof(data));
  // Whole keys too.
  char whole[23];
  std::snprintf(whole, sizeof whole, "%11d%11d", 3, 43);
  EXPECT_EQ(d4seek(data, whole), 0);
  EXPECT_EQ(id(), 43);
}

TEST_F(SeekTest, DescendingTagIsWalkedInReverse) {
  select("DDATE_IDX");
  ASSERT_EQ(d4top(data), 0);
  std::vector<long> ids{id()};
  while (d4skip(data, 1) == 0) ids.push_back(id());
  EXPECT_EQ(ids, (std::vector<long>{43, 10, 100, 44, 42}));  // dates 9.25, 3.5, 2, 1 (record 4), 1 (record 2)
  ASSERT_EQ(d4bottom(data), 0);
  EXPECT_EQ(id(), 42);
  EXPECT_EQ(d4skip(data, -2), 0);
  EXPECT_EQ(id(), 100);
  // A seek finds the first record of the key in the tag's order, else the next smaller key.
  EXPECT_EQ(d4seekDouble(data, 1.0), 0);
  EXPECT_EQ(id(), 44);
  EXPECT_EQ(d4seekDouble(data, 3.0), R4_AFTER);
  EXPECT_EQ(id(), 100);
  EXPECT_EQ(d4seekDouble(data, 0.5), R4_EOF);
  EXPECT_EQ(d4seekDouble(data, 50.0), R4_AFTER);
  EXPECT_EQ(id(), 43);
}

TEST_F(SeekTest, SkipsOffEitherEnd) {
  select("DATE_IDX");
  ASSERT_EQ(d4top(data), 0);
  EXPECT_EQ(id(), 42);
  EXPECT_EQ(d4skip(data, -1), R4_BOF);
  EXPECT_EQ(id(), 42);
  EXPECT_TRUE(d4bof(data));
  EXPECT_EQ(d4skip(data, 4), 0);
  EXPECT_EQ(id(), 43);
  EXPECT_EQ(d4skip(data, 1), R4_EOF);
  EXPECT_TRUE(d4eof(data));
  EXPECT_EQ(d4skip(data, -1), 0);  // from end of file back to the last record
  EXPECT_EQ(id(), 43);
  EXPECT_EQ(d4skip(data, -10), R4_BOF);
  EXPECT_EQ(id(), 42);
  // From a record reached in record order the tag finds its place again.
  ASSERT_EQ(d4tagSelect(data, nullptr), 0);
  ASSERT_EQ(d4go(data, 1), 0);  // imageID 10, date 3.5
  select("DATE_IDX");
  EXPECT_EQ(d4skip(data, 1), 0);
  EXPECT_EQ(id(), 43);
}

TEST_F(SeekTest, DeletedRecordsLeaveTheTagsAndComeBack) {
  select("IID_IDX");
  ASSERT_EQ(d4seek(data, "42"), 0);
  d4delete(data);
  ASSERT_EQ(d4write(data, -1), 0);
  EXPECT_EQ(d4seek(data, "42"), R4_AFTER);
  EXPECT_EQ(id(), 43);
  ASSERT_EQ(d4go(data, 2), 0);
  d4recall(data);
  ASSERT_EQ(d4write(data, -1), 0);
  EXPECT_EQ(d4seek(data, "42"), 0);
  I4CHECK report;
  EXPECT_EQ(i4check(index, data, &report), 0) << report.problem;
}

TEST_F(SeekTest, StaleEntriesArePassedOver) {
  // A second handle without the index changes a record's key behind the index's back.
  c4.singleOpen = 0;
  DATA4* other = d4open(&c4, path("img.dbf").c_str());
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(d4go(other, 2), 0);  // imageID 42
  f4assignLong(d4field(other, "imageID"), 4242);
  ASSERT_EQ(d4write(other, -1), 0);
  select("IID_IDX");
  EXPECT_EQ(d4seek(data, "42"), R4_AFTER);  // the entry for 42 is stale
  EXPECT_EQ(id(), 43);
  EXPECT_EQ(d4seek(data, "100"), 0);
  ASSERT_EQ(d4close(other), 0);
}

TEST_F(SeekTest, SecondContextSeesChangesThroughTheVersion) {
  c4.singleOpen = 0;
  CODE4 c4b{};
  c4b.noThreads = 1;
  ASSERT_EQ(code4init(&c4b), 0);
  c4b.errOff = 1;
  c4b.log = 0;
  DATA4* b = d4open(&c4b, path("img.dbf").c_str());
  ASSERT_NE(b, nullptr);
  ASSERT_NE(i4open(b, path("img.cdx").c_str()), nullptr);
  ASSERT_EQ(d4tagSelect(b, d4tag(b, "IID_IDX")), 0);
  EXPECT_EQ(d4seek(b, "500"), R4_EOF);
  ASSERT_EQ(append(data, {{"imageID", 500}}), 0);
  ASSERT_EQ(d4unlock(data), 0);  // publishes the index and the record count
  EXPECT_EQ(d4seek(b, "500"), 0);
  EXPECT_EQ(f4long(d4field(b, "imageID")), 500);
  code4initUndo(&c4b);
}

TEST_F(SeekTest, Refusals) {
  select("NAME");
  EXPECT_EQ(d4seekDouble(data, 1.0), E4_SEEK_DOUBLE);
  takeError();
  EXPECT_EQ(d4seek(data, "fig"), 0);
  EXPECT_EQ(d4seek(data, "f"), 0);  // partial
  EXPECT_EQ(f4long(d4field(data, "imageID")), 43);
  ASSERT_EQ(i4close(index), 0);
  EXPECT_EQ(d4seek(data, "x"), R4_NO_TAG);
  EXPECT_EQ(d4tag(data, "NAME"), nullptr);
  EXPECT_EQ(takeError(), E4_TAG_NAME);
}

}  // namespace
