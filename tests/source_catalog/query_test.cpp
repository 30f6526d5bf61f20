// The two query shapes the reader answers, and statements it must refuse.
#include "conversion/source_catalog/query.h"

#include <gtest/gtest.h>

namespace veld::source {
namespace {

// Covers lowercase keywords, tabs, bracketed names with spaces, no spaces around '=', a negative
// value, a trailing semicolon, and the largest int32 value.
TEST(Query, AcceptsTheTwoShapes) {
  const struct {
    const char* sql;
    const char* table;
    bool filter;
    const char* filterColumn;
    int32_t value;
    const char* order;
  } cases[] = {
      {"SELECT * FROM albumTable ORDER BY albumID", "albumTable", false, "", 0, "albumID"},
      {"SELECT * FROM albumImagesTable WHERE albumID = 42 ORDER BY albumOrder", "albumImagesTable", true,
       "albumID", 42, "albumOrder"},
      {"  select *\tfrom [album Table] where [albumID]=-7 order by x ;", "album Table", true, "albumID", -7, "x"},
      {"SELECT * FROM t WHERE c = 2147483647 ORDER BY d", "t", true, "c", 2147483647, "d"},
  };
  // Without a filter the parse must still leave filterColumn empty and filterValue 0.
  for (const auto& c : cases) {
    QueryShape q;
    ASSERT_TRUE(ParseQuery(c.sql, &q)) << c.sql;
    EXPECT_EQ(q.table, c.table);
    EXPECT_EQ(q.hasFilter, c.filter);
    EXPECT_EQ(q.filterColumn, c.filterColumn);
    EXPECT_EQ(q.filterValue, c.value);
    EXPECT_EQ(q.orderColumn, c.order);
  }
}

TEST(Query, RefusesEverythingElse) {
  // Refused: no ORDER BY, a column list, other verbs, a text literal, another comparison, a value
  // one past int32's range, two order columns, DESC, an unclosed bracket and a second statement.
  for (const char* sql : {"", "SELECT * FROM t", "SELECT a FROM t ORDER BY a", "DELETE FROM t",
                          "SELECT * FROM t WHERE c = 'x' ORDER BY d", "SELECT * FROM t WHERE c > 1 ORDER BY d",
                          "SELECT * FROM t WHERE c = 2147483648 ORDER BY d", "SELECT * FROM t ORDER BY a, b",
                          "SELECT * FROM t ORDER BY a DESC", "SELECT * FROM [t ORDER BY a",
                          "SELECT * FROM t ORDER BY a; DROP TABLE t"}) {
    QueryShape q;
    EXPECT_FALSE(ParseQuery(sql, &q)) << sql;
  }
}

}  // namespace
}  // namespace veld::source
