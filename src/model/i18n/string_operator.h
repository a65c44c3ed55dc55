// TStringOperator: the two string helpers of the translation database tool,
// and the code-page names of "Get Current Language".
#pragma once
#include <string>
#include <vector>

namespace tv {

using TStringArray = std::vector<std::string>;

class TStringOperator {
 public:
  // Empty when either is empty; the whole text when the delimiter does not
  // occur. Otherwise runs of the delimiter count as one, the text is cut at
  // every delimiter, and the last piece is trimmed. A text that starts with
  // the delimiter gives an empty first element.
  TStringArray SplitString(const std::string& delimiter, const std::string& text) const;
  // Without leading and trailing blanks (spaces and control characters).
  std::string TrimSpaces(const std::string& text) const;
};

// The process's one string operator.
const TStringOperator& StringOperator();

// The name of a code page, "Code Page= <n>" for one the table does not know.
std::string CodePageName(int codePage);
// The code page a locale code set stands for (nl_langinfo(CODESET) names
// such as "CP850", "IBM437", "BIG5", "GBK"); 0 when it has none.
int CodePageOfCodeSet(const std::string& codeSet);
// What "Get Current Language" shows for a code set: CodePageName of the code
// page it stands for, else "Code Page= " + the code set's own name.
std::string CodeSetText(const std::string& codeSet);
// The current locale's code set (nl_langinfo(CODESET)).
std::string CurrentCodeSet();

}  // namespace tv
