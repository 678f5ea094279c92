// The jobs on a group's entries and on the card's fields; see entrystore.h.
#include "clientwindow/entrystore.h"

#include "clientwindow/comun.h"
#include "clientwindow/datos.h"

#include "foundation/appstate.h"
#include "foundation/cambioperfil.h"
#include "foundation/descriptores.h"
#include "platform/base/date.h"
#include "platform/base/errors.h"
#include "platform/db/transaction.h"

namespace clientwindow {

namespace {

using comun::numero;
using foundation::app;
using foundation::readItem;

// Takes the error number from the trap that ran the failed work, so it must be called before that
// trap is cleared or reused.
void fallo(StoreResult& r, const base::ErrorTrap& trap, const QString& message) {
  r.outcome = StoreOutcome::Failed;
  r.error = trap.number();
  r.message = message;
}

}  // namespace

// --- The entry G2 shows -----------------------------------------------------------

StoreResult EntryDeletion::run() {
  StoreResult r;
  // The client table itself is refused here, in whatever case its name is written, and so is a
  // negative row number. Neither reaches the database.
  if (in_.table.compare(QLatin1String("Clientes"), Qt::CaseInsensitive) == 0 || in_.row < 0) {
    r.outcome = StoreOutcome::Refused;
    return r;
  }
  // The starting values matter: if the query itself raises an error, they still read "exists,
  // unchanged", and the chain below reports a failure instead of blaming another workstation.
  bool existe = true, otro = false;
  base::Variant ahora;
  base::ErrorTrap trap;
  const bool hecho = trap.run([&] {
    db::Database& base = app().BaseDatos;
    db::TransactionGuard transaccion(base);
    // The row number alone is no identity: SQLite gives a deleted row's
    // number to the next row of the table.
    // client rows: shown client
    db::Recordset fila = base.OpenRecordset(QStringLiteral("SELECT [Empresa], [Delegacion], %1 FROM %2 WHERE rowid = ?")
                                                .arg(ColumnaSql(in_.table, in_.column), TablaSql(in_.table)),
                                            db::dbOpenSnapshot, {base::Variant(double(in_.row))});
    existe = !fila.EOF();
    if (existe) {
      ahora = fila.Fields(2).Value();
      // The row must still belong to the same company and delegation. The value is compared only
      // when the caller passed the one that was on screen; without it, a changed value does not
      // stop the deletion.
      otro = TextoColumna(fila, QStringLiteral("Empresa")) != in_.empresa ||
             TextoColumna(fila, QStringLiteral("Delegacion")) != in_.delegacion ||
             (in_.seen && !MismoValor(ahora, *in_.seen));
    }
    // Leaves before the DELETE and the commit. The trap sees no error in this case, so the two
    // flags are what carry the result out.
    if (!existe || otro) return;
    base.Execute(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(TablaSql(in_.table)),
                 {base::Variant(double(in_.row))});
    transaccion.commit();
  });
  // The flags are tested before hecho because a run that stopped early on them also counts as
  // done. ChangedElsewhere hands back the value just read, so the caller can show it.
  if (!existe) {
    r.outcome = StoreOutcome::DeletedElsewhere;
    r.message = QString::fromUtf8("Otro puesto ya ha borrado esta entrada.");
  } else if (otro) {
    r.outcome = StoreOutcome::ChangedElsewhere;
    r.now = ahora;
    r.message = QString::fromUtf8("Otro puesto ha cambiado esta entrada mientras usted la veía. No se borró nada.");
  } else if (!hecho) {
    fallo(r, trap, NothingDeletedText(QString::fromUtf8("No se pudo borrar la entrada: "), trap.description()));
  } else {
    r.outcome = StoreOutcome::Done;
  }
  return r;
}

// --- A person off a sector ----------------------------------------------------------

StoreResult SectorPersonRemoval::run() {
  StoreResult r;
  // Pads the sector to two digits to match characters 4 and 5 of the column names: sector 7
  // becomes "07" and matches SGD07 or SPG07, while sector 12 stays "12".
  const QString ss = QStringLiteral("%1").arg(in_.sector, 2, 10, QLatin1Char('0'));
  int quitados = 0;
  base::ErrorTrap trap;
  const bool hecho = trap.run([&] {
    db::Database& base = app().BaseDatos;
    db::TransactionGuard transaccion(base);
    db::Recordset rs = FilasCliente(QStringLiteral("SecSeg"), in_.empresa, in_.delegacion);
    // One client can have several rows, and one person can stand in several columns of the same
    // row, so each row and column is looked at and every match is counted.
    for (; !rs.EOF(); rs.MoveNext()) {
      const db::Fields f = rs.Fields();
      bool cambio = false;
      for (int i = 0; i < f.Count(); ++i) {
        const QString n = f[i].Name();
        const QString clase = n.left(3).toUpper();
        if ((clase != QLatin1String("SGD") && clase != QLatin1String("SPG")) || n.mid(3, 2) != ss) continue;
        if (TextoColumna(rs, n) != in_.person) continue;
        // Edit is opened at the first match in a row and closed by a single Update after its last
        // column, so rows without the person are not written at all.
        if (!cambio) rs.Edit();
        cambio = true;
        rs[n].setValue(base::Variant(QStringLiteral("?")));
        ++quitados;
      }
      if (cambio) rs.Update();
    }
    // Nothing matched, so there is nothing to commit; the zero count becomes DeletedElsewhere
    // below.
    if (quitados == 0) return;
    transaccion.commit();
  });
  // Failure is tested before the count, because quitados may already be above zero when a later
  // row raises the error.
  if (!hecho) {
    fallo(r, trap, QString::fromUtf8("No se pudo quitar a %1 del sector: ").arg(in_.person) + trap.description() +
                       QStringLiteral(". No se cambio nada."));
  } else if (quitados == 0) {
    r.outcome = StoreOutcome::DeletedElsewhere;
    r.message = QString::fromUtf8("Otro puesto ya ha quitado a %1 de este sector.").arg(in_.person);
  } else {
    r.outcome = StoreOutcome::Done;
  }
  return r;
}

// --- A new alert ------------------------------------------------------------------

NewAlertResult NewAlert::run() {
  NewAlertResult r;
  foundation::Perfil& perfil = app().Perfil;
  // The alerts' column named by the field the entry is made from.
  QString clave;
  // Looks through the used slots ("255" marks a free one) for the field of group 1 at the wanted
  // position, and takes its column name from item 10. The search ends at the first non-empty name.
  for (int i = 0; i < foundation::kFieldSlots && clave.isEmpty(); ++i) {
    const QString& d = perfil.DefCampos(i);
    if (d != QLatin1String("255") && readItem(d, 3) == QLatin1String("1") && readItem(d, 2) == in_.position)
      clave = readItem(d, 10);
  }
  const QString E = in_.empresa, D = in_.delegacion;
  bool todas = false;
  base::ErrorTrap trap;
  const bool hecho = trap.run([&] {
    db::Database& base = app().BaseDatos;
    db::TransactionGuard transaccion(base);
    // What the client has and what the list offers are read in the
    // transaction that adds the alert: another workstation's new alert of
    // this client is counted.
    QStringList usados;
    for (db::Recordset rs = FilasCliente(in_.table, E, D); !rs.EOF(); rs.MoveNext()) usados << TextoColumna(rs, clave);
    QStringList lista;
    bool conLista = !in_.listTable.isEmpty();
    if (conLista) {
      // The list has its own trap, so a list that can't be read does not fail the whole job:
      // conLista turns false and the fixed type below is used, without writing to the list.
      base::ErrorTrap lectura;
      conLista = lectura.run([&] {
        const QString t = TablaSql(in_.listTable), c = ColumnaSql(in_.listTable, in_.listColumn);
        db::Recordset rs =
            in_.listOfClient
                ? base.OpenRecordset(
                      // client rows: shown client
                      QStringLiteral("SELECT %1 FROM %2 WHERE [Empresa] = ? AND [Delegacion] = ? ORDER BY %1").arg(c, t),
                      db::dbOpenSnapshot, {base::Variant(E), base::Variant(D)})
                // client rows: lookup list
                : base.OpenRecordset(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(c, t), db::dbOpenSnapshot);
        for (; !rs.EOF(); rs.MoveNext()) lista << TextoColumna(rs, in_.listColumn);
      });
    }
    if (!conLista || lista.isEmpty()) {
      // An empty list gets its first type, which the client is then given.
      r.alert = QStringLiteral("VIP");
      // (Never into the alerts' own table: a row there without a client.)
      if (conLista && in_.listTable.compare(in_.table, Qt::CaseInsensitive) != 0)
        base.Execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)")
                         .arg(TablaSql(in_.listTable), ColumnaSql(in_.listTable, in_.listColumn)),
                     {base::Variant(r.alert)});
      // If the client already has this type, the empty alert leads to the return below, which also
      // skips the commit of the row just put in the list.
      if (usados.contains(r.alert)) r.alert.clear();
    } else {
      // Takes the first type, in the list's sorted order, that the client lacks: with A, B, C
      // offered and A and C in use, the new alert is B.
      for (const QString& v : lista)
        if (!usados.contains(v)) {
          r.alert = v;
          break;
        }
    }
    if (r.alert.isEmpty()) {
      todas = true;
      return;
    }
    // cols and valores grow in step, since each column is paired with its placeholder by position.
    // Three fixed columns plus two defaults give five question marks.
    QStringList cols{ColumnaSql(in_.table, clave), QStringLiteral("[Empresa]"), QStringLiteral("[Delegacion]")};
    db::Params valores{base::Variant(r.alert), base::Variant(E), base::Variant(D)};
    for (int i = 0; i < foundation::kFieldSlots; ++i) {
      const QString& d = perfil.DefCampos(i);
      if (d == QLatin1String("255") || readItem(d, 3) != QLatin1String("1")) continue;
      const QString col = readItem(d, 10);
      // The key column is already in the statement and must not appear twice. Fields of the group
      // whose column is not in this table are skipped, as naming one would make the INSERT fail.
      if (col == clave || !ColumnaExiste(in_.table, col)) continue;
      const QString defecto = readItem(d, 14);
      cols << ColumnaSql(in_.table, col);
      // A default of 01/01/2200 in a field whose item 9 is "0" stands for the current day; any
      // other default is stored as it is written.
      valores << (defecto == QLatin1String("01/01/2200") && readItem(d, 9) == QLatin1String("0")
                      ? base::Variant(base::Date::today())
                      : base::Variant(defecto));
    }
    base.Execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                     .arg(TablaSql(in_.table), cols.join(','), QStringList(cols.size(), QStringLiteral("?")).join(',')),
                 valores);
    transaccion.commit();
  });
  if (!hecho) {
    fallo(r, trap, trap.description());
    // The alert may have been chosen before the error came, so it is cleared: a failed result must
    // not name an alert that was not added.
    r.alert.clear();
  } else if (todas) {
    r.outcome = StoreOutcome::Refused;
    r.message = QStringLiteral("Todos las Alertas estan asignadas,debe crear antes mas Tipos de Alertas");
  } else {
    r.outcome = StoreOutcome::Done;
  }
  return r;
}

// --- A field of the card -----------------------------------------------------------

void AjustarPosiciones(foundation::Perfil& p, const QString& lwDat, bool borrar, bool moverSegmento) {
  if (lwDat.isEmpty()) return;
  base::ErrorTrap trap;
  // The position sits in item 3 of a segment's descriptor but in item 2 of a field's, where item 3
  // is the group.
  const int item = moverSegmento ? 3 : 2;
  const int ranuras = moverSegmento ? foundation::kGroupSlots : foundation::kFieldSlots;
  const auto ranura = [&](int i) -> QString& { return moverSegmento ? p.DefSegmentos(i) : p.DefCampos(i); };
  if (borrar) {
    // The slot is found by its whole text and freed before the shift, so the deleted descriptor is
    // not renumbered. lwDat must not be a reference to that slot, or it would read "255" from here
    // on.
    for (int i = 0; i < ranuras; ++i)
      if (ranura(i) == lwDat) {
        ranura(i) = QStringLiteral("255");
        break;
      }
  }
  const int lugar = numero(readItem(lwDat, item));
  const QString grupo = readItem(lwDat, 3);
  for (int i = 0; i < ranuras; ++i) {
    QString& d = ranura(i);
    if (d == QLatin1String("255")) continue;
    // Field positions count within their group, so fields of other groups keep theirs. Segments
    // form a single sequence.
    if (!moverSegmento && numero(readItem(d, 3)) != numero(grupo)) continue;
    const int actual = numero(readItem(d, item));
    // Deleting position 3 turns 1, 2, 4, 5 into 1, 2, 3, 4. Making room at 3 turns 1, 2, 3, 4 into
    // 1, 2, 4, 5, so a new descriptor must enter the profile after this call, or it is moved too.
    if (actual < lugar) continue;
    trap.run([&] { d = foundation::CambiarDato(d, item, QString::number(borrar ? actual - 1 : actual + 1)); });
  }
}

StoreResult FieldDeletion::run(const std::function<void(int)>& progress) {
  StoreResult r;
  foundation::AppState& s = app();
  const auto avance = [&](int v) {
    if (progress) progress(v);
  };
  const QString& lwite = descriptor_;
  // A field with "31" in item 9 has no column to drop: only its descriptor leaves the profile, and
  // the recordsets stay open.
  const bool conColumna = readItem(lwite, 9) != QLatin1String("31");
  const QString tabla = readItem(lwite, 11), campo = readItem(lwite, 10);
  const QString E = EmpresaActual(), D = DelegacionActual();
  // Client and query text are noted before RsClientes is closed, because the reopening further
  // down depends on them.
  const QString origen = s.RsClientes.isOpen() ? s.RsClientes.Name() : QString();
  const bool deClientes = conColumna && tabla.compare(QStringLiteral("Clientes"), Qt::CaseInsensitive) == 0;
  base::ErrorTrap trap;
  if (conColumna) {
    avance(30);
    if (s.RsAux.isOpen()) trap.run([&] { s.RsAux.Close(); });
    if (deClientes && s.RsClientes.isOpen()) trap.run([&] { s.RsClientes.Close(); });
    avance(50);
  }
  // The column and the profile go together: both or neither, whenever the
  // program stops.
  bool yaBorrada = false;
  // Forgets any error from closing the recordsets, so that the number and text reported later
  // belong to the deletion.
  trap.clear();
  const bool borrado = trap.run([&] {
    foundation::CambiarTablasYPerfil([&] {
      if (conColumna) {
        if (!ColumnaExiste(tabla, campo)) {
          yaBorrada = true;
          // Raising the error leaves the block before the profile is touched, so positions are not
          // shifted for a field already gone.
          base::raise(3265);
        }
        s.BaseDatos.TableDefs()[tabla].Fields().Delete(campo);
      }
      AjustarPosiciones(s.Perfil, lwite, true, false);
    });
  });
  // Runs whether or not the deletion worked, since the list was closed in both cases. Its separate
  // trap keeps an error here from replacing the deletion's own.
  if (deClientes) {
    avance(70);
    // The client list keeps its rows; the current client stays current.
    base::ErrorTrap reapertura;
    reapertura.run([&] {
      // The query text holds no parameter values, so one with a "?" can't be opened again from its
      // text alone; the list then falls back to the current client's row.
      const bool conParametros = origen.contains(QLatin1Char('?'));
      s.RsClientes = !origen.isEmpty() && !conParametros
                         ? s.BaseDatos.OpenRecordset(origen, db::dbOpenDynaset)
                         : s.BaseDatos.OpenRecordset(
                               // client rows: shown client
                               QStringLiteral("SELECT * FROM [Clientes] WHERE [Empresa] = ? AND [Delegacion] = ?"),
                               db::dbOpenDynaset, {base::Variant(E), base::Variant(D)});
      s.RsClientes.FindFirst(QStringLiteral("[Empresa] = ? AND [Delegacion] = ?"), {base::Variant(E), base::Variant(D)});
    });
  }
  // Comes before the general failure test because the error raised for a missing column also
  // leaves borrado false.
  if (yaBorrada || s.PerfilEnConflicto) {
    r.outcome = StoreOutcome::ChangedElsewhere;
    r.error = trap.number();
    // A collision of the profile has been told by its save.
    if (yaBorrada) r.message = QString::fromUtf8("Otro puesto ya ha borrado este campo. No se cambió nada.");
    return r;
  }
  // Success is not taken from the trap alone: the column is looked up again, and if it is still
  // there the result is a failure.
  if (!borrado || (conColumna && ColumnaExiste(tabla, campo))) {
    fallo(r, trap, QStringLiteral("No fue posible borrar el campo,asegurese que nadie este trabajando con La Velnaris"));
    return r;
  }
  avance(100);
  r.outcome = StoreOutcome::Done;
  return r;
}

}  // namespace clientwindow
