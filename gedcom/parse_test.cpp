// The reader: line ends, blanks, xrefs, character sets, faults named by
// their line, and large files read on several threads.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "gedcom/gedcom.h"
#include "gedcom/tree.h"
#include "testing/gedcom_trees.h"

namespace kin::gedcom {
namespace {

using namespace fakes;

// ---- structure ----------------------------------------------------------

TEST(Parse, AnyLineEndLeadingBlanksAndXrefForm) {
  const std::string lf =
      "0 HEAD\n0 @a b:1@ INDI\n1 NAME Ann /Lee/\n1 FAMS @F-1@\n0 @x2@ INDI\n1 NAME Bo /Lee/\n1 FAMC @F-1@\n"
      "0 @F-1@ FAM\n1 WIFE @a b:1@\n1 CHIL @x2@\n0 TRLR\n";
  std::string want = report_of(lf, "@a b:1@");
  ASSERT_EQ(read_back(want).size(), 2u);
  auto replace_all = [](std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
    return s;
  };
  const std::string variants[] = {
      replace_all(lf, "\n", "\r\n"),
      replace_all(lf, "\n", "\r"),
      replace_all(replace_all(lf, "\n1 ", "\n   1 "), "\n0 ", "\n\t0 "),
      replace_all(lf, "\n", "\n\n"),  // blank lines between
      "\xEF\xBB\xBF" + lf,
      lf + "\x1A",  // a DOS end-of-file byte
  };
  for (const std::string& v : variants) EXPECT_EQ(report_of(v, "@a b:1@"), want) << v;
}

TEST(Parse, TheFirstRecordOfAnXrefCountsAndMissingRecordsAreNoLinks) {
  File file;
  ASSERT_TRUE(file.open(std::string(GEDCOM_TESTDATA) + "/malformed/duplicate-xref.ged").ok());
  EXPECT_EQ(file.find("", {}), (std::vector<std::string>{"@I1@  First Person  1 person\n"}));
  File missing;
  ASSERT_TRUE(missing.open(std::string(GEDCOM_TESTDATA) + "/malformed/missing-xref.ged").ok());
  EXPECT_EQ(missing.find("", {}), (std::vector<std::string>{"@I1@  John Smith  1 person\n"}));
}

// A file large enough that the index, the links and the name search are
// shared out between threads: the answers are those of the file order.
TEST(Parse, ALargeFileGivesTheSameAnswersOnSeveralThreads) {
  std::string g = "0 HEAD\n1 CHAR UTF-8\n";
  const int N = 70000;
  for (int i = 0; i < N; ++i) {
    g += "0 @P" + std::to_string(i) + "@ INDI\n1 NAME N" + std::to_string(i) + " /\xC3\x96lund" +
         std::to_string(i % 7) + "/\n";
    if (i < 9) g += "1 FAMS @F" + std::to_string(i) + "@\n";
    if (i > 0 && i < 10) g += "1 FAMC @F" + std::to_string(i - 1) + "@\n";
  }
  for (int i = 0; i < 9; ++i)
    g += "0 @F" + std::to_string(i) + "@ FAM\n1 HUSB @P" + std::to_string(i) + "@\n1 CHIL @P" +
         std::to_string(i + 1) + "@\n";
  g += "0 @P5@ INDI\n1 NAME Second /Record/\n0 TRLR\n";  // a second P5: ignored
  File file;
  ASSERT_TRUE(file.parse(g).ok());
  std::vector<std::string> found = file.find("olund3", {});
  ASSERT_EQ(found.size(), static_cast<size_t>(N / 7));
  EXPECT_EQ(found[0], "@P3@  N3 \xC3\x96LUND3  7 people\n");
  EXPECT_EQ(found[1], "@P10@  N10 \xC3\x96LUND3  1 person\n");
  EXPECT_EQ(found.back(), "@P69996@  N69996 \xC3\x96LUND3  1 person\n");
  EXPECT_TRUE(file.find("Second Record", {}).empty());
  int p = -1;
  ASSERT_TRUE(file.resolve("P5", &p).ok());
  EXPECT_EQ(file.display_name(p), "N5 \xC3\x96LUND5");
  std::string out, notes;
  ASSERT_TRUE(file.report(0, {}, out, notes).ok());
  std::vector<Back> back = read_back(out);
  ASSERT_EQ(back.size(), 7u);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(back[i].given, "N" + std::to_string(i) + " ");
}

// A file of several megabytes is read in stretches on several threads: a
// fault, the trailer, the header, continued values and a person's later
// names far into it count as they do in a small file, and line numbers are
// those of the whole file.
TEST(Parse, ALargeFileReadInStretchesKeepsTheFileOrder) {
  std::string body = "0 HEAD\n1 CHAR ANSEL\n";
  const int N = 60000;  // about 4 MB
  for (int i = 0; i < N; ++i) {
    body += "0 @P" + std::to_string(i) + "@ INDI\n1 NAME Nm" + std::to_string(i) +
            " /Far/\n2 GIVN Nm" + std::to_string(i) + "\n1 BIRT\n2 DATE 1" +
            std::to_string(100 + i % 900) + "\n2 PLAC Somewhere in the county of nowhere\n";
    if (i % 20000 == 19999) body += "1 NAME Nm" + std::to_string(i) + " /Wed/\n2 TYPE married\n";
  }
  const int lines = 2 + 6 * N + 2 * 3;
  struct Case {
    std::string tail;
    std::string message;  // empty: read
  } cases[] = {
      {"0 TRLR\n", ""},
      {"0 @Q@ INDI\n1 NAME A\nnot a line\n0 TRLR\n",
       "big.ged is not a GEDCOM file: line " + std::to_string(lines + 3) + " does not begin with a level number\n"},
      {"\n\n0 @Q@ INDI\n", "big.ged is cut short: it ends at line " + std::to_string(lines + 3) +
                                  " without its last line \"0 TRLR\"\n"},
      {"0 TRLR\n" + body.substr(20) + "garbage\n", ""},  // after the trailer nothing counts
      {"0 TRLR\n" + std::string(1000, '\0'), ""},
      // A NUL is told at its line, in whichever stretch it stands.
      {std::string("0 @Q@ INDI\n\n1 NAME A\0\n0 TRLR\n", 24),
       "big.ged is not a GEDCOM file: line " + std::to_string(lines + 3) + " holds a NUL byte (a GEDCOM file is text)\n"},
      // A DOS end-of-file byte ends the text, in whichever stretch it stands.
      {"\x1A" "0 TRLR\n", "big.ged is cut short: it ends at line " + std::to_string(lines) +
                               " without its last line \"0 TRLR\"\n"},
      {"\x1A" + body.substr(20) + "0 TRLR\n", "big.ged is cut short: it ends at line " + std::to_string(lines) +
                                                  " without its last line \"0 TRLR\"\n"},
  };
  for (const Case& c : cases) {
    File file;
    Result r = file.parse(body + c.tail, "big.ged");
    EXPECT_EQ(r.message, c.message);
    if (!c.message.empty()) continue;
    ASSERT_EQ(file.people(), N);
    int p = -1;
    ASSERT_TRUE(file.resolve("P" + std::to_string(N - 1), &p).ok());
    EXPECT_EQ(p, N - 1);
    EXPECT_EQ(file.find("nm59998 far", {}), (std::vector<std::string>{"@P59998@  Nm59998 FAR  1698-?  1 person\n"}));
    // The people named again, each in the stretch that holds them.
    EXPECT_EQ(file.find("wed", {}), (std::vector<std::string>{"@P19999@  Nm19999 FAR (married WED)  1299-?  1 person\n",
                                                              "@P39999@  Nm39999 FAR (married WED)  1499-?  1 person\n",
                                                              "@P59999@  Nm59999 FAR (married WED)  1699-?  1 person\n"}));
  }
  // A value continued far into the file, and a byte only the header's
  // character set can read there.
  File file;
  ASSERT_TRUE(file.parse(body + "0 @Q@ INDI\n1 NAME Jo\n2 CONC hn /\xE8" "Ab/\n0 TRLR\n", "big.ged").ok());
  EXPECT_EQ(file.find("john", {}), (std::vector<std::string>{"@Q@  John \xC3\x84" "B  1 person\n"}));
}

// A family whose HUSB, WIFE or CHIL names a record that is not in the file
// (a royal file lists 9 children of Victoria, 8 of them missing) was
// silent: the notes of every report now say how many such links there are
// and where the first one stands. @VOID@ names nobody on purpose, FAMS and
// FAMC are the other side of a link, and a duplicate family is ignored.
TEST(Parse, LinksToNobodyAreToldWithTheFirstOnesLine) {
  const std::string head = "0 HEAD\n0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F1@\n1 FAMC @F9@\n";
  struct Case {
    const char* families;
    const char* note;
  } cases[] = {
      {"0 @F1@ FAM\n1 HUSB @I1@\n1 CHIL @I9@\n",
       "1 HUSB, WIFE or CHIL line of f.ged names nobody in the file, at line 8 (1 CHIL @I9@): that person is "
       "missing from the charts\n"},
      {"0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @X@\r\n1 CHIL @F1@\n1 CHIL   @I7@  \n",
       "3 HUSB, WIFE or CHIL lines of f.ged name nobody in the file, the first at line 8 (1 WIFE @X@): those "
       "people are missing from the charts\n"},
      {"0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @VOID@\n1 CHIL\n0 @F1@ FAM\n1 CHIL @I9@\n", ""},
  };
  for (const Case& c : cases) {
    File file;
    ASSERT_TRUE(file.parse(head + c.families + "0 TRLR\n", "f.ged").ok()) << c.families;
    std::string out, notes;
    ASSERT_TRUE(file.report(0, {}, out, notes).ok()) << c.families;
    EXPECT_EQ(notes, c.note) << c.families;
    std::vector<File::Part> parts;
    std::string index, split_notes;
    ASSERT_TRUE(file.split(0, {}, parts, index, split_notes).ok()) << c.families;
    EXPECT_EQ(split_notes, c.note) << c.families;
  }
}

// A family of many children, each named by CHIL and by their FAMC, some
// twice: each child once, in the order of the CHIL lines, then those that
// only their FAMC names, in file order. Short lists and long ones are made
// so in different ways.
TEST(Parse, EachChildOnceInTheOrderOfTheLinksHoweverManyChildren) {
  for (int n : {3, 17, 40}) {
    std::string g = "0 HEAD\n0 @R@ INDI\n1 NAME Root /R/\n1 FAMS @F@\n";
    for (int i = 0; i < n; ++i) {
      g += "0 @C" + std::to_string(i) + "@ INDI\n1 NAME C" + std::to_string(i) + " /K/\n";
      if (i % 3 != 0) g += "1 FAMC @F@\n";
    }
    g += "0 @F@ FAM\n1 HUSB @R@\n";
    std::vector<std::string> want;
    for (int i = n - 1; i >= 0; i -= 2) {  // every other child by CHIL, backwards, and some twice
      g += "1 CHIL @C" + std::to_string(i) + "@\n";
      if (i % 5 == 0) g += "1 CHIL @C" + std::to_string(i) + "@\n";
      want.push_back("C" + std::to_string(i) + " ");
    }
    for (int i = 0; i < n; ++i)
      if ((n - 1 - i) % 2 != 0 && i % 3 != 0) want.push_back("C" + std::to_string(i) + " ");
    g += "0 TRLR\n";
    std::vector<std::string> got;
    for (const Back& b : read_back(report_of(g, "R"))) if (b.generation == 1) got.push_back(b.given);
    EXPECT_EQ(got, want) << n << " children";
  }
}

// A key's slot words made from sixteen bytes read at once are those made
// byte by byte, for every length, with at signs and without; where sixteen
// bytes are not there, or the key is longer, they are made the careful way.
TEST(XrefTable, AKeysWordsAreTheSameReadAtOnceOrByteByByte) {
  for (const std::string text : {"@I1234567890ABCDEFG@ and more after it", "I1234567890ABCDEFGH and more"}) {
    for (size_t n = 1; n <= 18; ++n) {
      // at signs at both ends, for the first text
      const std::string framed = text.substr(0, n - 1) + "@ and more after it";
      for (const std::string* bytes : {&text, &framed}) {
        const std::string_view key(bytes->data(), n);
        const uint32_t h = hash_of(key);
        const XrefTable::Words slow = XrefTable::words_of(key, h);
        EXPECT_EQ(slow.size(), key.size()) << key;
        for (const char* limit : {bytes->data() + bytes->size(), key.data() + key.size()}) {
          const XrefTable::Words fast = XrefTable::words_of(key, h, limit);
          EXPECT_EQ(fast.a, slow.a) << key;
          EXPECT_EQ(fast.b, slow.b) << key;
        }
      }
    }
  }
}

// Keys kept in their slot (up to 11 bytes, 13 with their at signs) and
// kept by their place, alike in all but their last byte or their at signs,
// are each found as themselves, in a table that grew past its first size
// and in one made large enough at once; a key not put in is not found.
TEST(XrefTable, EveryKeyIsFoundAsItselfInASlotOrByItsPlace) {
  std::string bytes;
  std::vector<std::pair<size_t, size_t>> keys;  // offset and size in bytes
  std::set<std::string> made;
  for (const char* stem : {"", "@", "I", "@I1", "@I1234567", "@I123456789", "I1234567890", "@I1234567890",
                           "@I12345678901", "I123456789012", "@I1234567890123", "@LONG-XREF-OF-MANY-BYTES"}) {
    for (const std::string& last : {std::string(), std::string("@"), std::string("x"), std::string(1, '\0')}) {
      const std::string key = stem + last;
      if (key.empty() || !made.insert(key).second) continue;  // each key once
      keys.emplace_back(bytes.size(), key.size());
      bytes += key;
    }
  }
  for (bool reserved : {false, true}) {
    XrefTable table;
    table.base = bytes.data();
    if (reserved) table.reserve(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
      EXPECT_TRUE(table.insert(std::string_view(bytes).substr(keys[i].first, keys[i].second), static_cast<uint32_t>(i)));
    for (size_t i = 0; i < keys.size(); ++i) {
      const std::string key = bytes.substr(keys[i].first, keys[i].second);  // a copy: found by its bytes
      EXPECT_EQ(table.find(key), i) << key;
      EXPECT_FALSE(table.insert(std::string_view(bytes).substr(keys[i].first, keys[i].second), 99)) << key;
    }
    for (const char* absent : {"@I9@", "@I1234", "@I12345678901@@", "@LONG-XREF-OF-MANY-BYTES@@", "@I1234567890@x"})
      EXPECT_EQ(table.find(absent), XrefTable::EMPTY_SLOT) << absent;
  }
}

TEST(Parse, Utf16EitherWayReadsAsUtf8) {
  const std::string text = "0 HEAD\n1 CHAR UNICODE\n0 @I1@ INDI\n1 NAME J\xC3\xBCrgen /Ko/\n0 TRLR\n";
  std::string le = "\xFF\xFE", be = "\xFE\xFF";
  // The text's characters are all below U+0100 here.
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    char16_t u = c;
    if (c == 0xC3) u = static_cast<char16_t>(0xC0 | (static_cast<unsigned char>(text[++i]) & 0x3F));
    le += static_cast<char>(u & 0xFF);
    le += static_cast<char>(u >> 8);
    be += static_cast<char>(u >> 8);
    be += static_cast<char>(u & 0xFF);
  }
  EXPECT_EQ(report_of(le, "I1"), report_of(text, "I1"));
  EXPECT_EQ(report_of(be, "I1"), report_of(text, "I1"));
  EXPECT_EQ(read_back(report_of(text, "I1"))[0].given, "J\x81rgen ");
}

TEST(Parse, NotGedcomOrCutShortNamesTheLine) {
  struct Case {
    std::string bytes;
    const char* message;
  } cases[] = {
      {"", "f.ged is not a GEDCOM file: it holds no line\n"},
      {"Hello\n", "f.ged is not a GEDCOM file: line 1 does not begin with a level number (a GEDCOM file begins \"0 HEAD\")\n"},
      {" MILLER, Anna (#1)\n", "f.ged is not a GEDCOM file: line 1 does not begin with a level number (a GEDCOM file begins \"0 HEAD\")\n"},
      {"1 NAME x\n", "f.ged is not a GEDCOM file: line 1 is not a record of level 0 (a GEDCOM file begins \"0 HEAD\")\n"},
      {"0 HEAD\r\n1 SOUR x\r\nnote text\r\n0 TRLR\r\n", "f.ged is not a GEDCOM file: line 3 does not begin with a level number\n"},
      {"0 HEAD\r1 SOUR x\r100 CONT y\r0 TRLR\r", "f.ged is not a GEDCOM file: line 3 has a level above 99\n"},
      {"0 HEAD\n0 @I1 INDI\n0 TRLR\n", "f.ged is not a GEDCOM file: line 2 has a cross-reference without its closing @\n"},
      {"0 HEAD\n1SOUR x\n0 TRLR\n", "f.ged is not a GEDCOM file: line 2 has no blank after its level number\n"},
      {"0 HEAD\n0 @I1@ INDI\n1 NAME A /B/\n", "f.ged is cut short: it ends at line 3 without its last line \"0 TRLR\"\n"},
      {std::string("0 HEAD\n0 @I1@ INDI\n1 NAME A\0B\n", 27), "f.ged is cut short: it ends at line 3 without its last line \"0 TRLR\"\n"},
      {"0 HEAD\n\x89PNG\x1A\n", "f.ged is not a GEDCOM file: line 2 does not begin with a level number\n"},
      {std::string(100, '\0'), "f.ged is not a GEDCOM file: line 1 holds a NUL byte (a GEDCOM file is text)\n"},
      {std::string("0 HEAD\r\n\r\n1 SOUR a\0b\r\n0 TRLR\r\n", 30),
       "f.ged is not a GEDCOM file: line 3 holds a NUL byte (a GEDCOM file is text)\n"},
      {std::string("0 HEAD\n0 @I1@ INDI\n1 NAME A\0B\n", 30),
       "f.ged is not a GEDCOM file: line 3 holds a NUL byte (a GEDCOM file is text)\n"},
      {std::string("\xFF\xFE" "0\0 \0H\0\n\0\0\0", 12),
       "f.ged is not a GEDCOM file: line 2 holds a NUL byte (a GEDCOM file is text)\n"},
  };
  for (const Case& c : cases) {
    File file;
    Result r = file.parse(c.bytes, "f.ged");
    EXPECT_EQ(r.exit_code, EXIT_NOT_GEDCOM) << c.bytes;
    EXPECT_EQ(r.message, c.message) << c.bytes;
  }
}

}  // namespace
}  // namespace kin::gedcom
