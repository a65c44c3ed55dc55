#include "app/i18n/tr.h"

#include <bitset>
#include <utility>

namespace tv::app {

namespace {

std::function<QString(const char*)>& Lookup() {
  static std::function<QString(const char*)> lookup;
  return lookup;
}

// The placeholder number at text[i] (%1 ... %99, two digits read when
// present, as QString::arg does), else 0; `length` gets its length.
int PlaceholderAt(const QString& text, qsizetype i, qsizetype& length) {
  const auto digit = [&](qsizetype k) {
    return k < text.size() && text[k] >= QLatin1Char('0') && text[k] <= QLatin1Char('9')
               ? text[k].unicode() - '0'
               : -1;
  };
  if (text[i] != QLatin1Char('%')) return 0;
  const int first = digit(i + 1);
  if (first <= 0) return 0;
  const int second = digit(i + 2);
  length = second < 0 ? 2 : 3;
  return second < 0 ? first : first * 10 + second;
}

// Which of %1 ... %99 the text uses (bit n - 1 for %n).
std::bitset<99> Placeholders(const QString& text) {
  std::bitset<99> used;
  for (qsizetype i = 0, length = 0; i < text.size(); ++i) {
    if (const int n = PlaceholderAt(text, i, length)) {
      used.set(static_cast<size_t>(n - 1));
      i += length - 1;
    }
  }
  return used;
}

}  // namespace

QString Tr(const char* text) {
  if (const auto& lookup = Lookup()) {
    QString t = lookup(text);
    if (!t.isNull()) return t;
  }
  return QString::fromUtf8(text);
}

void SetTrLookup(std::function<QString(const char* english)> lookup) {
  Lookup() = std::move(lookup);
}

QString FixedText(double v, int decimals) { return QString::asprintf("%.*f", decimals, v); }

QString FillPlaceholders(const QString& text, std::initializer_list<QString> values) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0, length = 0; i < text.size(); ++i) {
    const int n = PlaceholderAt(text, i, length);
    if (n > 0 && static_cast<size_t>(n) <= values.size()) {
      out += values.begin()[n - 1];
      i += length - 1;
    } else {
      out += text[i];
    }
  }
  return out;
}

QString TrFormatValues(const char* english, std::initializer_list<QString> values) {
  const QString key = QString::fromUtf8(english);
  QString text = Tr(english);
  // A translation that drops a value or asks for one that does not exist
  // would show wrong or missing values: the English text is right.
  if (Placeholders(text) != Placeholders(key)) text = key;
  return FillPlaceholders(text, values);
}

}  // namespace tv::app
