// An independent reader agrees with our files: the Perl module XBase::Index reads the .cdx written
// by a build and by key maintenance, and lists the same tags, expressions, filters, keys and record
// numbers in the same order. Skipped when perl or the module is missing.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>

#include "tests/index4/index4_fixture.h"

namespace {

const char* const kScript = R"PERL(
use strict;
use XBase::Index;
my ($file) = @ARGV;
my $top = XBase::Index->new($file, type => 'C') or die XBase::Index->errstr;
my @tags = $top->tags;
print "TAGS ", join(",", @tags), "\n";
for my $t (@tags) {
  my $idx = XBase::Index->new($file, tag => $t, type => 'C') or die XBase::Index->errstr;
  print "TAG $t\nEXPR $idx->{key_string}\nFILTER $idx->{for_string}\n";
  $idx->prepare_select;
  while (my ($k, $v) = $idx->fetch) { print unpack("H*", $k), " $v\n"; }
}
)PERL";

bool haveModule() { return std::system("perl -MXBase::Index -e 1 >/dev/null 2>&1") == 0; }

std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// Key bytes without their pad and zero tail, as hex (what the reader prints for keys stored with
// trailing counts).
std::string normal(const std::string& key, char pad) {
  size_t end = key.size();
  while (end > 0 && key[end - 1] == pad) --end;
  while (end > 0 && key[end - 1] == '\0') --end;
  std::string hex;
  char b[3];
  for (size_t i = 0; i < end; ++i) {
    std::snprintf(b, sizeof b, "%02x", static_cast<unsigned char>(key[i]));
    hex += b;
  }
  return hex;
}

std::string strip(const std::string& hex) {
  std::string h = hex;
  while (h.size() >= 2 && h.compare(h.size() - 2, 2, "00") == 0) h.resize(h.size() - 2);
  return h;
}

class XBaseTest : public Index4Test {
 protected:
  // Our view of the index in the reader's format.
  std::string ours(INDEX4* index) {
    std::ostringstream out;
    out << "TAGS ";
    for (TAG4* t = index->tags; t; t = t->next) out << (t == index->tags ? "" : ",") << t4alias(t);
    out << "\n";
    for (TAG4* t = index->tags; t; t = t->next) {
      out << "TAG " << t4alias(t) << "\nEXPR " << t4exprSource(t) << "\nFILTER "
          << (t4filterSource(t) ? t4filterSource(t) : "") << "\n";
      for (const Entry& e : entries(t)) out << normal(e.first, static_cast<char>(t->geom.pad)) << " " << e.second << "\n";
    }
    return out.str();
  }

  std::string theirs(const std::string& cdx) {
    const std::string script = path("dump.pl");
    std::ofstream(script) << kScript;
    std::istringstream in(run("perl " + script + " " + cdx + " 2>&1"));
    std::ostringstream out;
    std::string line;
    while (std::getline(in, line)) {
      const size_t space = line.find(' ');
      const bool isKey = space != std::string::npos && line.compare(0, 4, "TAGS") != 0 &&
                         line.compare(0, 4, "TAG ") != 0 && line.compare(0, 5, "EXPR ") != 0 &&
                         line.compare(0, 7, "FILTER ") != 0;
      out << (isKey ? strip(line.substr(0, space)) + line.substr(space) : line) << "\n";
    }
    return out.str();
  }
};

TEST_F(XBaseTest, ReaderSeesTheSameTagsAndKeys) {
  if (!haveModule()) GTEST_SKIP() << "perl with XBase::Index is not available";
  DATA4* data = createTable("x", {{"imageID", 'I', 4}, {"pathID", 'I', 4}, {"fnHash", 'I', 4}, {"Date", 'B'}, {"tag", 'C', 12}});
  ASSERT_NE(data, nullptr);
  std::mt19937 rng(3);
  auto add = [&](int i) {
    char text[13];
    std::snprintf(text, sizeof text, "k%u", static_cast<unsigned>(rng() % 300));
    return append(data, {{"imageID", static_cast<double>(i)},
                         {"pathID", static_cast<double>(rng() % 40)},
                         {"fnHash", static_cast<double>(rng() % 2049982463)},
                         {"Date", 38000.0 + (rng() % 5000) / 7.0},
                         {"tag", 0, text}},
                  rng() % 10 == 0);
  };
  for (int i = 1; i <= 2500; ++i) ASSERT_EQ(add(i), 0);
  const char* live = ".NOT. DELETED()";
  INDEX4* index = createIndex(data, "x",
                              {{"IID_IDX", "imageID", live, 20},
                               {"DATE_IDX", "Date", live},
                               {"DDATE_IDX", "Date", live, 0, 10},
                               {"PID_IDX", "pathID,", live},
                               {"LOC_IDX", "STR(pathID,11,0) + STR(fnHash,11,0)", live},
                               {"TAG", "tag"}});
  ASSERT_NE(index, nullptr);
  // Reopened, the tags come in directory (name) order as the reader lists them.
  ASSERT_EQ(i4close(index), 0);
  index = i4open(data, path("x.cdx").c_str());
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(theirs(path("x.cdx")), ours(index)) << "after the build";
  // Key maintenance: more appends (splits) and changes.
  for (int i = 2501; i <= 4000; ++i) ASSERT_EQ(add(i), 0);
  for (long r = 1; r <= 4000; r += 7) {
    ASSERT_EQ(d4go(data, r), 0);
    f4assignLong(d4field(data, "pathID"), static_cast<long>(rng() % 40));
    ASSERT_EQ(d4write(data, -1), 0);
  }
  ASSERT_EQ(i4flush(index), 0);
  EXPECT_EQ(theirs(path("x.cdx")), ours(index)) << "after key maintenance";
}

}  // namespace
