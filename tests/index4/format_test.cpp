// The .cdx byte layer on its own: leaf packing widths, leaf entries and key compression, header
// images, and node images that break the layout.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/index4/cdx4format.h"
#include "engine/index4/cdx4node.h"
#include "engine/code4/code4.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A decoded node with room for a whole leaf of the geometry.
struct Node {
  // The NODE4 works on the vector's storage: ent points into buf and capacity is a whole leaf,
  // while growable stays 0 from n{}. A fixed buffer like this refuses any reservation beyond that
  // capacity. A copied Node would still point at the original's buf, so Nodes are only built in
  // place.
  explicit Node(const CDX4GEOM& g) : buf(cdx4nodeBytes(&g, static_cast<int>(cdx4nodeEntries(&g)))) {
    n.ent = buf.data();
    n.capacity = static_cast<int>(cdx4nodeEntries(&g));
  }
  NODE4 n{};
  Bytes buf;
};

// The second field, 512, matches the 512-byte node images the tests encode. pad is the byte
// dropped from key ends: 0 for integer and double keys, ' ' for character keys.
CDX4GEOM geom(uint16_t keyLen, uint8_t pad) { return CDX4GEOM{keyLen, 512, pad, 0}; }

// Keys always go in at position nKeys, so callers must pass them in ascending order. The ASSERTs
// end only this helper, not the calling test.
void addKey(Node& node, const CDX4GEOM& g, const std::string& key, uint32_t rec) {
  ASSERT_EQ(key.size(), g.keyLen);
  ASSERT_EQ(cdx4nodeInsert(&node.n, &g, node.n.nKeys, reinterpret_cast<const uint8_t*>(key.data()), rec, 0), 0);
}

// bytesPerEntry is the sum of the three widths rounded up to whole bytes, as in every row:
// 18+3+3=24 gives 3, 16+4+4=24 gives 3, 22+5+5=32 gives 4, 30+5+5=40 gives 5, 32+3+3=38 gives 5.
// For the same key length and count, a build and a fresh pack differ only in the record width (22
// against 30).
TEST(LeafPacking, WidthsFollowKeyLengthAndRecordCount) {
  struct Case {
    unsigned keyLen;
    unsigned long count;
    bool build;
    int rec, dup, trail, bytes;
  } cases[] = {
      {4, 1, false, 18, 3, 3, 3},     // one-record integer tag
      {4, 0, true, 18, 3, 3, 3},      // empty tag of a build
      {10, 2048, true, 16, 4, 4, 3},  // directory of two tags
      {8, 1, false, 16, 4, 4, 3},     // double key
      {22, 1000000, true, 22, 5, 5, 4},
      {22, 1000000, false, 30, 5, 5, 5},
      {4, 0xFFFFFFFFul, false, 32, 3, 3, 5},  // record bits above 32 are cut
  };
  // The key length and count in the message identify the failing row.
  for (const Case& c : cases) {
    const CDX4PACK p = c.build ? cdx4packBuild(c.keyLen, c.count) : cdx4packFresh(c.keyLen, c.count);
    EXPECT_EQ(p.recBits, c.rec) << c.keyLen << "/" << c.count;
    EXPECT_EQ(p.dupBits, c.dup);
    EXPECT_EQ(p.trailBits, c.trail);
    EXPECT_EQ(p.bytesPerEntry, c.bytes);
  }
}

// The image is a 24-byte header followed by entries, with the key bytes at the far end. Here
// 512-24-3-4 = 481 bytes stay free. The record mask at 14 is eighteen one-bits for recBits 18.
// Bytes 18 and 19 hold the 3-bit masks (7) of the two counts, and bytes 20 to 23 hold the widths
// 18, 3, 3, 3.
TEST(LeafImage, OneRecordIntegerTag) {
  const CDX4GEOM g = geom(4, 0);
  Node node(g);
  node.n.attr = 3;
  // Neither sibling link points anywhere: a lone leaf.
  node.n.left = node.n.right = kCdx4NoNode;
  cdx4leafInit(&node.n, cdx4packFresh(4, 1));
  addKey(node, g, std::string("\x80\x00\x00\x2A", 4), 1);
  uint8_t img[512];
  cdx4nodeEncode(&node.n, &g, img);
  EXPECT_EQ(cdx4get16(img + 12), 512 - 24 - 3 - 4);  // no pad byte at the end: all 4 bytes stored
  EXPECT_EQ(cdx4get32(img + 14), 0x3FFFFu);
  EXPECT_EQ(img[18], 7);
  EXPECT_EQ(img[19], 7);
  EXPECT_EQ(img[20], 18);
  EXPECT_EQ(img[21], 3);
  EXPECT_EQ(img[22], 3);
  EXPECT_EQ(img[23], 3);
}

// With pad 0, the six trailing zero bytes of the key are not stored. Only the two leading bytes
// remain, so 512-24-3-2 = 483 bytes are free.
TEST(LeafImage, DoubleOneStoresTwoBytesWithTrailingSix) {
  const CDX4GEOM g = geom(8, 0);
  Node node(g);
  node.n.attr = 3;
  cdx4leafInit(&node.n, cdx4packFresh(8, 1));
  addKey(node, g, std::string("\xBF\xF0\x00\x00\x00\x00\x00\x00", 8), 1);
  uint8_t img[512];
  cdx4nodeEncode(&node.n, &g, img);
  // The three entry bytes are read little-endian. With widths 16/4/4 for key length 8, the record
  // sits in bits 0 to 15, the duplicate count in bits 16 to 19 and the trailing count in bits 20
  // to 23.
  const uint32_t entry = img[24] | (img[25] << 8) | (img[26] << 16);
  EXPECT_EQ(entry & 0xFFFF, 1u);          // record
  EXPECT_EQ((entry >> 16) & 0xF, 0u);     // duplicate count
  EXPECT_EQ((entry >> 20) & 0xF, 6u);     // trailing count
  // Key bytes are packed backward from the end of the image, so the first key's two bytes land at
  // 510 and 511.
  EXPECT_EQ(img[510], 0xBF);
  EXPECT_EQ(img[511], 0xF0);
  EXPECT_EQ(cdx4get16(img + 12), 512 - 24 - 3 - 2);
}

// Each key is 10 blanks, three characters and 9 blanks. The first key drops its 9 trailing blanks
// and keeps 13 bytes. The second shares 12 leading bytes with the first, so it adds only 'C'. The
// third equals the second and adds nothing: 14 bytes in all.
TEST(LeafImage, CharacterKeysDropTrailingBlanksAndSharedPrefixes) {
  const CDX4GEOM g = geom(22, ' ');
  Node node(g);
  node.n.attr = 3;
  cdx4leafInit(&node.n, cdx4packFresh(22, 10));
  addKey(node, g, "          7AB         ", 1);
  addKey(node, g, "          7AC         ", 2);
  addKey(node, g, "          7AC         ", 3);
  uint8_t img[512];
  cdx4nodeEncode(&node.n, &g, img);
  // Stored: 13 bytes of the first key, 1 of the second, none of the third.
  EXPECT_EQ(cdx4get16(img + 12), 512 - 24 - 3 * node.n.pack.bytesPerEntry - 14);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(img + 512 - 13), 13), "          7AB");
  // Each later key's bytes lie just below the earlier ones, so the 'C' sits at 512-14.
  EXPECT_EQ(img[512 - 14], 'C');
  // Round trip.
  Node back(g);
  // Decoding rebuilds the full 22-byte keys from the shared-prefix counts and the pad byte.
  ASSERT_EQ(cdx4nodeDecode(&back.n, &g, img), 0);
  ASSERT_EQ(back.n.nKeys, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(std::memcmp(cdx4key(&back.n, &g, i), cdx4key(&node.n, &g, i), 22), 0);
    EXPECT_EQ(cdx4rec(&back.n, &g, i), static_cast<uint32_t>(i + 1));
  }
}

// After the middle insert there are 7 keys. Removing at 0 leaves 6, and removing at 3 leaves 5.
// The -2 then counts from the end and removes index 3, leaving 4. After each change, recounting
// from scratch must give the same stored count that the incremental removal left.
TEST(LeafImage, InsertAndRemoveKeepTheByteCountExact) {
  const CDX4GEOM g = geom(10, ' ');
  Node node(g);
  node.n.attr = 2;
  cdx4leafInit(&node.n, cdx4packFresh(10, 100));
  const char* keys[] = {"AAAA      ", "AAAB      ", "AB        ", "ABC  D    ", "B         ", "BA        "};
  uint32_t rec = 1;
  for (const char* k : keys) addKey(node, g, k, rec++);
  // Insert in the middle, remove from the front, middle and end: after each change the stored count
  // equals a fresh encoding's count.
  const uint8_t mid[] = "AAAC      ";
  // "AAAC" sorts between "AAAB" and "AB", so position 2 keeps the leaf in order.
  ASSERT_EQ(cdx4nodeInsert(&node.n, &g, 2, mid, 50, 0), 0);
  for (int at : {0, 3, -2}) {
    cdx4nodeRemove(&node.n, &g, at >= 0 ? at : node.n.nKeys + at);
    const int stored = node.n.stored;
    cdx4leafRecount(&node.n, &g);
    EXPECT_EQ(node.n.stored, stored);
    uint8_t img[512];
    cdx4nodeEncode(&node.n, &g, img);
    Node back(g);
    ASSERT_EQ(cdx4nodeDecode(&back.n, &g, img), 0);
    EXPECT_EQ(back.n.nKeys, node.n.nKeys);
  }
}

// A fresh pack for one record has recBits 18, so record numbers up to 0x3FFFF fit. 0x40000 needs a
// 19th bit. Widening adds one whole byte (3 to 4 per entry) and gives all 8 new bits to the
// record, 18+8 = 26, whose mask is 0x3FFFFFF.
TEST(LeafImage, WideningGrowsEntriesOneByteAtATime) {
  const CDX4GEOM g = geom(4, 0);
  Node node(g);
  node.n.attr = 3;
  cdx4leafInit(&node.n, cdx4packFresh(4, 1));
  addKey(node, g, std::string("\x80\x00\x00\x01", 4), 1);
  ASSERT_TRUE(cdx4leafWiden(&node.n, &g, 0x40000));
  EXPECT_EQ(node.n.pack.bytesPerEntry, 4);
  EXPECT_EQ(node.n.pack.recBits, 26);
  addKey(node, g, std::string("\x80\x00\x00\x02", 4), 0x40000);
  uint8_t img[512];
  cdx4nodeEncode(&node.n, &g, img);
  EXPECT_EQ(cdx4get32(img + 14), 0x3FFFFFFu);
  Node back(g);
  ASSERT_EQ(cdx4nodeDecode(&back.n, &g, img), 0);
  EXPECT_EQ(cdx4rec(&back.n, &g, 1), 0x40000u);
}

TEST(HeaderImage, DirectoryAndTagHeaders) {
  CDX4HEADER dir;
  cdx4headerInitDirectory(&dir);
  dir.root = 3072;
  uint8_t img[1024];
  cdx4headerEncode(&dir, img);
  EXPECT_EQ(cdx4get32(img), 3072u);
  EXPECT_EQ(cdx4get32(img + 4), 0u);
  EXPECT_EQ(cdx4get16(img + 12), 10);
  EXPECT_EQ(img[14], 0xE0);
  EXPECT_EQ(img[15], 1);
  const uint8_t tail[] = {1, 0, 1, 0, 0, 0, 1, 0};
  EXPECT_EQ(std::memcmp(img + 504, tail, 8), 0);

  CDX4HEADER tag;
  // The expression "imageID" is stored with its terminator (length 8) at 512. The filter starts
  // right after it, at relative position 8 (byte 520), and is 15 characters plus terminator, 16.
  ASSERT_EQ(cdx4headerInitTag(&tag, "imageID", ".NOT. DELETED()", 4, 0x69, 0), 0);
  tag.root = 3584;
  cdx4headerEncode(&tag, img);
  EXPECT_EQ(cdx4get16(img + 510), 8);  // expression length
  EXPECT_EQ(cdx4get16(img + 504), 8);  // filter position
  EXPECT_EQ(cdx4get16(img + 506), 16); // filter length
  EXPECT_STREQ(reinterpret_cast<char*>(img + 512), "imageID");
  EXPECT_STREQ(reinterpret_cast<char*>(img + 520), ".NOT. DELETED()");
  CDX4HEADER back;
  ASSERT_EQ(cdx4headerDecode(&back, img), 0);
  EXPECT_STREQ(cdx4headerExpr(&back), "imageID");
  EXPECT_STREQ(cdx4headerFilter(&back), ".NOT. DELETED()");
  EXPECT_EQ(cdx4headerCollation(&back, nullptr), Cdx4Collation::machine);
}

// Each case spoils one field of a copy of a valid tag header, and decoding must refuse it with
// E4_INDEX. The comma operator lets one lambda write several fields.
TEST(HeaderImage, RefusedHeaders) {
  CDX4HEADER tag;
  ASSERT_EQ(cdx4headerInitTag(&tag, "imageID", nullptr, 4, 0x60, 0), 0);
  uint8_t good[1024];
  tag.root = 1536;
  cdx4headerEncode(&tag, good);
  struct Case {
    const char* what;
    void (*spoil)(uint8_t*);
  } cases[] = {
      {"root 0xFFFFFFFF", [](uint8_t* h) { cdx4put32(h, 0xFFFFFFFFu); }},
      {"root 0", [](uint8_t* h) { cdx4put32(h, 0); }},
      {"key length 0", [](uint8_t* h) { cdx4put16(h + 12, 0); }},
      {"key too long for two branch entries", [](uint8_t* h) { cdx4put16(h + 12, 300); }},
      {"expression past the area", [](uint8_t* h) { cdx4put16(h + 510, 600); }},
      {"filter past the area", [](uint8_t* h) { cdx4put16(h + 504, 500), cdx4put16(h + 506, 20); }},
      {"block size not a multiple of 512", [](uint8_t* h) { cdx4put32(h + 16, 0xABCD), cdx4put32(h + 20, 700), cdx4put32(h + 24, 1); }},
      {"multiplier above 1024", [](uint8_t* h) { cdx4put32(h + 16, 0xABCD), cdx4put32(h + 20, 4096), cdx4put32(h + 24, 2048); }},
  };
  for (const Case& c : cases) {
    uint8_t img[1024];
    std::memcpy(img, good, sizeof img);
    c.spoil(img);
    CDX4HEADER h;
    EXPECT_EQ(cdx4headerDecode(&h, img), E4_INDEX) << c.what;
  }
  // The 8-byte collation name is zeroed first, so the 7-character "CB00002" and the shorter names
  // end in zeros. Only the returned kind is checked, not number.
  const char* names[] = {"GENERAL", "CB00002", "OTHER"};
  const Cdx4Collation kinds[] = {Cdx4Collation::general, Cdx4Collation::numbered, Cdx4Collation::unknown};
  for (int i = 0; i < 3; ++i) {
    std::memset(tag.collation, 0, 8);
    std::memcpy(tag.collation, names[i], std::strlen(names[i]));
    int number = -1;
    EXPECT_EQ(cdx4headerCollation(&tag, &number), kinds[i]) << names[i];
  }
}

// The 20 keys differ in their last byte (3, 6, up to 60), so they are distinct and ascending.
TEST(NodeImage, BrokenNodesAreRefused) {
  const CDX4GEOM g = geom(4, 0);
  Node node(g);
  node.n.attr = 3;
  cdx4leafInit(&node.n, cdx4packFresh(4, 100));
  for (uint32_t r = 1; r <= 20; ++r) {
    const uint8_t key[4] = {0x80, 0, 0, static_cast<uint8_t>(r * 3)};
    ASSERT_EQ(cdx4nodeInsert(&node.n, &g, node.n.nKeys, key, r, 0), 0);
  }
  uint8_t good[512];
  cdx4nodeEncode(&node.n, &g, good);
  struct Case {
    const char* what;
    void (*spoil)(uint8_t*);
  } cases[] = {
      {"attributes 4", [](uint8_t* n) { cdx4put16(n, 4); }},
      {"more keys than fit", [](uint8_t* n) { cdx4put16(n + 2, 200); }},
      {"free space off by one", [](uint8_t* n) { cdx4put16(n + 12, cdx4get16(n + 12) + 1); }},
      {"bytes per entry 0 with keys", [](uint8_t* n) { n[23] = 0; }},
      {"bit widths beyond the entry", [](uint8_t* n) { n[20] = 30; }},
      {"first key with a duplicate count", [](uint8_t* n) { n[26] |= 0x08; }},
      {"counts longer than the key", [](uint8_t* n) { n[26 + 3] = 0xFC; }},
      {"branch with too many entries", [](uint8_t* n) { cdx4put16(n, 0), cdx4put16(n + 2, 60); }},
  };
  // Entries begin at byte 24, so offsets 26 and 29 reach into the leading entries. Every spoiled
  // copy must come back as E4_INDEX.
  for (const Case& c : cases) {
    uint8_t img[512];
    std::memcpy(img, good, sizeof img);
    c.spoil(img);
    Node back(g);
    EXPECT_EQ(cdx4nodeDecode(&back.n, &g, img), E4_INDEX) << c.what;
  }
}

// A node whose buffer starts with room for one entry and grows as keys arrive (and is cut in two)
// holds and encodes the same as a node with room for a whole leaf; growth is counted, and room
// beyond any node, or in a fixed buffer, is refused.
TEST(NodeImage, GrowingBufferMatchesAFullOne) {
  // Both a zero-padded 4-byte key and a blank-padded 22-byte key are run through the same steps.
  for (const uint16_t keyLen : {uint16_t{4}, uint16_t{22}}) {
    const CDX4GEOM g = geom(keyLen, keyLen == 22 ? ' ' : 0);
    Node full(g);
    // This node starts with room for one entry. With growable set, an insert past capacity
    // enlarges ent, and the bytes added are counted into account.
    NODE4 grow{};
    size_t account = 0;
    grow.ent = static_cast<uint8_t*>(std::malloc(cdx4nodeBytes(&g, 1)));
    grow.capacity = 1;
    grow.growable = 1;
    grow.account = &account;
    for (NODE4* n : {&full.n, &grow}) {
      n->attr = 3;
      cdx4leafInit(n, cdx4packFresh(keyLen, 1000));
    }
    std::vector<uint8_t> key(keyLen, ' ');
    // The first letters follow (r*7)%26. Because 7 and 26 share no factor, r = 1 to 26 give 26
    // distinct letters, and r = 27 to 30 repeat those of r = 1 to 4 (r = 27 gives 189%26 = 7, like
    // r = 1). Each insert goes at the lower bound, so both nodes stay sorted.
    for (uint32_t r = 1; r <= 30; ++r) {
      key[0] = static_cast<uint8_t>('A' + (r * 7) % 26);
      for (NODE4* n : {&full.n, &grow}) {
        const int pos = cdx4nodeLowerBound(n, &g, key.data(), keyLen, r, true);
        ASSERT_EQ(cdx4nodeInsert(n, &g, pos, key.data(), r, 0), 0);
      }
    }
    EXPECT_GE(grow.capacity, 30);
    // Only growth is counted: the bytes of the current capacity minus those of the one-entry
    // start.
    EXPECT_EQ(account, cdx4nodeBytes(&g, grow.capacity) - cdx4nodeBytes(&g, 1));
    uint8_t a[512], b[512];
    cdx4nodeEncode(&full.n, &g, a);
    cdx4nodeEncode(&grow, &g, b);
    EXPECT_EQ(Bytes(a, a + 512), Bytes(b, b + 512)) << "key length " << keyLen;

    // Moving the tail from index 10 of 30 keys gives half 20 keys. Its first key is full's key 10,
    // and its last record is full's record 29.
    NODE4 half{};
    half.ent = static_cast<uint8_t*>(std::malloc(cdx4nodeBytes(&g, 1)));
    half.capacity = 1;
    half.growable = 1;
    half.attr = 2;
    ASSERT_EQ(cdx4nodeMoveTail(&grow, &half, &g, 10), 0);
    EXPECT_EQ(half.nKeys, 20);
    EXPECT_EQ(cdx4key(&half, &g, 0)[0], cdx4key(&full.n, &g, 10)[0]);
    EXPECT_EQ(cdx4rec(&half, &g, 19), cdx4rec(&full.n, &g, 29));

    // A reservation past one whole leaf is refused both in a growable buffer and in a fixed one.
    EXPECT_EQ(cdx4nodeReserve(&grow, &g, static_cast<int>(cdx4nodeEntries(&g)) + 1), E4_INDEX);
    EXPECT_EQ(cdx4nodeReserve(&full.n, &g, static_cast<int>(cdx4nodeEntries(&g)) + 1), E4_INDEX);
    // ent is freed as it stands now, after any growth.
    std::free(grow.ent);
    std::free(half.ent);
  }
}

}  // namespace
