// Every box says what the family wrote: for each person of every file of the
// test data, the box of their chart (the report read back by the printing
// programs' reader, its lines made by their composer) shows each year of
// their birth and death whole, and each word of its name line is a word of
// their name or its initial, with no stand-in the name does not hold.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "compose/text_line.h"
#include "gedcom/gedcom.h"
#include "gedcom/text.h"
#include "platform/memory_source.h"
#include "report/read_report.h"
#include "testing/child_process.h"

namespace kin::gedcom {
namespace {

// The birth and death dates of each person of a file, by xref: the first
// DATE of the first BIRT (else CHR) and DEAT (else BURI), as the report
// takes them.
std::map<std::string, std::pair<std::string, std::string>> dates_by_xref(const std::string& bytes) {
  std::map<std::string, std::pair<std::string, std::string>> out;
  std::map<std::string, std::string> event_dates;  // "BIRT" -> its date, of the record read
  std::string xref, event;
  auto finish = [&] {
    if (xref.empty()) return;
    auto first = [&](const char* a, const char* b) { return event_dates.count(a) ? event_dates[a] : event_dates[b]; };
    out[xref] = {first("BIRT", "CHR"), first("DEAT", "BURI")};
  };
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", at);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(at, end - at);
    at = end + 1;
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) continue;
    line = line.substr(start);
    if (line.rfind("0 ", 0) == 0) {
      finish();
      xref.clear();
      event_dates.clear();
      if (line.size() > 2 && line[2] == '@' && line.find("@ INDI") != std::string::npos)
        xref = line.substr(2, line.find('@', 3) - 1);
    } else if (line.rfind("1 ", 0) == 0) {
      event = line.substr(2, line.find(' ', 2) == std::string::npos ? std::string::npos : line.find(' ', 2) - 2);
    } else if (line.rfind("2 DATE ", 0) == 0 && !event.empty() && !event_dates.count(event)) {
      event_dates[event] = line.substr(7);
    }
  }
  finish();
  return out;
}

// The years of a date: runs of three or four digits, but not the second
// year of a dual year ("1546/47").
std::vector<std::string> years_in(const std::string& date) {
  std::vector<std::string> out;
  for (size_t i = 0; i < date.size();) {
    if (!std::isdigit(static_cast<unsigned char>(date[i]))) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < date.size() && std::isdigit(static_cast<unsigned char>(date[j]))) ++j;
    if (j - i >= 3 && j - i <= 4 && (i == 0 || date[i - 1] != '/')) out.push_back(date.substr(i, j - i));
    i = j;
  }
  return out;
}

bool holds_whole_number(const std::string& line, const std::string& number) {
  for (size_t at = line.find(number); at != std::string::npos; at = line.find(number, at + 1)) {
    bool before = at > 0 && std::isdigit(static_cast<unsigned char>(line[at - 1]));
    size_t after = at + number.size();
    if (!before && !(after < line.size() && std::isdigit(static_cast<unsigned char>(line[after])))) return true;
  }
  return false;
}

// A word in the form names are compared in here: lower case, no accents
// (code page 437 letters as their base letters), no punctuation.
std::string plain(const std::string& cp437) {
  static const char* const LETTERS[] = {"c", "u",  "e", "a", "a", "a", "a", "c", "e", "e", "e", "i", "i", "i",
                                        "a", "a",  "e", "ae", "ae", "o", "o", "o", "u", "u", "y", "o", "u"};
  static const char* const MORE[] = {"a", "i", "o", "u", "n", "n"};
  std::string out;
  for (unsigned char c : cp437) {
    if (c >= 0x80 && c <= 0x9A) out += LETTERS[c - 0x80];
    else if (c >= 0xA0 && c <= 0xA5) out += MORE[c - 0xA0];
    else if (c == 0xE1) out += "ss";
    else if (std::isalnum(c) || c == '?') out += static_cast<char>(std::tolower(c));
  }
  return out;
}

std::vector<std::string> split(const std::string& s, const std::string& separators) {
  std::vector<std::string> out;
  std::string word;
  for (char c : s) {
    if (separators.find(c) != std::string::npos) {
      if (!word.empty()) out.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) out.push_back(word);
  return out;
}

// The words of a person's name, in plain form, from its UTF-8 text.
std::vector<std::string> name_words(const std::string& utf8) {
  std::vector<std::string> out;
  for (const std::string& w : split(to_report_text(utf8, false), " _-,/\"()[]\xC4"))
    if (!plain(w).empty()) out.push_back(plain(w));
  return out;
}

// What is wrong with a box's name line, or "".
std::string name_fault(const std::string& line, const std::string& name) {
  std::string text = line.substr(0, line.find_last_not_of(' ') + 1);
  text = text.substr(std::min(text.size(), text.find_first_not_of(' ')));
  if (text.find("  ") != std::string::npos) return "two blanks";
  for (char c : {';', '='})
    if (text.find(c) != std::string::npos && name.find(c) == std::string::npos) return std::string("a ") + c;
  std::vector<std::string> words = name_words(name);
  std::vector<std::string> shown = split(text, " \xC4-");
  for (size_t i = 0; i < shown.size(); ++i) {
    std::string w = plain(shown[i]);
    if (w.empty()) continue;
    bool whole = std::find(words.begin(), words.end(), w) != words.end();
    bool initial = w.size() == 1 && shown[i].size() == 2 && shown[i][1] == '.' &&
                   std::any_of(words.begin(), words.end(), [&](const std::string& n) { return n[0] == w[0]; });
    // A word longer than the whole line is cut, at its end.
    bool cut = i + 1 == shown.size() && text.size() >= 24 &&
               std::any_of(words.begin(), words.end(), [&](const std::string& n) { return n.rfind(w, 0) == 0; });
    if (!whole && !initial && !cut) return "\"" + shown[i] + "\" is no word of the name";
  }
  return "";
}

TEST(Boxes, EveryBoxOfEveryFileShowsTheYearsWholeAndTheWordsOfTheName) {
  static PersonTable table;
  int files = 0, boxes = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(GEDCOM_TESTDATA)) {
    std::string path = entry.path().string();
    std::string ext = entry.path().extension().string();
    if (ext != ".ged" && ext != ".GED") continue;
    File file;
    if (!file.open(path).ok()) continue;
    ++files;
    const std::string bytes = fakes::read_file(path);
    const bool utf16 = bytes.find('\0') != std::string::npos;
    auto dates = dates_by_xref(bytes);
    Options one;
    one.generations = 1;
    for (int p = 0; p < file.people(); ++p) {
      std::string report, notes;
      if (!file.report(p, one, report, notes).ok()) continue;
      SpanSource in(reinterpret_cast<const uint8_t*>(report.data()), report.size());
      ASSERT_EQ(read_report(in, table), 0);
      cut_event_texts(table);
      TextLine name, date;
      make_name_line(table.person[0], name);
      make_date_line(table.person[0], date);
      const std::string who = path + " " + file.xref(p) + " " + file.display_name(p);
      EXPECT_EQ(name_fault(name.c, file.display_name(p)), "") << who << ": [" << name.c << "]";
      ++boxes;
      if (utf16) continue;
      auto [birth, death] = dates[file.xref(p)];
      for (const std::string& date_value : {birth, death})
        for (const std::string& year : years_in(date_value))
          EXPECT_TRUE(holds_whole_number(date.c, year)) << who << ": " << date_value << " -> [" << date.c << "]";
    }
  }
  EXPECT_GE(files, 80);
  EXPECT_GE(boxes, 6000);
}

}  // namespace
}  // namespace kin::gedcom
