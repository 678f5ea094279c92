// What a new entry's grid gets in the record editor and in the register: the
// one copy of the date, seconds, height and card-table rules, and the two
// points where the windows differ (the range of the drawn seconds, minutes
// drawn onto the working day's start).
#include "designer/newentry.h"

#include "designer/editorescelda.h"
#include "foundation/descriptores.h"
#include "foundation/modelodescriptores.h"
#include "foundation/perfil.h"
#include "platform/base/date.h"
#include "platform/ui/form.h"
#include "platform/ui/recordgrid.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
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

namespace {

// A column's row of the two windows' grids, built by the one construirFila:
// which list captions each window underlines, and the heights up to the limit.
class EntryRow : public ::testing::Test {
protected:
  // A descriptor whose item n (counted from the right, as descriptors are
  // read) is items[n]; the others empty.
  static QString descriptor(std::map<int, QString> items) {
    const int last = items.empty() ? 0 : items.rbegin()->first;
    QStringList parts;
    for (int n = last; n >= 1; --n) parts << items[n];
    return parts.join(QLatin1Char(','));
  }
  // Column 0 of tab (0, 0): its type, caption, parameters and layout.
  foundation::ColumnaPerfil column(quint8 type, const QString& caption, const QString& params, bool widened = false) {
    perfil.TipoColumnas(0, 0, 0) = type;
    perfil.NombreColumnas(0, 0, 0) = QStringLiteral("Campo,") + caption;
    perfil.ParamColumnas(0, 0, 0) = params;
    perfil.DefColumnas(0, 0, 0) = descriptor({{1, "1000"}, {2, widened ? "1" : "0"}, {3, "1"}});
    return {perfil, 0, 0, 0};
  }
  void build(const foundation::ColumnaPerfil& col, const designer::RowRule& rule, const QString& value = {}) {
    designer::construirFila(grid, perfil, col, 0, rule, [&] {
      EXPECT_EQ(grid.Row(), 0);
      EXPECT_EQ(grid.Col(), designer::kColValor) << "the value is filled in its own cell";
      grid.setTextMatrix(0, designer::kColValor, value);
    });
  }
  void SetUp() override {
    grid.setCols(4);
    grid.setRows(2);
    grid.setColWidth(designer::kColTitulo, 2700);
    grid.setColWidth(designer::kColValor, 5350);
  }
  // A height as the grid keeps it (whole pixels): row 1 is spare.
  int asKept(int twips) {
    grid.setRowHeight(1, twips);
    return grid.RowHeight(1);
  }
  foundation::Perfil perfil;
  ui::Form form{"Editor"};
  ui::RecordGrid grid{&form, "Dat"};
};

TEST_F(EntryRow, EachWindowUnderlinesTheListCaptionsItsRuleNames) {
  struct Case {
    const char* kind;
    bool cardTable;  // a card field takes its values from the list's table
    bool editor, reg;
  } cases[] = {
      {"2", true, true, false},  // a list of values: the editor whatever its table
      {"2", false, true, true},
      {"1", true, false, false},
      {"1", false, true, true},
      {"0", false, false, false},  // a catalogue
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + (c.cardTable ? " card table" : ""));
    std::map<int, QString> items;
    items[11] = c.cardTable ? QStringLiteral("Estados") : QStringLiteral("Otra");
    perfil.DefCampos(0) = descriptor(items);
    const foundation::ColumnaPerfil col = column(30, "Estado", descriptor({{5, "Estados"}, {7, c.kind}}));
    for (const auto& [rule, underlined] : {std::pair{designer::kRecordEditorRows, c.editor},
                                           std::pair{designer::kRegisterRows, c.reg}}) {
      grid.setRow(0);
      grid.setCol(designer::kColTitulo);
      grid.setCellFontUnderline(false);
      build(col, rule);
      EXPECT_EQ(grid.cellFont(0, designer::kColTitulo).Underline, underlined)
          << (rule.valuesListAlwaysUnderlined ? "record editor" : "register");
      EXPECT_TRUE(grid.cellFont(0, designer::kColTitulo).Bold);
    }
  }
}

TEST_F(EntryRow, HeightsFromTheCaptionAndTheValueUpToTheLimit) {
  const QString longCaption(200, QLatin1Char('c'));  // needs 2889 twips
  const QString longMemo(500, QLatin1Char('m'));     // needs 2804 twips
  struct Case {
    const char* what;
    quint8 type;
    QString caption, value;
    bool widened;
    int editor, reg;
  } cases[] = {
      {"a short caption", 1, "Asunto", "x", false, 400, 400},
      {"a caption of 60 characters", 1, QString(60, QLatin1Char('c')), "", false, 867, 867},
      {"a caption past the limit", 1, longCaption, "", false, 2300, 2300},
      {"a short memo", 2, "Notas", "corto", false, 1000, 1000},
      {"a widened text with three returns", 1, "Asunto", "a\rb\rc\rd", true, 939, 939},
      // The row stands at the limit when the value is measured: it stays
      // there, not cut to the memo's 1000.
      {"a long memo under a long caption", 2, longCaption, longMemo, false, 2300, 2300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const foundation::ColumnaPerfil col = column(c.type, c.caption, QString(), c.widened);
    build(col, designer::kRecordEditorRows, c.value);
    EXPECT_EQ(grid.RowHeight(0), asKept(c.editor)) << "record editor";
    build(col, designer::kRegisterRows, c.value);
    EXPECT_EQ(grid.RowHeight(0), asKept(c.reg)) << "register";
    EXPECT_EQ(grid.TextMatrix(0, designer::kColTitulo), c.caption);
    EXPECT_EQ(grid.TextMatrix(0, designer::kColCampo), "Campo");
    EXPECT_EQ(grid.TextMatrix(0, designer::kColNumero), "0");
  }
}

}  // namespace
