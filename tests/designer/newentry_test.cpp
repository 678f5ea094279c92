// What a new entry's grid gets in the record editor and in the register: the
// one copy of the date, seconds, height and card-table rules, and the two
// points where the windows differ (the range of the drawn seconds, minutes
// drawn onto the working day's start).
#include "designer/newentry.h"

#include "foundation/descriptores.h"
#include "foundation/modelodescriptores.h"
#include "foundation/perfil.h"
#include "platform/base/date.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace {

using designer::kRecordEditorDates;
using designer::kRegisterDates;

// Draws that answer the given numbers in turn.
designer::RandomDraw drawsOf(std::deque<double> values) {
  auto queue = std::make_shared<std::deque<double>>(std::move(values));
  return [queue] {
    EXPECT_FALSE(queue->empty()) << "more draws than the case gave";
    if (queue->empty()) return 0.0;
    const double v = queue->front();
    queue->pop_front();
    return v;
  };
}

QString todayAt(int hour, int minute, int second) {
  const base::Date d = base::Date::today();
  return base::Date::fromParts(d.year(), d.month(), d.day(), hour, minute, second).general();
}

TEST(NewEntrySeconds, RangeOfEachWindowAndNeverTheDoneMark) {
  struct Case {
    int most;
    std::deque<double> draws;
    int seconds;
  } cases[] = {
      {kRecordEditorDates.mostSeconds, {0.9999}, 55},
      {kRegisterDates.mostSeconds, {0.9999}, 50},
      // 1 is the done mark: drawn again.
      {kRecordEditorDates.mostSeconds, {1.0 / 55, 0.4}, 22},
      {kRegisterDates.mostSeconds, {0.02, 0.025, 0.0}, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(designer::segundosNuevos(c.most, drawsOf(c.draws)), c.seconds) << c.most;
}

class NewEntryDate : public ::testing::Test {
protected:
  foundation::Perfil perfil;
  // Column 0 raises agenda reminders, column 1 is a plain date; both today.
  void SetUp() override {
    perfil.ParamColumnas(0, 0, 0) = QStringLiteral("1,+0");
    perfil.ParamColumnas(0, 0, 1) = QStringLiteral("0,+0");
  }
  foundation::ColumnaPerfil agenda() const { return {perfil, 0, 0, 0}; }
};

TEST_F(NewEntryDate, AnAgendaDateStartsAtTheWorkingDayAsEachWindowDrawsIt) {
  struct Case {
    const char* jornada;
    designer::NewDateRule rule;
    std::deque<double> draws;  // seconds, then the editor's minutes
    QString expected;
  } cases[] = {
      {"08:00", kRecordEditorDates, {0.9999, 0.9999}, todayAt(8, 10, 55)},
      {"08:00", kRegisterDates, {0.9999}, todayAt(8, 0, 50)},
      {"08:30", kRecordEditorDates, {0.5, 0.3}, todayAt(8, 33, 28)},
      // Minutes that come to 60 or more make no time: the date alone.
      {"08:55", kRecordEditorDates, {0.5, 0.9999}, base::Date::today().general()},
      {"08:55", kRegisterDates, {0.5}, todayAt(8, 55, 25)},
      {"08:75", kRegisterDates, {0.5}, base::Date::today().general()},
      {"24:00", kRecordEditorDates, {0.5, 0.0}, base::Date::today().general()},
      {"", kRecordEditorDates, {0.5}, base::Date::today().general()},
      {"", kRegisterDates, {0.5}, base::Date::today().general()},
  };
  for (const Case& c : cases)
    EXPECT_EQ(designer::fechaNueva(agenda(), QString::fromUtf8(c.jornada), c.rule, drawsOf(c.draws)), c.expected)
        << c.jornada << " " << c.rule.mostSeconds;
}

TEST_F(NewEntryDate, APlainDateTakesTheCurrentTimeWhateverTheWorkingDay) {
  const QString text = designer::fechaNueva({perfil, 0, 0, 1}, QStringLiteral("garbage"), kRegisterDates,
                                            drawsOf({0.9999}));
  EXPECT_TRUE(text.startsWith(base::Date::today().general() + QLatin1Char(' '))) << text.toStdString();
  EXPECT_TRUE(text.endsWith(QLatin1String(":50"))) << text.toStdString();
}

TEST(NewEntryHeight, ACellsWidthIsDividedAsARealNumber) {
  const QString sixty(60, QLatin1Char('x'));
  // 2700 twips hold 20.77 characters of 130 twips: 60 of them need 867
  // twips, not the 900 that 20 whole characters a line would give.
  EXPECT_EQ(designer::alturaTexto(sixty, 2700, 130), 867);
  EXPECT_EQ(designer::alturaTexto(QString(10, QLatin1Char('x')), 5000, 100), 60);
  EXPECT_EQ(designer::alturaTexto(sixty, 0, 130), 0);
  EXPECT_EQ(designer::alturaTexto(sixty, 100, 130), 23400);  // less than a character a line
}

TEST(NewEntryCardTable, OnlyAFieldInUseNamesItsTable) {
  foundation::Perfil perfil;
  for (int i = 0; i < foundation::kFieldSlots; ++i) perfil.DefCampos(i) = foundation::kSlotLibre;
  perfil.DefCampos(7) = foundation::CambiarDato(QString(14, QLatin1Char(',')), foundation::item_campo::Tabla,
                                                QStringLiteral("Provincias"));
  EXPECT_TRUE(designer::tablaDeFicha(perfil, QStringLiteral("Provincias")));
  EXPECT_FALSE(designer::tablaDeFicha(perfil, QStringLiteral("Paises")));
  EXPECT_FALSE(designer::tablaDeFicha(perfil, QString()));
}

}  // namespace
