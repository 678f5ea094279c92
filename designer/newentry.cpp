// What both entry windows put into a new entry's grid: dates, heights, the
// card-table test, the rows, and the columns a window does not show.
#include "designer/newentry.h"

#include "designer/campocolumna.h"
#include "designer/editorescelda.h"
#include "foundation/cambioperfil.h"
#include "foundation/modelodescriptores.h"
#include "foundation/perfil.h"
#include "platform/base/date.h"
#include "platform/base/errors.h"
#include "platform/files/records.h"
#include "platform/ui/recordgrid.h"

#include <memory>

#include <QRandomGenerator>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace designer {

namespace {

// An empty draw falls back to the system's generator; a caller that passes its own gets repeatable
// dates.
double drawn(const RandomDraw& draw) { return draw ? draw() : QRandomGenerator::global()->generateDouble(); }

// Halves to even, as the system rounds.
int rounded(double x) { return int(std::nearbyint(x)); }

}  // namespace

// "8:30" gives 8 and 30, while "8" and "8:30:00" are refused. hora and minutos may have been
// written even when the result is false. "8:75" passes, and fechaNueva deals with it.
bool readWorkingDay(const QString& jornada, int& hora, int& minutos) {
  const QStringList partes = jornada.trimmed().split(QLatin1Char(':'));
  if (partes.size() != 2) return false;
  bool h = false, m = false;
  hora = partes[0].trimmed().toInt(&h);
  minutos = partes[1].trimmed().toInt(&m);
  return h && m && hora >= 0 && minutos >= 0;
}

int segundosNuevos(int most, const RandomDraw& draw) {
  int s;
  // With most at 55 a draw of 0.02 gives 1.1, rounds to 1 and is drawn again; 0.5 gives 27.5 and
  // becomes 28. A draw that kept returning 0.02 would never leave the loop.
  do s = rounded(drawn(draw) * most);
  while (s == 1);
  return s;
}

QString fechaNueva(const foundation::ColumnaPerfil& col, const QString& jornada, const NewDateRule& rule,
                   const RandomDraw& draw) {
  const base::Date dia = DesplazarFecha(0, base::Date::today(), col.param(foundation::item_fecha::Desfase));
  // The seconds are drawn before the extra minutes, so a caller's own sequence of numbers is used
  // up in that order.
  const int segundos = segundosNuevos(rule.mostSeconds, draw);
  int hora = 0, minutos = 0;
  if (col.paramMarca(foundation::item_fecha::Avisos)) {
    if (!readWorkingDay(jornada, hora, minutos)) return dia.general();
    // The minutes are not carried over: a start of "8:55" with 7 minutes drawn comes to 62, and
    // the test below then leaves the date alone.
    if (rule.mostExtraMinutes > 0) minutos += rounded(drawn(draw) * rule.mostExtraMinutes);
  } else {
    const base::Date ahora = base::Date::now();
    hora = ahora.hour();
    minutos = ahora.minute();
  }
  if (hora > 23 || minutos > 59) return dia.general();
  return base::Date::fromParts(dia.year(), dia.month(), dia.day(), hora, minutos, segundos).general();
}

int alturaTexto(const QString& texto, int ancho, int porCaracter) {
  if (ancho <= 0 || porCaracter <= 0) return 0;
  // A cell 2600 wide at 130 a character holds 20 characters, so 60 characters need 900. Parts of a
  // line count as well: 30 characters need 450, not 600.
  return rounded(double(texto.size()) / (double(ancho) / double(porCaracter)) * 300.0);
}

bool tablaDeFicha(const foundation::Perfil& perfil, const QString& tabla) {
  // Free slots are passed over before their items are read. The table's name has to match in case
  // too.
  for (int i = 0; i < foundation::kFieldSlots; ++i)
    if (perfil.DefCampos(i) != foundation::kSlotLibre &&
        foundation::dato(perfil.DefCampos(i), foundation::item_campo::Tabla) == tabla)
      return true;
  return false;
}

namespace {
// The height a row of `alto` gets from a text that needs `necesario`: none
// (0) when the row is high enough.
int alturaNueva(int alto, int necesario) { return necesario > alto ? std::min(necesario, kEntryRowMaxHeight) : 0; }
}  // namespace

void construirFila(ui::RecordGrid& Dat, const foundation::Perfil& perfil, const foundation::ColumnaPerfil& col,
                   int fila, const RowRule& rule, const std::function<void()>& valor) {
  using namespace foundation;
  Dat.setRowHeight(fila, kEntryRowHeight);
  const QString titulo = col.titulo();
  Dat.setTextMatrix(fila, kColTitulo, titulo);
  // The font settings below act on the current cell, so the caption cell has to be current first.
  Dat.setRow(fila);
  Dat.setCol(kColTitulo);
  if (col.tipo() == tipo_columna::Lista) {
    const QString clase = col.param(item_lista::Clase);
    const bool deValores = clase == QLatin1String("2"), relacionada = clase == QLatin1String("1");
    if ((deValores && rule.valuesListAlwaysUnderlined) ||
        ((deValores || relacionada) && !tablaDeFicha(perfil, col.param(item_lista::TablaOrigen))))
      Dat.setCellFontUnderline(true);
  }
  // A caption that needs 900 lifts the row from 400 to 900, one that needs 3000 stops at 2300, and
  // one that needs 350 gives 0 and leaves the row alone.
  if (const int alto = alturaNueva(Dat.RowHeight(fila), alturaTexto(titulo, Dat.ColWidth(kColTitulo), 130)))
    Dat.setRowHeight(fila, alto);
  Dat.setCellFontBold(true);
  // valor gets no position and works on the current cell, so the value cell is made current before
  // it is called.
  Dat.setRow(fila);
  Dat.setCol(kColValor);
  if (valor) valor();
  Dat.setTextMatrix(fila, kColCampo, col.campo());
  Dat.setTextMatrix(fila, kColNumero, QString::number(fila));
  // valor may have moved the current cell, so it is set again; the caller finds the value cell
  // current.
  Dat.setRow(fila);
  Dat.setCol(kColValor);
  if (col.tipo() == tipo_columna::Memo || col.ampliar()) {
    // Read after valor has run, since the height depends on the text it put in.
    const QString texto = Dat.TextMatrix(fila, kColValor);
    // Each carriage return adds a whole line of 300 to the height worked out from the length, so
    // two of them add 600.
    const int necesario = alturaTexto(texto, Dat.ColWidth(kColValor), 100) + 300 * int(texto.count(QChar(13)));
    if (const int alto = alturaNueva(Dat.RowHeight(fila), necesario))
      Dat.setRowHeight(fila, alto);
    else if (col.tipo() == tipo_columna::Memo)
      Dat.setRowHeight(fila, kEntryMemoRowHeight);
  }
}

UnshownColumns::UnshownColumns(db::Database base, const db::Fields& fields, const QString& table, int sector, int tab,
                               const QStringList& shown, const QString& profilePath)
    : base_(base), table_(table) {
  using namespace foundation;
  const auto same = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; };
  QStringList unshown;
  for (int i = 0; i < fields.Count(); ++i) {
    const QString field = fields[i].Name();
    // These two fields are never counted as unshown, so fill leaves them to whoever stores the
    // entry.
    if (same(field, QStringLiteral("Empresa")) || same(field, QStringLiteral("Delegacion")) ||
        shown.contains(field, Qt::CaseInsensitive))
      continue;
    unshown << field;
  }
  // Every field shown: the profile is not read at all.
  if (unshown.isEmpty()) return;
  auto profile = std::make_unique<Perfil>();
  // A profile that cannot be decoded or is not plausible leaves columns_ empty, and fill then
  // changes nothing.
  if (!files::decodeRecord(LeerPerfilConfirmado(base_, profilePath), *profile) || !PerfilPosible(*profile)) return;

  const auto tabOfTable = [&](int s, int t) {
    // The bounds are tested before the tab is looked at, so a sector or tab of -1 is simply no
    // match and leads to the search.
    return s >= 0 && s < kSectorSlots && t >= 0 && t < kTabSlots && same(ApartadoPerfil{*profile, s, t}.tabla(), table);
  };
  int s = sector, t = tab;
  if (!tabOfTable(s, t)) {
    s = -1;
    // s doubles as the found mark: once it is 0 or more both loops stop, so the first matching tab
    // wins.
    for (int i = 0; i < kSectorSlots && s < 0; ++i)
      for (int j = 0; j < kTabSlots && s < 0; ++j)
        if (tabOfTable(i, j)) s = i, t = j;
    if (s < 0) return;
  }
  const ApartadoPerfil apartado{*profile, s, t};
  for (int c = 0; c < apartado.columnas(); ++c) {
    const ColumnaPerfil col = apartado.columna(c);
    const QString field = col.campo();
    // A field of the table that has no column on this tab is left out, as there are no items to
    // work its value out from.
    if (field.isEmpty() || !unshown.contains(field, Qt::CaseInsensitive)) continue;
    columns_.push_back({field, col.parametros(), col.tipo()});
  }
}

void UnshownColumns::fill(db::Recordset& rs) const {
  // A date counted from a field the row lacks is left empty, as the column's
  // filling leaves it.
  const auto row = [&](const QString& field) {
    // A field the row lacks reads as Null here and does not end the filling with an error.
    base::ErrorTrap trap;
    return trap.value([&] { return rs[field].Value(); }, base::Variant::null());
  };
  // Goes in the tab's column order, so a column can count from one filled before it. When
  // ValorFilaNueva gives no value the field is not touched.
  for (const Column& c : columns_) {
    base::Variant value;
    if (ValorFilaNueva(base_, table_, c.field, c.type, c.params, row, value)) rs[c.field].setValue(value);
  }
}

}  // namespace designer
