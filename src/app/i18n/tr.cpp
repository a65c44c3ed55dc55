#include "app/i18n/tr.h"

namespace tv::app {

QString Tr(const char* text) { return QString::fromUtf8(text); }

}  // namespace tv::app
