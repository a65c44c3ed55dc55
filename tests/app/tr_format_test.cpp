// Translated texts with values: numbered placeholders filled in one pass, and
// a translation that does not fit its English text is not used.
#include <QtTest>
#include <map>
#include <string>

#include "app/i18n/tr.h"

using namespace tv::app;

class TrFormatTest : public QObject {
  Q_OBJECT

  std::map<std::string, QString> translations_;

 private slots:
  void init() {
    translations_.clear();
    SetTrLookup([this](const char* english) {
      const auto it = translations_.find(english);
      return it == translations_.end() ? QString() : it->second;
    });
  }
  void cleanup() { SetTrLookup(nullptr); }

  // Without a translation the English text is filled as the printf-style
  // formats filled it: integers in decimal, fractions as "%.Nf" wrote them.
  void EnglishTextsKeepTheirOutput() {
    QCOMPARE(TrFormat("L%1:(R%2,G%3,B%4)", -1, uint8_t{255}, uint8_t{0}, uint8_t{7}),
             QStringLiteral("L-1:(R255,G0,B7)"));
    QCOMPARE(
        TrFormat("(%1,%2) RGB(%3,%4,%5) CMYK(%6,%7,%8,%9) D%10", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10),
        QStringLiteral("(1,2) RGB(3,4,5) CMYK(6,7,8,9) D10"));
    QCOMPARE(TrFormat("%1:%2 sec", std::string("Save"), FixedText(0.125, 2)),
             QStringLiteral("Save:0.13 sec"));
    QCOMPARE(FixedText(-0.04, 1), QStringLiteral("-0.0"));
    QCOMPARE(FixedText(1234.56789, 3), QStringLiteral("1234.568"));
    QCOMPARE(TrFormat("[ %1 ] No Mask Data!", std::string("Ebene \xC3\xBC")),
             QStringLiteral("[ Ebene \u00FC ] No Mask Data!"));
  }

  // Values are text, never formats: a layer named "%2 %s %n" is shown as it
  // is, whatever its position among the values.
  void ValuesAreNeverReadAsFormats() {
    QCOMPARE(TrFormat("Crop [ %1 ] (%2,%3)", std::string("%2 %s %n %1"), 10, 20),
             QStringLiteral("Crop [ %2 %s %n %1 ] (10,20)"));
    QCOMPARE(TrFormat("%1%2", QStringLiteral("%"), QStringLiteral("1")), QStringLiteral("%1"));
  }

  // Hostile or careless translations: a placeholder dropped, one added that
  // has no value, printf specifiers, two digits where one was meant, an empty
  // text. None of them crashes or shows a wrong value.
  void HostileTranslations() {
    struct Case {
      const char* english;
      QString translation;
      QString expected;
    };
    const Case cases[] = {
        // Reordered placeholders are the point of numbering them.
        {"Crop [ %1 ] (%2,%3)?", "(%2,%3): [ %1 ] zuschneiden?", "(4,5): [ Mist ] zuschneiden?"},
        {"Crop [ %1 ] (%2,%3)?", "[ %1 ] %1 (%2,%3)", "[ Mist ] Mist (4,5)"},
        // Dropped, out of range, or a two-digit number with no value.
        {"Crop [ %1 ] (%2,%3)?", "[ %1 ] zuschneiden?", "Crop [ Mist ] (4,5)?"},
        {"Crop [ %1 ] (%2,%3)?", "[ %1 ] (%2,%3) %4", "Crop [ Mist ] (4,5)?"},
        {"Crop [ %1 ] (%2,%3)?", "[ %1 ] (%2,%30)", "Crop [ Mist ] (4,5)?"},
        // The old specifiers are plain text now; with the placeholders
        // right, they show as written instead of reading memory.
        {"Crop [ %1 ] (%2,%3)?", "%s%s%n [ %1 ] (%2,%3)", "%s%s%n [ Mist ] (4,5)"},
        {"Crop [ %1 ] (%2,%3)?", "%s (%d,%d)", "Crop [ Mist ] (4,5)?"},
        {"Crop [ %1 ] (%2,%3)?", "", "Crop [ Mist ] (4,5)?"},
        {"Crop [ %1 ] (%2,%3)?", "%", "Crop [ Mist ] (4,5)?"},
        {"Crop [ %1 ] (%2,%3)?", "[ %1 ] (%2,%3)%", "[ Mist ] (4,5)%"},
    };
    for (const Case& c : cases) {
      translations_[c.english] = c.translation;
      QCOMPARE(TrFormat(c.english, std::string("Mist"), 4, 5), c.expected);
    }
  }

  // A translation that fits is used, also for texts without values.
  void FittingTranslationIsUsed() {
    translations_["Delete [ %1 ]?"] = QStringLiteral("[ %1 ] l\u00F6schen?");
    translations_["Error"] = QStringLiteral("Fehler");
    QCOMPARE(TrFormat("Delete [ %1 ]?", "Mist"), QStringLiteral("[ Mist ] l\u00F6schen?"));
    QCOMPARE(Tr("Error"), QStringLiteral("Fehler"));
    QCOMPARE(Tr("Close"), QStringLiteral("Close"));
  }
};

QTEST_MAIN(TrFormatTest)
#include "tr_format_test.moc"
