// Keys sort as their values: for random values of every key type, unsigned byte comparison of the
// keys agrees with the order of the values (DESCEND reverses it). Seeds are printed for replay.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <random>

#include "engine/expr4/expr4keyenc.h"
#include "tests/expr4/expr4_fixture.h"
#include "tests/support/seed.h"

namespace {

// Values per type; checkOrder compares every ordered pair, 160000 comparisons each.
constexpr int kValues = 400;

// Collapses a memcmp or compare result to -1, 0 or 1.
int sign(int v) { return (v > 0) - (v < 0); }

// Three-way comparison built only from operator<, so it also orders std::pair and std::array
// lexicographically.
template <typename T>
int order(const T& a, const T& b) {
  return (b < a) - (a < b);
}


// Checks every pair of values: key order equals value order.
void checkOrder(char type, const std::vector<std::string>& values,
                const std::function<int(const std::string&, const std::string&)>& compare) {
  std::vector<std::string> keys;
  for (const std::string& v : values) {
    char out[64];
    // e4keyFromValue reads the raw value bytes for the given type letter and returns the key
    // length.
    const int n = e4keyFromValue(type, v.data(), static_cast<int>(v.size()), out);
    keys.emplace_back(out, static_cast<size_t>(n));
  }
  for (size_t i = 0; i < values.size(); ++i) {
    for (size_t j = 0; j < values.size(); ++j) {
      // memcmp compares unsigned bytes; the length of the first key is used because all keys of
      // one type have one length.
      const int byKey = sign(std::memcmp(keys[i].data(), keys[j].data(), keys[i].size()));
      const int byValue = compare(values[i], values[j]);
      if (byKey != byValue) {
        // Returns at the first disagreement so one wrong key does not flood the log.
        ADD_FAILURE() << "type " << type << " values " << i << " and " << j << ": key order " << byKey
                      << ", value order " << byValue;
        return;
      }
    }
  }
}

template <typename T>
std::string bytesOf(const T& v) {
  // The value's own bytes in native order, as the key functions expect them.
  return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}
template <typename T>
T valueOf(const char* p) {
  // memcpy reads a value from any position without an alignment requirement.
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <typename T>
T valueOf(const std::string& s) {
  return valueOf<T>(s.data());
}

class Expr4KeyOrder : public ::testing::Test {
 protected:
  void SetUp() override {
    seed_ = veld::test::TestSeed();
    // The seed is taken and traced before any value is drawn; the trace lives in an optional so it
    // is built here rather than at construction.
    trace_.emplace(seed_);
    rng_.seed(seed_);
  }
  uint64_t seed_ = 0;
  std::optional<veld::test::SeedTrace> trace_;
  std::mt19937_64 rng_;
};

TEST_F(Expr4KeyOrder, Doubles) {
  std::vector<std::string> values;
  // Zero and negative zero compare equal under order, so their keys must also be equal.
  const double specials[] = {0.0, -0.0, 1.0, -1.0, 1e-300, -1e-300, 1e300, -1e300,
                             std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::denorm_min()};
  for (double d : specials) values.push_back(bytesOf(d));
  while (values.size() < kValues) {
    uint64_t bits = rng_();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    // NaN is skipped because it has no order with other values.
    if (std::isnan(d)) continue;
    // Half the draws are replaced by multiples of 1/8 between -125000 and 125000, which are exact
    // and give many near and equal values.
    if (rng_() % 2 == 0) d = static_cast<double>(static_cast<int64_t>(rng_() % 2000001) - 1000000) / 8;
    values.push_back(bytesOf(d));
  }
  auto compare = [](const std::string& a, const std::string& b) { return order(valueOf<double>(a), valueOf<double>(b)); };
  checkOrder('n', values, compare);
  // The same values must order alike when keyed as type 'n' and as type 'd'.
  checkOrder('d', values, compare);
}

TEST_F(Expr4KeyOrder, NumericAndDateText) {
  std::vector<std::string> numbers, dates;
  for (int i = 0; i < kValues; ++i) {
    char text[32];
    // Values run from -1e8 to 1e8 with three decimals; "%15.3f" right-aligns each in 15
    // characters.
    const double v = static_cast<double>(static_cast<int64_t>(rng_() % 200000000001ull) - 100000000000ll) / 1000;
    std::snprintf(text, sizeof text, "%15.3f", v);
    numbers.emplace_back(text);
    const int year = 1 + static_cast<int>(rng_() % 9999), month = 1 + static_cast<int>(rng_() % 12);
    const int day = 1 + static_cast<int>(rng_() % 28);
    std::snprintf(text, sizeof text, "%04d%02d%02d", year, month, day);
    // About one date in 50 is eight blanks, which sort below every digit in text comparison.
    dates.emplace_back(rng_() % 50 == 0 ? "        " : text);
  }
  checkOrder('N', numbers, [](const std::string& a, const std::string& b) {
    return order(std::strtod(a.c_str(), nullptr), std::strtod(b.c_str(), nullptr));
  });
  checkOrder('D', dates, [](const std::string& a, const std::string& b) { return sign(a.compare(b)); });
}

TEST_F(Expr4KeyOrder, Integers) {
  std::vector<std::string> i32, u32, i64, q16;
  for (int i = 0; i < kValues; ++i) {
    const uint64_t r = rng_();
    // The first three values are INT32_MIN, INT32_MAX and 0.
    i32.push_back(bytesOf(static_cast<int32_t>(i < 3 ? (i == 0 ? INT32_MIN : i == 1 ? INT32_MAX : 0) : r)));
    // Shifting leaves 57 random bits, of which the cast keeps the low 32.
    u32.push_back(bytesOf(static_cast<uint32_t>(r >> 7)));
    i64.push_back(bytesOf(static_cast<int64_t>(i < 2 ? (i == 0 ? INT64_MIN : INT64_MAX) : r)));
    // Sixteen-bit values are stored widened to 32-bit bytes for type 'Q'.
    q16.push_back(bytesOf(static_cast<int32_t>(static_cast<int16_t>(r))));
  }
  checkOrder('I', i32, [](const std::string& a, const std::string& b) { return order(valueOf<int32_t>(a), valueOf<int32_t>(b)); });
  checkOrder('Q', q16, [](const std::string& a, const std::string& b) { return order(valueOf<int32_t>(a), valueOf<int32_t>(b)); });
  checkOrder('P', u32, [](const std::string& a, const std::string& b) { return order(valueOf<uint32_t>(a), valueOf<uint32_t>(b)); });
  checkOrder('Y', i64, [](const std::string& a, const std::string& b) { return order(valueOf<int64_t>(a), valueOf<int64_t>(b)); });
  // The same 64-bit values must order alike under types 'Y' and '1'.
  checkOrder('1', i64, [](const std::string& a, const std::string& b) { return order(valueOf<int64_t>(a), valueOf<int64_t>(b)); });
}

TEST_F(Expr4KeyOrder, DatesTimesAndLogicals) {
  std::vector<std::string> stamps, dates2, times3, stamps4, logicals;
  for (int i = 0; i < kValues; ++i) {
    // Day numbers from 1721426 upward and milliseconds within one day.
    const int32_t t[2] = {static_cast<int32_t>(1721426 + rng_() % 3652059), static_cast<int32_t>(rng_() % 86400000)};
    stamps.emplace_back(reinterpret_cast<const char*>(t), 8);
    // Unsigned parts including zero months and days, which are not checked for validity.
    const uint16_t d[3] = {static_cast<uint16_t>(rng_() % 10000), static_cast<uint16_t>(rng_() % 13),
                           static_cast<uint16_t>(rng_() % 32)};
    dates2.emplace_back(reinterpret_cast<const char*>(d), 6);
    // Signed parts, negatives included, compared as signed values.
    const int16_t h[3] = {static_cast<int16_t>(rng_() % 48 - 24), static_cast<int16_t>(rng_() % 60),
                          static_cast<int16_t>(rng_() % 120 - 60)};
    times3.emplace_back(reinterpret_cast<const char*>(h), 6);
    char s4[16];
    for (int k = 0; k < 6; ++k) {
      // The first part ranges to 9999 and the rest only 0 to 2, forcing ties so the fraction at
      // bytes 12 to 15 often decides.
      const uint16_t part = static_cast<uint16_t>(rng_() % (k == 0 ? 10000 : 3));
      std::memcpy(s4 + 2 * k, &part, 2);
    }
    const uint32_t fraction = static_cast<uint32_t>(rng_());
    std::memcpy(s4 + 12, &fraction, 4);
    stamps4.emplace_back(s4, 16);
    logicals.push_back(bytesOf(static_cast<int32_t>(rng_() % 2)));
  }
  checkOrder('T', stamps, [](const std::string& a, const std::string& b) {
    const int32_t* x = reinterpret_cast<const int32_t*>(a.data());
    const int32_t* y = reinterpret_cast<const int32_t*>(b.data());
    // Milliseconds count only to the nearest second, (ms + 500) / 1000: 499 gives 0 and 500 gives
    // 1.
    return order(std::make_pair(x[0], (x[1] + 500) / 1000), std::make_pair(y[0], (y[1] + 500) / 1000));
  });
  // Unsigned 16-bit parts, compared in order (unused parts stay 0).
  auto fields = [](const std::string& s, int n) {
    std::array<uint16_t, 6> v{};
    // Copies n native 16-bit parts; the rest stay zero.
    std::memcpy(v.data(), s.data(), 2 * static_cast<size_t>(n));
    return v;
  };
  checkOrder('2', dates2, [&](const std::string& a, const std::string& b) { return order(fields(a, 3), fields(b, 3)); });
  checkOrder('3', times3, [](const std::string& a, const std::string& b) {
    std::array<int16_t, 3> x, y;
    std::memcpy(x.data(), a.data(), 6);
    std::memcpy(y.data(), b.data(), 6);
    return order(x, y);
  });
  checkOrder('4', stamps4, [&](const std::string& a, const std::string& b) {
    const int c = order(fields(a, 6), fields(b, 6));
    // Type '4' orders by its six parts first, then by the 32-bit fraction.
    return c != 0 ? c : order(valueOf<uint32_t>(a.data() + 12), valueOf<uint32_t>(b.data() + 12));
  });
  checkOrder('L', logicals, [](const std::string& a, const std::string& b) { return order(valueOf<int32_t>(a), valueOf<int32_t>(b)); });
}

TEST_F(Expr4KeyOrder, WideText) {
  std::vector<std::string> values;
  for (int i = 0; i < kValues; ++i) {
    std::u16string s(4, u'\0');
    // About a third of the code units are random over the whole range; the rest are 'a' to 'c' so
    // strings share prefixes.
    for (char16_t& c : s) c = static_cast<char16_t>(rng_() % 3 == 0 ? rng_() % 0x10000 : u'a' + rng_() % 3);
    values.emplace_back(reinterpret_cast<const char*>(s.data()), 8);
  }
  checkOrder('W', values, [](const std::string& a, const std::string& b) {
    // u16string comparison orders by code unit value, which the key must match.
    return order(std::u16string(reinterpret_cast<const char16_t*>(a.data()), 4),
                 std::u16string(reinterpret_cast<const char16_t*>(b.data()), 4));
  });
}

// Through the table: record keys of integer, double and two-part tags sort as the records' values,
// and DESCEND() of the integer and the double in the reverse order.
class Expr4RecordKeyOrder : public Expr4Test {};

TEST_F(Expr4RecordKeyOrder, TagExpressions) {
  const uint64_t seed = veld::test::TestSeed();
  veld::test::SeedTrace trace(seed);
  std::mt19937_64 rng(seed);
  // The same five tag expressions are keyed for every row.
  EXPR4* image = parse("imageID");
  EXPR4* date = parse("Date");
  EXPR4* pair = parse("STR(albumID,11,0) + STR(imageID,11,0)");
  EXPR4* imageDown = parse("DESCEND(imageID)");
  EXPR4* dateDown = parse("DESCEND(Date)");
  ASSERT_TRUE(image && date && pair && imageDown && dateDown);
  struct Row {
    int32_t album, id;
    double when;
    std::string keyImage, keyDate, keyPair, keyImageDown, keyDateDown;
  };
  const double specials[] = {0.0, -0.0, 1.0, -1.0, 1e-300, -1e-300, 1e300, -1e300,
                             std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::denorm_min()};
  const int32_t edges[] = {INT32_MIN, INT32_MAX, 0, -1, 1};
  std::vector<Row> rows;
  for (int i = 0; i < 200; ++i) {
    // Album 0 to 49, id 0 to 1999999999.
    Row row{static_cast<int32_t>(rng() % 50), static_cast<int32_t>(rng() % 2000000000), 0, "", "", "", "", ""};
    // Every even row takes a negative id.
    if (i % 2 == 0) row.id = -row.id;
    // The first five rows take the edge ids.
    if (i < 5) row.id = edges[i];
    // The first 11 rows take the special doubles, the rest multiples of 1/7.
    row.when = i < 11 ? specials[i] : static_cast<double>(static_cast<int64_t>(rng() % 200000) - 100000) / 7;
    setLong("ALBUMID", row.album);
    setLong("IMAGEID", row.id);
    setDouble("DATE", row.when);
    // Each expression is keyed from the row just written into the record.
    for (auto [e, out] : {std::pair{image, &row.keyImage}, std::pair{date, &row.keyDate}, std::pair{pair, &row.keyPair},
                          std::pair{imageDown, &row.keyImageDown}, std::pair{dateDown, &row.keyDateDown}}) {
      EXPR4KEYINFO info;
      ASSERT_EQ(expr4keyInfo(e, &info), 0);
      char* k = nullptr;
      const int n = expr4keyWith(e, &k, &info);
      // Every built key must have the length the key facts give.
      ASSERT_EQ(n, info.keyLen);
      out->assign(k, static_cast<size_t>(n));
    }
    rows.push_back(row);
  }
  for (const Row& a : rows) {
    for (const Row& b : rows) {
      // std::string::compare compares char as unsigned char, the byte order an index uses.
      ASSERT_EQ(sign(a.keyImage.compare(b.keyImage)), order(a.id, b.id));
      ASSERT_EQ(sign(a.keyDate.compare(b.keyDate)), order(a.when, b.when));
      ASSERT_EQ(sign(a.keyImageDown.compare(b.keyImageDown)), order(b.id, a.id));
      ASSERT_EQ(sign(a.keyDateDown.compare(b.keyDateDown)), order(b.when, a.when));
      // The two-part key is text in which a minus sign does not sort numerically, so only rows
      // with non-negative ids are compared.
      if (a.id >= 0 && b.id >= 0) {
        ASSERT_EQ(sign(a.keyPair.compare(b.keyPair)), order(std::make_pair(a.album, a.id), std::make_pair(b.album, b.id)));
      }
    }
  }
}

}  // namespace
