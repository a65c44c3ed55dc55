// Every user text goes through Tr so that a translator can be hooked in at
// one place; the English texts are the keys.
#pragma once
#include <QString>

namespace tv::app {

QString Tr(const char* text);

// A printf-style text whose format is translated first.
template <class... Args>
QString TrFormat(const char* format, Args... args) {
  return QString::asprintf(Tr(format).toUtf8().constData(), args...);
}

}  // namespace tv::app
