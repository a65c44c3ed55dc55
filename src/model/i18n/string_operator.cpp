/*
 * Provides string helpers for the translation tool and for naming a locale's code set. SplitString
 * merges runs of the delimiter before cutting and trims only the last piece. TrimSpaces treats
 * every byte up to and including a space as blank. CodePageOfCodeSet normalises a code-set name
 * and maps it to a number, which CodePageName turns into a label. CodeSetText chains the two and
 * falls back to the raw name.
 */
#include "model/i18n/string_operator.h"

#include <langinfo.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace tv {

TStringArray TStringOperator::SplitString(const std::string& delimiter,
                                          const std::string& text) const {
  // Empty input gives no pieces at all, not one empty piece.
  if (delimiter.empty() || text.empty()) return {};
  if (text.find(delimiter) == std::string::npos) return {text};
  // Runs of the delimiter become one.
  std::string reduced;
  reduced.reserve(text.size());
  size_t i = 0;
  bool lastWasDelimiter = false;
  while (i < text.size()) {
    // Near the end, compare sees a tail shorter than the delimiter, which cannot match, so the
    // final bytes go to the else branch.
    if (text.compare(i, delimiter.size(), delimiter) == 0) {
      if (!lastWasDelimiter) reduced += delimiter;
      lastWasDelimiter = true;
      i += delimiter.size();
    } else {
      reduced += text[i++];
      lastWasDelimiter = false;
    }
  }
  TStringArray out;
  size_t start = 0;
  for (size_t at; (at = reduced.find(delimiter, start)) != std::string::npos;
       start = at + delimiter.size())
    out.push_back(reduced.substr(start, at - start));
  // Only the final piece is trimmed; earlier pieces keep any tabs. A trailing delimiter leaves an
  // empty last piece, so "a " gives "a" and "".
  out.push_back(TrimSpaces(reduced.substr(start)));
  return out;
}

std::string TStringOperator::TrimSpaces(const std::string& text) const {
  size_t b = 0;
  size_t e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  return text.substr(b, e - b);
}

const TStringOperator& StringOperator() {
  // A function-local static is built once, on the first call, and C++11 makes that initialisation
  // thread-safe.
  static const TStringOperator op;
  return op;
}

std::string CodePageName(int codePage) {
  struct Entry {
    int page;
    const char* name;
  };
  static constexpr Entry kTable[] = {
      {437, "MS-DOS United States"},
      {708, "Arabic (ASMO 708)"},
      {709, "Arabic (ASMO 449+, BCON V4)"},
      {710, "Arabic (Transparent Arabic)"},
      {720, "Arabic (Transparent ASMO)"},
      {737, "Greek (formerly 437G)"},
      {775, "Baltic"},
      {850, "MS-DOS Multilingual (Latin I)"},
      {852, "MS-DOS Slavic (Latin II)"},
      {855, "IBM Cyrillic (primarily Russian)"},
      {857, "IBM Turkish"},
      {860, "MS-DOS Portuguese"},
      {861, "MS-DOS Icelandic"},
      {862, "Hebrew"},
      {863, "MS-DOS Canadian-French"},
      {864, "Arabic"},
      {865, "MS-DOS Nordic"},
      {866, "MS-DOS Russian (former USSR)"},
      {869, "IBM Modern Greek"},
      {874, "Thai"},
      {932, "Japan"},
      {936, "Chinese (PRC, Singapore)"},
      {949, "Korean"},
      {950, "Chinese (Taiwan, Hong Kong)"},
      {1361, "Korean (Johab)"},
  };
  for (const Entry& e : kTable)
    if (e.page == codePage) return e.name;
  // A page that is not in the table still gets a label that carries its number.
  return "Code Page= " + std::to_string(codePage);
}

int CodePageOfCodeSet(const std::string& codeSet) {
  std::string u;
  // For example, "ibm-850" becomes "IBM850" and "Big5-HKSCS" becomes "BIG5HKSCS".
  for (unsigned char c : codeSet)
    if (c != '-' && c != '_' && c != ' ') u += static_cast<char>(std::toupper(c));
  // Numbered DOS code pages: CP850, IBM850, CP437 ...
  for (const char* prefix : {"CP", "IBM"}) {
    const std::string p(prefix);
    // The prefix must be followed by something, so a bare "CP" falls through to the alias table.
    if (u.size() > p.size() && u.compare(0, p.size(), p) == 0) {
      int n = 0;
      const char* first = u.data() + p.size();
      const char* last = u.data() + u.size();
      const auto [end, ec] = std::from_chars(first, last, n);
      // Only digits may follow: "CP1252" gives 1252, while "CP850X" is refused here and tried
      // against the aliases.
      if (ec == std::errc() && end == last) return n;
    }
  }
  struct Alias {
    const char* name;
    int page;
  };
  static constexpr Alias kAliases[] = {
      {"ASMO708", 708}, {"TIS620", 874},    {"ISO885911", 874}, {"SHIFTJIS", 932},
      {"SJIS", 932},    {"EUCJP", 932},     {"GBK", 936},       {"GB2312", 936},
      {"GB18030", 936}, {"EUCCN", 936},     {"EUCKR", 949},     {"UHC", 949},
      {"BIG5", 950},    {"BIG5HKSCS", 950}, {"EUCTW", 950},     {"JOHAB", 1361},
  };
  for (const Alias& a : kAliases)
    if (u == a.name) return a.page;
  // For example, "UTF-8" normalises to "UTF8", matches nothing, and gives 0.
  return 0;
}

std::string CodeSetText(const std::string& codeSet) {
  const int page = CodePageOfCodeSet(codeSet);
  if (page != 0) return CodePageName(page);
  return "Code Page= " + codeSet;
}

std::string CurrentCodeSet() {
  const char* cs = nl_langinfo(CODESET);
  // The result is checked for null before a std::string is built from it.
  return cs ? cs : "";
}

}  // namespace tv
