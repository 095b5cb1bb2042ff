/*
 * Turns the bytes of a GEDCOM text into UTF-8, and UTF-8 into one-byte report text or a folded
 * form for comparing. On the way in, detect_bom and choose_charset work out the encoding from the
 * bytes, and utf16_to_utf8 or to_utf8 converts by such an answer. On the way out, to_report_text
 * and fold_for_match start from UTF-8 and share to_ascii, which spells other letters in ASCII. The
 * state kept between calls is the set of transliterators inside to_ascii, one master per script
 * and a clone per thread.
 */
#include "gedcom/text.h"

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include <cstdint>
#include <memory>
#include <mutex>

#include "gedcom/gedcom.h"

namespace kin::gedcom {

namespace {

bool is_ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// Takes a code point up to 0x10FFFF and does not test for surrogates, so callers replace those
// first. For 0xE9 the two-byte branch gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// ANSEL (ANSI Z39.47 with the GEDCOM additions), bytes 0xA1 to 0xFE. The
// combining marks 0xE0 to 0xFE stand before the letter they go with.
constexpr uint16_t ANSEL_HIGH[0x5E] = {
    // 0xA1 ..
    0x0141, 0x00D8, 0x0110, 0x00DE, 0x00C6, 0x0152, 0x02B9, 0x00B7, 0x266D, 0x00AE, 0x00B1,
    0x01A0, 0x01AF, 0x02BE, 0xFFFD,
    // 0xB0 ..
    0x02BF, 0x0142, 0x00F8, 0x0111, 0x00FE, 0x00E6, 0x0153, 0x02BA, 0x0131, 0x00A3, 0x00F0,
    0xFFFD, 0x01A1, 0x01B0, 0x25A1, 0x25A0,
    // 0xC0 ..
    0x00B0, 0x2113, 0x2117, 0x00A9, 0x266F, 0x00BF, 0x00A1, 0x00DF, 0x20AC, 0xFFFD, 0xFFFD,
    0xFFFD, 0xFFFD, 0x0065, 0x006F, 0x00DF,
    // 0xD0 ..
    0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD,
    0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD,
    // 0xE0 .. (combining)
    0x0309, 0x0300, 0x0301, 0x0302, 0x0303, 0x0304, 0x0306, 0x0307, 0x0308, 0x030C, 0x030A,
    0xFE20, 0xFE21, 0x0315, 0x030B, 0x0310,
    // 0xF0 .. (combining)
    0x0327, 0x0328, 0x0323, 0x0324, 0x0325, 0x0333, 0x0332, 0x0326, 0x031C, 0x032E, 0xFE22,
    0xFE23, 0xFFFD, 0xFFFD, 0x0313};

// Unicode wants a mark after its letter, so marks are held back until the letter has been written:
// 0xE2 then 'e' comes out as 'e' and U+0301. The result is still decomposed; to_utf8 composes it.
std::string ansel_to_utf8(std::string_view raw) {
  std::string out;
  out.reserve(raw.size() + 8);
  std::string marks;  // combining marks waiting for their letter
  for (unsigned char c : raw) {
    if (c < 0x80) {
      out += static_cast<char>(c);
      out += marks;
      marks.clear();
    } else if (c >= 0xA1 && c <= 0xFE) {
      uint32_t cp = ANSEL_HIGH[c - 0xA1];
      if (c >= 0xE0) {
        append_utf8(marks, cp);
      } else {
        append_utf8(out, cp);
        out += marks;
        marks.clear();
      }
    } else {
      append_utf8(out, 0xFFFD);
    }
  }
  out += marks;  // marks with no letter after them stay, at the end
  return out;
}

// The instance belongs to ICU and is shared, so callers must not delete it.
const icu::Normalizer2* nfc() {
  UErrorCode status = U_ZERO_ERROR;
  return icu::Normalizer2::getNFCInstance(status);
}

std::string nfc_utf8(const icu::UnicodeString& s) {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString n = nfc()->normalize(s, status);
  std::string out;
  (U_SUCCESS(status) ? n : s).toUTF8String(out);
  return out;
}

// The code page 437 letters that the chart folds to their base letter.
struct Cp437Letter {
  char16_t unicode;
  unsigned char byte;
};
// Matching is on single composed code points, so text has to be in NFC before a lookup. A letter
// that is not listed, such as æ, goes through transliteration instead and is spelled ae.
constexpr Cp437Letter CP437_LETTERS[] = {
    {u'Ç', 0x80}, {u'ü', 0x81}, {u'é', 0x82}, {u'â', 0x83}, {u'ä', 0x84}, {u'à', 0x85},
    {u'å', 0x86}, {u'ç', 0x87}, {u'ê', 0x88}, {u'ë', 0x89}, {u'è', 0x8A}, {u'ï', 0x8B},
    {u'î', 0x8C}, {u'ì', 0x8D}, {u'Ä', 0x8E}, {u'Å', 0x8F}, {u'É', 0x90}, {u'ô', 0x93},
    {u'ö', 0x94}, {u'ò', 0x95}, {u'û', 0x96}, {u'ù', 0x97}, {u'ÿ', 0x98}, {u'Ö', 0x99},
    {u'Ü', 0x9A}, {u'á', 0xA0}, {u'í', 0xA1}, {u'ó', 0xA2}, {u'ú', 0xA3}, {u'ñ', 0xA4},
    {u'Ñ', 0xA5}, {u'ß', 0xE1}};

int cp437_letter(UChar32 c) {
  for (const auto& l : CP437_LETTERS)
    if (l.unicode == c) return l.byte;
  return -1;
}

// The transliteration of one script to ASCII ("Hebrew-Latin; Latin-ASCII",
// Latin-ASCII alone for Latin letters): each made once, when a text first
// needs it, as building one takes milliseconds (Han's a tenth of a second),
// so that a file without other scripts pays for none; each thread uses its
// own copy, as a transliterator is not to be shared between threads.
icu::Transliterator* to_ascii(UScriptCode script) {
  constexpr int SCRIPTS = 256;
  static std::once_flag once[SCRIPTS];
  static std::unique_ptr<icu::Transliterator> master[SCRIPTS];
  const int code = static_cast<int>(script);
  // The script code indexes the arrays below, so a negative or too large one falls back to the
  // slot for common characters, as do the inherited and unknown scripts, which name no alphabet to
  // convert from.
  int k = code >= 0 && code < SCRIPTS ? code : static_cast<int>(USCRIPT_COMMON);
  if (k == USCRIPT_INHERITED || k == USCRIPT_UNKNOWN) k = USCRIPT_COMMON;
  std::call_once(once[k], [k] {
    UErrorCode status = U_ZERO_ERROR;
    std::string from = k == USCRIPT_LATIN ? "" : k == USCRIPT_COMMON ? "Any-Latin; " :
                       std::string(uscript_getName(static_cast<UScriptCode>(k))) + "-Latin; ";
    master[k].reset(icu::Transliterator::createInstance(icu::UnicodeString::fromUTF8(from + "Latin-ASCII"),
                                                        UTRANS_FORWARD, status));
    // The flag is spent even when both attempts fail, so a script without a transliterator stays
    // null and is not tried again.
    if (U_FAILURE(status)) {
      status = U_ZERO_ERROR;  // no rules of its own for this script: the general ones
      master[k].reset(icu::Transliterator::createInstance("Any-Latin; Latin-ASCII", UTRANS_FORWARD, status));
    }
    if (U_FAILURE(status)) master[k].reset();
  });
  if (!master[k]) return nullptr;
  thread_local std::unique_ptr<icu::Transliterator> mine[SCRIPTS];
  // The master is only ever cloned, never run, so threads share nothing that transliterating
  // changes. The pointer handed out belongs to this thread's array: callers must not delete it or
  // pass it to another thread.
  if (!mine[k]) mine[k].reset(master[k]->clone());
  return mine[k].get();
}

UScriptCode script_of(UChar32 c) {
  UErrorCode status = U_ZERO_ERROR;
  UScriptCode s = uscript_getScript(c, &status);
  return U_FAILURE(status) ? USCRIPT_COMMON : s;
}

// Each word of a transliterated run begins with a capital.
void capitalise_words(icu::UnicodeString& run) {
  // Only a blank starts a new word, so "moshe ben-ami" becomes "Moshe Ben-ami".
  bool start = true;
  for (int32_t k = 0; k < run.length(); ++k) {
    char16_t c = run.charAt(k);
    if (start && c >= u'a' && c <= u'z') run.setCharAt(k, static_cast<char16_t>(c - 32));
    start = c == u' ';
  }
}

// Writes exactly one byte per code point. Control characters, tabs and line ends included, become
// blanks, and whatever has no entry in the table becomes '?'.
void put_report_byte(std::string& out, UChar32 c) {
  if (c < 0x20 || c == 0x7F) {
    out += ' ';
  } else if (c < 0x80) {
    out += static_cast<char>(c);
  } else {
    int b = cp437_letter(c);
    out += b >= 0 ? static_cast<char>(b) : '?';
  }
}

}  // namespace

// Asks for both normalizers once so that ICU loads their data here and not during the first
// conversion; the results themselves are not needed.
void prepare_text_threads() {
  UErrorCode status = U_ZERO_ERROR;
  icu::Normalizer2::getNFCInstance(status);
  icu::Normalizer2::getNFKDInstance(status);
}

Bom detect_bom(std::string_view b, size_t* len) {
  // Past the end this gives 0x100, which equals no byte value, so short or empty input simply
  // fails the comparisons.
  auto at = [&](size_t i) { return i < b.size() ? static_cast<unsigned char>(b[i]) : 0x100u; };
  if (at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) return *len = 3, Bom::utf8;
  if (at(0) == 0xFF && at(1) == 0xFE) return *len = 2, Bom::utf16le;
  if (at(0) == 0xFE && at(1) == 0xFF) return *len = 2, Bom::utf16be;
  *len = 0;
  // Without a mark, UTF-16 shows itself by the '0' that opens a GEDCOM file, the level of its
  // first line, paired with a zero byte. The length stays 0 because there is no mark to skip.
  if (at(0) == '0' && at(1) == 0) return Bom::utf16le;
  if (at(0) == 0 && at(1) == '0') return Bom::utf16be;
  return Bom::none;
}

// Returns the byte offset of the first NUL character at or after from. In UTF-16 an ASCII letter
// has a zero byte of its own, so there only a whole unit of two zero bytes counts.
size_t find_nul(std::string_view bytes, size_t from) {
  constexpr size_t TELLS = 3;  // the longest byte-order mark
  if (bytes.size() < TELLS) return std::string_view::npos;
  if (from < TELLS) from = 0;  // the bytes that tell had not all come
  size_t mark = 0;
  const Bom bom = detect_bom(bytes, &mark);
  if (bom != Bom::utf16le && bom != Bom::utf16be) return bytes.find('\0', from);
  // Steps back to the start of a unit, counted from the end of the mark: with a mark of 2 and from
  // 5, the search starts at 4. A unit cut in half by the end of an earlier block is thus looked at
  // whole.
  size_t i = from <= mark ? mark : mark + (from - mark) / 2 * 2;
  for (; i + 1 < bytes.size(); i += 2) {
    if (bytes[i] == 0 && bytes[i + 1] == 0) return i;
  }
  return std::string_view::npos;
}

// Does not strip a byte-order mark: one left in the input comes out as U+FEFF. Damaged input never
// stops the conversion; each unpaired surrogate, and an odd last byte, becomes U+FFFD.
std::string utf16_to_utf8(std::string_view b, bool big_endian) {
  std::string out;
  out.reserve(b.size() / 2 + 16);
  const auto* p = reinterpret_cast<const unsigned char*>(b.data());
  size_t n = b.size() / 2;
  auto unit = [&](size_t i) -> uint32_t {
    return big_endian ? (p[2 * i] << 8 | p[2 * i + 1]) : (p[2 * i + 1] << 8 | p[2 * i]);
  };
  for (size_t i = 0; i < n; ++i) {
    uint32_t u = unit(i);
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u >= 0xD800 && u < 0xDC00 && i + 1 < n && unit(i + 1) >= 0xDC00 &&
               unit(i + 1) < 0xE000) {
      // For the pair D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of
      // i passes over the second half, which would otherwise be taken for an unpaired surrogate.
      append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u < 0xE000) {
      append_utf8(out, 0xFFFD);
    } else {
      append_utf8(out, u);
    }
  }
  if (b.size() % 2) append_utf8(out, 0xFFFD);
  return out;
}

bool is_valid_utf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    // Eight ASCII bytes at a time.
    while (end - p >= 8) {
      uint64_t w;
      __builtin_memcpy(&w, p, 8);
      // The mask tests the top bit of all eight bytes, so byte order does not matter. A block with
      // any such bit set is left to the byte-by-byte code below.
      if (w & 0x8080808080808080ull) break;
      p += 8;
    }
    if (p >= end) break;
    unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int n;
    uint32_t cp;
    // Here n is the number of bytes after the lead. 0xC0 and 0xC1 are refused because they could
    // only begin overlong forms of ASCII, so two-byte forms need no range check later.
    if (c >= 0xC2 && c <= 0xDF) n = 1, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) n = 2, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) n = 3, cp = c & 0x07;
    else return false;
    // The lead and its n followers must all be there, so a text cut off within a character is
    // invalid.
    if (end - p <= n) return false;
    for (int i = 1; i <= n; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      cp = cp << 6 | (p[i] & 0x3F);
    }
    // Refuses overlong forms, surrogates and values above 0x10FFFF. E0 80 AF, for instance,
    // decodes to 0x2F, which is below 0x800.
    if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp < 0xE000))
      return false;
    p += n + 1;
  }
  return true;
}

// The bytes outweigh the declaration: text that is valid UTF-8 is taken as such even if the header
// says ANSEL. A windows-1252 é, byte 0xE9, followed by an ASCII letter fails that test, and then
// the declared name decides.
Charset choose_charset(std::string_view bytes, std::string_view declared) {
  if (is_ascii(bytes)) return Charset::utf8;
  if (is_valid_utf8(bytes)) return Charset::utf8;
  return charset_declared(declared);
}

Charset charset_declared(std::string_view declared) {
  std::string d;
  // Names are compared in capitals without blanks, hyphens and underscores, so "ibm-pc" matches
  // "IBMPC".
  for (char c : declared)
    if (c != ' ' && c != '-' && c != '_') d += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  if (d == "ANSEL") return Charset::ansel;
  if (d == "IBMPC" || d == "IBMDOS" || d == "MSDOS" || d == "CP437" || d == "IBM437" ||
      d == "OEM" || d == "DOS" || d == "CP850" || d == "IBM850")
    return Charset::cp437;
  // Any other name ends here, an empty one or "UTF-8" included; choose_charset only asks once the
  // bytes have failed as UTF-8.
  return Charset::cp1252;
}

std::string to_utf8(std::string_view raw, Charset charset) {
  // Text already in UTF-8 is returned byte for byte, neither checked nor normalized, whereas the
  // conversions below give NFC.
  if (charset == Charset::utf8 || is_ascii(raw)) return std::string(raw);
  if (charset == Charset::ansel) {
    return nfc_utf8(icu::UnicodeString::fromUTF8(ansel_to_utf8(raw)));
  }
  icu::UnicodeString s(raw.data(), static_cast<int32_t>(raw.size()),
                       charset == Charset::cp437 ? "ibm-437" : "windows-1252");
  return nfc_utf8(s);
}

std::string to_report_text(std::string_view utf8, bool upper) {
  std::string out;
  if (is_ascii(utf8)) {
    out.reserve(utf8.size());
    for (unsigned char c : utf8) {
      if (upper && c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
      put_report_byte(out, c);
    }
    return out;
  }
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(),
                                                      static_cast<int32_t>(utf8.size())));
  UErrorCode status = U_ZERO_ERROR;
  // Composing first lets e followed by U+0301 be found in the table as é; left apart, the mark
  // would not match.
  icu::UnicodeString n = nfc()->normalize(s, status);
  if (U_SUCCESS(status)) s = n;
  // Capitals come before the table lookup because they can change which letters there are: ß
  // becomes SS and no longer needs its own byte.
  if (upper) s.toUpper(icu::Locale::getRoot());
  // Runs of characters the code page lacks go through the transliteration
  // together, so that a script's context (a syllable) stays whole.
  int32_t i = 0;
  while (i < s.length()) {
    UChar32 c = s.char32At(i);
    if (c < 0x80 || cp437_letter(c) >= 0) {
      put_report_byte(out, c);
      i = s.moveIndex32(i, 1);
      continue;
    }
    // A run is of one script; marks and blanks go with it.
    UScriptCode script = USCRIPT_COMMON;
    int32_t j = i;
    // The first character always joins, as no script is set yet, so j moves past i and the outer
    // loop advances. The first character that is neither common nor inherited fixes the script of
    // the run.
    while (j < s.length()) {
      UChar32 d = s.char32At(j);
      if (d < 0x80 && d != ' ') break;
      if (cp437_letter(d) >= 0) break;
      UScriptCode here = d == ' ' ? USCRIPT_COMMON : script_of(d);
      bool joins = here == USCRIPT_COMMON || here == USCRIPT_INHERITED;
      if (!joins && script != USCRIPT_COMMON && here != script) break;
      if (!joins) script = here;
      j = s.moveIndex32(j, 1);
    }
    while (j > i && s.charAt(j - 1) == u' ') --j;  // a blank after the run is the text's own
    icu::UnicodeString run(s, i, j - i);
    // With no transliterator the run stays as it is, and its characters come out as '?' unless the
    // table has them.
    if (icu::Transliterator* t = to_ascii(script)) {
      t->transliterate(run);
      // Transliteration can yield small letters even from capitals, so capitals are applied again.
      // Latin runs are not capitalised, as they are often pieces of a word: the ł in Pawełek is a
      // run by itself and would give "PaweLek".
      if (upper) run.toUpper(icu::Locale::getRoot());
      else if (script != USCRIPT_LATIN) capitalise_words(run);
    }
    for (int32_t k = 0; k < run.length(); k = run.moveIndex32(k, 1)) {
      UChar32 r = run.char32At(k);
      put_report_byte(out, r);
    }
    i = j;
  }
  return out;
}

// True as soon as one letter belongs to a script other than Latin; digits, punctuation and letters
// of no particular script do not count.
bool other_script(std::string_view utf8) {
  if (is_ascii(utf8)) return false;
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  for (int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1)) {
    UChar32 c = s.char32At(i);
    if (c < 0x80 || !u_isalpha(c)) continue;
    UScriptCode script = script_of(c);
    if (script != USCRIPT_LATIN && script != USCRIPT_COMMON && script != USCRIPT_INHERITED) return true;
  }
  return false;
}

// Makes a form in which spellings that differ in case, accents or blanks compare equal. "Łódź"
// loses its accents and case to become "łodz", then the Latin step gives "lodz", the same as plain
// "LODZ" gets from the ASCII branch.
std::string fold_for_match(std::string_view utf8) {
  std::string folded;
  if (is_ascii(utf8)) {
    folded.reserve(utf8.size());
    for (unsigned char c : utf8) folded += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  } else {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
    icu::UnicodeString d;
    if (U_SUCCESS(status)) d = nfkd->normalize(s, status);
    if (U_FAILURE(status)) d = s;
    icu::UnicodeString kept;
    for (int32_t i = 0; i < d.length(); i = d.moveIndex32(i, 1)) {
      UChar32 c = d.char32At(i);
      // Decomposition has split accents from their letters, so leaving out the marks leaves the
      // base letters.
      if (u_charType(c) != U_NON_SPACING_MARK) kept.append(c);
    }
    kept.foldCase();
    // Letters with a stroke have no decomposition; Latin-ASCII finds their
    // base letter (l for l with stroke, o for o with stroke).
    if (icu::Transliterator* t = to_ascii(USCRIPT_LATIN)) {
      icu::UnicodeString latin;
      for (int32_t i = 0; i < kept.length(); i = kept.moveIndex32(i, 1)) {
        UChar32 c = kept.char32At(i);
        // Letter by letter, so that only Latin ones are changed and a Cyrillic or Hebrew name
        // keeps its own script.
        if (c >= 0x80 && u_hasBinaryProperty(c, UCHAR_ALPHABETIC) &&
            uscript_getScript(c, &status) == USCRIPT_LATIN) {
          icu::UnicodeString one(c);
          t->transliterate(one);
          one.foldCase();
          latin.append(one);
        } else {
          latin.append(c);
        }
      }
      kept = latin;
    }
    kept.toUTF8String(folded);
  }
  std::string out;
  out.reserve(folded.size());
  for (char c : folded) {
    bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
    if (blank) {
      // Leading blanks are dropped and later ones shrink to a single space, so at most one is left
      // at the end for the last step to remove: " Anna \t Maria " becomes "anna maria".
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace kin::gedcom
