#include "preview/page_size.h"

#include <langinfo.h>
#include <locale.h>
#include <paper.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

namespace kin::preview {

namespace {

constexpr double MM = 1 / 25.4;

struct NamedPage {
  const char* name;
  PageSize size;
};
constexpr NamedPage PAGES[] = {
    {"letter", {8.5, 11}},
    {"a4", {210 * MM, 297 * MM}},
    {"legal", {8.5, 14}},
    {"a3", {297 * MM, 420 * MM}},
    {"tabloid", {11, 17}},
};

bool sane(double v) { return std::isfinite(v) && v >= 1 && v <= 200; }

// A side begins in decimal: strtod would also take a leading blank and hex
// ("0x8x11" read as 8 by 11, where it says 0 by 8).
bool decimal_at(const char* text) {
  const bool digit = (*text >= '0' && *text <= '9') || *text == '.';
  return digit && !(text[0] == '0' && (text[1] == 'x' || text[1] == 'X'));
}

}  // namespace

bool parse_page_size(const char* text, PageSize* out) {
  for (const NamedPage& p : PAGES) {
    if (strcasecmp(text, p.name) == 0) {
      *out = p.size;
      return true;
    }
  }
  if (!decimal_at(text)) return false;
  char* end = nullptr;
  errno = 0;
  const double w = std::strtod(text, &end);
  if (end == text || errno != 0 || (*end != 'x' && *end != 'X')) return false;
  const char* second = end + 1;
  if (!decimal_at(second)) return false;
  const double h = std::strtod(second, &end);
  if (end == second || errno != 0) return false;
  double unit = 1;
  if (*end == '\0' || strcasecmp(end, "in") == 0) {
    unit = 1;
  } else if (strcasecmp(end, "mm") == 0) {
    unit = MM;
  } else if (strcasecmp(end, "cm") == 0) {
    unit = 10 * MM;
  } else {
    return false;
  }
  if (!sane(w * unit) || !sane(h * unit)) return false;
  *out = {w * unit, h * unit};
  return true;
}

namespace {

// The paper library reads its configuration file to its end, whatever it
// is: /dev/zero would fill the memory, a FIFO would wait for ever. It is
// asked only when PAPERSIZE names the paper or the file is a small regular
// file (or missing, when the library falls back to its own default).
// Where the paper library finds the paper's name: PAPERSIZE, else
// PAPERCONF or the system's papersize file.
const char* paper_name_source() {
  const char* size = std::getenv("PAPERSIZE");
  if (size != nullptr && *size != '\0') return "PAPERSIZE";
  const char* conf = std::getenv("PAPERCONF");
  return conf != nullptr && *conf != '\0' ? conf : "/etc/papersize";
}

bool paper_configuration_readable(std::string* note) {
  const char* size = std::getenv("PAPERSIZE");
  if (size != nullptr && *size != '\0') return true;
  const char* path = paper_name_source();
  struct stat st{};
  if (stat(path, &st) != 0) return errno == ENOENT;
  if (S_ISREG(st.st_mode) && st.st_size <= 65536) return true;
  if (note != nullptr) *note = std::string("the paper configuration ") + path + " is not a small regular file; it is not read";
  return false;
}

}  // namespace

PageSize system_page_size(std::string* note) {
  PageSize size;  // Letter
  bool found = false;
  const bool ask = paper_configuration_readable(note);
  if (ask) paperinit();
  // PAPERSIZE, then PAPERCONF or the system's papersize file.
  if (char* name = ask ? systempapername() : nullptr) {
    if (const struct paper* p = paperinfo(name)) {
      size = {paperpswidth(p) / 72, paperpsheight(p) / 72};
      found = sane(size.width) && sane(size.height);
    } else {
      found = parse_page_size(name, &size);
      // A name mistyped would give another paper without a word.
      if (!found && note != nullptr) {
        *note = std::string("the paper '") + name + "' of " + paper_name_source() + " is unknown; it is not used";
      }
    }
    std::free(name);
  }
  if (ask) paperdone();
  // The locale's paper, in millimetres; the C locale names none.
  const char* locale = nullptr;
  for (const char* var : {"LC_ALL", "LC_PAPER", "LANG"}) {
    const char* v = std::getenv(var);
    if (v != nullptr && *v != '\0') {
      locale = v;
      break;
    }
  }
  const bool plain = locale == nullptr || std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0 ||
                     std::strncmp(locale, "C.", 2) == 0;
  if (!found && !plain) {
    if (locale_t l = newlocale(LC_PAPER_MASK, "", static_cast<locale_t>(0))) {
      const auto w = reinterpret_cast<intptr_t>(nl_langinfo_l(_NL_PAPER_WIDTH, l));
      const auto h = reinterpret_cast<intptr_t>(nl_langinfo_l(_NL_PAPER_HEIGHT, l));
      freelocale(l);
      if (w > 0 && h > 0 && sane(static_cast<double>(w) * MM) && sane(static_cast<double>(h) * MM)) {
        size = {static_cast<double>(w) * MM, static_cast<double>(h) * MM};
        // The locales give whole millimetres: Letter is 216 x 279.
        if (w == 216 && h == 279) size = {8.5, 11};
        found = true;
      }
    }
  }
  if (!found) size = {8.5, 11};
  return size;
}

}  // namespace kin::preview
