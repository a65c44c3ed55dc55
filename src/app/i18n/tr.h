// Every user text goes through Tr so that a translator can be hooked in at
// one place; the English texts are the keys.
//
// Texts with values use numbered placeholders, filled by TrFormat:
//
//   TrFormat("Delete [ %1 ]?", layer->Name)              // std::string, UTF-8
//   TrFormat("Selected %1 Images", count)                // integers as decimals
//   TrFormat("Zoom: %1", FixedText(zoom, 2))             // fractions: the caller formats
//
// A translation may reorder the placeholders but never change how a value is
// written, and one whose placeholders are not those of the English text is
// not used.
#pragma once
#include <QString>
#include <concepts>
#include <functional>
#include <initializer_list>
#include <string>

namespace tv::app {

QString Tr(const char* text);

// The lookup behind Tr: the translation of an English text, or a null
// QString to keep the English one. An empty function turns translation off.
void SetTrLookup(std::function<QString(const char* english)> lookup);

// One value of TrFormat as text.
inline QString TrArg(const QString& s) { return s; }
inline QString TrArg(const char* s) { return QString::fromUtf8(s); }
inline QString TrArg(const std::string& s) { return QString::fromStdString(s); }
template <std::integral T>
requires(!std::same_as<T, bool> && !std::same_as<T, char>) QString TrArg(T v) {
  return QString::number(v);
}
// Fractions need a precision chosen by the program: FixedText.
QString TrArg(double) = delete;

// v with `decimals` digits after the point, written as the texts' former
// "%.Nf" specifiers wrote it (0.125 -> "0.13").
QString FixedText(double v, int decimals);

// Fills %1 ... %99 of `text` in one pass (two digits are read when present,
// as QString::arg does): a value that itself holds "%2" stays as it is. A
// placeholder without a value stays in the text.
QString FillPlaceholders(const QString& text, std::initializer_list<QString> values);

// Tr(english) with its placeholders filled; the English text when the
// translation's set of placeholders differs from the English one's.
QString TrFormatValues(const char* english, std::initializer_list<QString> values);

template <class... Args>
QString TrFormat(const char* english, const Args&... args) {
  return TrFormatValues(english, {TrArg(args)...});
}

}  // namespace tv::app
