// The client window's store jobs; see clientstore.h. Each job writes inside
// one db::TransactionGuard, reads again there what the card showed, and
// leaves on any failure the database as it was; the result carries the text
// the user is told. Failures raised inside a transaction take their texts
// from the string table.
#include "clientwindow/clientstore.h"

#include "clientwindow/datos.h"

#include "foundation/abrirbase.h"
#include "foundation/appstate.h"
#include "foundation/codigos.h"
#include "foundation/descriptores.h"
#include "foundation/primercliente.h"
#include "foundation/clientrenames.h"
#include "foundation/secseg.h"
#include "foundation/tablas.h"
#include "foundation/textos.h"
#include "foundation/windowtable.h"
#include "platform/base/date.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/db/transaction.h"

namespace clientwindow {

namespace {

using foundation::app;
using foundation::readItem;

constexpr int kMayorNumero = 999998;
// The string table's texts of the failures raised inside the jobs'
// transactions, and of a key some client has.
constexpr int kTextoClienteCambiado = 3720, kTextoNombreExiste = 3721, kTextoClienteSinNombre = 3722;

QString comoTexto(const base::Variant& v) { return v.isNull() || v.isEmpty() ? QString() : v.text(); }

// The column's value of one row as the database holds it now; existe says
// whether the row is still there.
base::Variant valorGuardado(const QString& tabla, qint64 fila, const QString& columna, bool& existe) {
  db::Recordset rs = app().BaseDatos.OpenRecordset(
      // client rows: shown client
      QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(ColumnaSql(tabla, columna), TablaSql(tabla)),
      db::dbOpenSnapshot, {base::Variant(double(fila))});
  existe = !rs.EOF();
  return existe ? rs.Fields(0).Value() : base::Variant();
}

// Whether the row of that table still holds every (column, text) of its key.
bool tieneClave(const QString& tabla, qint64 fila, const QList<QPair<QString, QString>>& clave) {
  if (clave.isEmpty()) return true;
  QStringList columnas;
  for (const auto& [columna, valor] : clave) columnas << ColumnaSql(tabla, columna);
  db::Recordset rs = app().BaseDatos.OpenRecordset(
      // client rows: shown client
      QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(columnas.join(QStringLiteral(", ")), TablaSql(tabla)),
      db::dbOpenSnapshot, {base::Variant(double(fila))});
  if (rs.EOF()) return false;
  for (int i = 0; i < clave.size(); ++i)
    if (comoTexto(rs.Fields(i).Value()) != clave[i].second) return false;
  return true;
}

// Whether the client the card showed was renamed by the program since the
// card read it: by the renames recorded, never by the values its row holds.
bool renombradoDesde(const ValueStoreInput& in) {
  if (in.clientRow < 0) return false;
  return foundation::FindClientNow(app().BaseDatos, in.empresa, in.delegacion, {in.clientRow, in.renamesSeen}).state ==
         foundation::ClientNow::State::Renamed;
}

// What the user is told when another workstation was first.
QString textoOtroPuesto(bool borrado, const QString& ahora) {
  return borrado ? QString::fromUtf8("Otro puesto ha borrado estos datos mientras usted los editaba. No se "
                                     "guardó su cambio.")
                 : QString::fromUtf8("Otro puesto ha cambiado este dato mientras usted lo editaba; ahora es: ") +
                       ahora + QString::fromUtf8(". No se guardó su cambio.");
}

void otroPuesto(StoreResult& r, bool borrado, const base::Variant& ahora, const QString& mostrado) {
  r.outcome = borrado ? StoreOutcome::DeletedElsewhere : StoreOutcome::ChangedElsewhere;
  r.now = ahora;
  r.message = textoOtroPuesto(borrado, mostrado);
}

void fallo(StoreResult& r, const base::ErrorTrap& trap, const QString& message) {
  r.outcome = StoreOutcome::Failed;
  r.error = trap.number();
  r.message = message;
}

// Runs accion on every place of the client key in one transaction; a
// failure rolls everything back and is raised, paso naming its table.
// antes runs first, inside the same transaction.
void enCadaLugar(QString& paso, const KeyProgress& progreso,
                 const std::function<void(db::Database&, const LugarClave&)>& accion,
                 const std::function<void(db::Database&)>& antes = {}) {
  db::Database& base = app().BaseDatos;
  db::TransactionGuard transaccion(base);
  if (antes) antes(base);
  const QList<LugarClave> lugares = LugaresDeLaClave();
  for (int k = 0; k < lugares.size(); ++k) {
    paso = lugares[k].tabla;
    if (progreso.table) progreso.table(paso);
    accion(base, lugares[k]);
    if (progreso.done) progreso.done(100 * (k + 1) / lugares.size());
  }
  transaccion.commit();
}

db::Recordset abrirCliente(const QString& E, const QString& D) {
  return app().BaseDatos.OpenRecordset(
      // client rows: shown client
      QStringLiteral("SELECT * FROM [Clientes] WHERE [Empresa] = ? AND [Delegacion] = ?"), db::dbOpenDynaset,
      {base::Variant(E), base::Variant(D)});
}

}  // namespace

QString NothingDeletedText(const QString& lead, const QString& description) {
  QString texto = lead + description;
  if (texto.endsWith(QLatin1Char('.'))) texto.chop(1);
  return texto + QStringLiteral(". No se borro nada.");
}

void AvisarOutlook(quint8 modo, const QString& empresa, const QString& delegacion, const QString& nuevaEmpresa,
                   const QString& nuevaDelegacion) {
  foundation::AvisoOutlook aviso;
  aviso.modo = modo;
  const base::Variant hoy(base::Date::today());
  aviso.nuevaFecha = aviso.vencimiento = aviso.nuevaFechaRegistro = aviso.fechaRegistro = hoy;
  aviso.empresa = empresa;
  aviso.delegacion = delegacion;
  aviso.nuevaEmpresa = nuevaEmpresa;
  aviso.nuevaDelegacion = nuevaDelegacion;
  foundation::ModificarAvisoOutlook(aviso);
}

// --- Client numbers --------------------------------------------------------------

QString FreeClientNumber(const QString& nrCliente) {
  db::Database& base = app().BaseDatos;
  const auto usado = [&](const QString& n) {
    // client rows: count
    db::Recordset rs = base.OpenRecordset(QStringLiteral("SELECT [NrCliente] FROM [Clientes] WHERE [NrCliente] = ?"),
                                          db::dbOpenSnapshot, {base::Variant(n)});
    return !rs.EOF();
  };
  if (nrCliente.isEmpty() || nrCliente == QLatin1String("0")) {
    // client rows: count
    db::Recordset cuenta = base.OpenRecordset(QStringLiteral("SELECT COUNT(*) AS n FROM [Clientes]"), db::dbOpenSnapshot);
    qint64 n = qint64(cuenta.Fields(0).Value().toDouble()) + 1;
    while (n <= kMayorNumero && usado(QString::number(n))) ++n;
    return n <= kMayorNumero ? QString::number(n) : QStringLiteral("0");
  }
  if (!usado(nrCliente)) return nrCliente;
  // A client may keep or type again its own number (numbers compare as texts).
  const QString propio = TextoColumna(app().RsClientes, QStringLiteral("NrCliente"));
  return propio == nrCliente ? nrCliente : QStringLiteral("0");
}

// --- One value of the card ------------------------------------------------------

StoreResult ValueStore::run() {
  StoreResult r;
  // The row is read again inside the write: when its value is no longer the
  // one the user saw, nothing is written. A typed client number is checked
  // there too, so two workstations never both take it.
  bool existe = true, otro = false, numeroUsado = false, renombrado = false;
  base::Variant ahora;
  base::ErrorTrap trap;
  const bool guardado = trap.run([&] {
    db::Recordset rs;
    if (!in_.cloneRow) {
      rs = in_.row;
    } else {
      if (!in_.row.isOpen() || in_.row.EOF()) throw base::RuntimeError(3021);
      rs = in_.row.Clone();
      rs.setBookmark(in_.row.Bookmark());
    }
    const qint64 id = rs.RowId();
    db::Database& base = app().BaseDatos;
    db::TransactionGuard transaccion(base);
    ahora = valorGuardado(in_.table, id, in_.column, existe);
    if (existe && !tieneClave(in_.table, id, in_.rowKey)) {
      existe = false;
      renombrado = renombradoDesde(in_);
    } else if (existe && in_.clientRow >= 0) {
      // The same key is another client when the card's was deleted since
      // and made again under its name on its row.
      existe = foundation::FindClientNow(base, in_.empresa, in_.delegacion, {in_.clientRow, in_.renamesSeen}).state ==
               foundation::ClientNow::State::Same;
    }
    if (!existe || (in_.seen && !MismoValor(ahora, *in_.seen))) {
      otro = true;
    } else if (in_.clientNumber) {
      // Checked when it is not the number stored (one "Generar un codigo de
      // cliente nuevo" wrote into the cell is checked too).
      const QString propuesto = in_.typedNumber.isEmpty() ? QStringLiteral("?") : in_.typedNumber;
      if (propuesto != in_.storedNumber && FreeClientNumber(propuesto) == QLatin1String("0")) numeroUsado = true;
    }
    if (otro || numeroUsado) return;
    rs.Edit();
    rs[in_.column].setValue(in_.value);
    rs.Update();
    if (in_.defaultContact && in_.value.toDouble() != 0)
      base.Execute(QStringLiteral("UPDATE %1 SET %2 = 0 WHERE %2 <> 0 AND [Empresa] = ? AND [Delegacion] = ? AND rowid <> ?")
                       .arg(TablaSql(in_.table), ColumnaSql(in_.table, in_.column)),
                   {base::Variant(in_.empresa), base::Variant(in_.delegacion), base::Variant(double(id))});
    ahora = valorGuardado(in_.table, id, in_.column, existe);
    transaccion.commit();
  });
  if (otro) {
    otroPuesto(r, !existe, ahora, comoTexto(ahora));
    if (renombrado)
      r.message = QString::fromUtf8("Otro puesto ha cambiado el nombre de estos datos mientras usted los editaba. No "
                                    "se guardó su cambio.");
  } else if (numeroUsado) {
    r.outcome = StoreOutcome::Refused;
    r.systemMessage = 109;
  } else if (!guardado) {
    fallo(r, trap, QStringLiteral("No se guardo el dato: ") + trap.description());
  } else {
    r.outcome = StoreOutcome::Done;
    r.now = ahora;
  }
  return r;
}

// --- A collaborator's level -----------------------------------------------------

StoreResult AccessLevelStore::run() {
  StoreResult r;
  const foundation::AppState& s = app();
  const int sector = in_.sector, tab = in_.tab;
  // A manager grants a collaborator at most his own level on that tab.
  if (s.CabeceraSeguridad.Nombre.value.trimmed() == QLatin1String("3") && s.GestorActual.PermAdmin == 0 &&
      sector >= 0 && sector < foundation::kSectorSlots && tab >= 0 && tab < foundation::kTabSlots &&
      in_.level > s.GestorActual.AccesoApartados.at(sector + 11 * tab)) {
    r.outcome = StoreOutcome::Refused;
    r.message = QStringLiteral("No puede conceder en este apartado un acceso mayor que el suyo");
    return r;
  }
  const QString columna = QStringLiteral("SPG%1%2").arg(sector, 2, 10, QLatin1Char('0')).arg(tab, 2, 10, QLatin1Char('0'));
  // The collaborator's level is read again inside the write: when it is no
  // longer the one the grid showed, nothing is written.
  const auto guardado = [&] {
    db::Recordset filas = FilasCliente(QStringLiteral("SecSeg"), in_.empresa, in_.delegacion);
    return NivelColaborador(filas, sector, tab, in_.person);
  };
  bool otro = false;
  base::Variant ahora;
  base::ErrorTrap trap;
  const bool escrito = trap.run([&] {
    db::Database& base = app().BaseDatos;
    db::TransactionGuard transaccion(base);
    ahora = guardado();
    if (in_.seen && !MismoValor(ahora, *in_.seen)) {
      otro = true;
      return;
    }
    StoreAccessSlot(in_.empresa, in_.delegacion, columna + QLatin1Char(',') + in_.descriptor, in_.person,
                    quint8(in_.level));
    ahora = guardado();
    transaccion.commit();
  });
  if (otro) {
    otroPuesto(r, false, ahora, TextoAcceso(ahora));
  } else if (!escrito) {
    fallo(r, trap, QStringLiteral("No se guardo el dato: ") + trap.description());
  } else {
    r.outcome = StoreOutcome::Done;
    r.now = ahora;
  }
  return r;
}

void StoreAccessSlot(const QString& E, const QString& D, const QString& descriptor, const QString& person,
                     quint8 level) {
  if (readItem(descriptor, 3) != QLatin1String("6")) return;
  foundation::AppState& s = app();
  const QString c = readItem(descriptor, 15);
  const QString col = ColumnaSql(QStringLiteral("SecSeg"), c);  // raises for a column SecSeg lacks
  const bool colaborador = c.startsWith(QLatin1String("SPG"));
  const QString nivel = QStringLiteral("SPP") + c.mid(3, 4);
  if (colaborador) ColumnaSql(QStringLiteral("SecSeg"), nivel);

  const auto abrir = [&](const QString& valor) {
    return s.BaseDatos.OpenRecordset(
        // client rows: shown client
        QStringLiteral("SELECT * FROM [SecSeg] WHERE [Empresa] = ? AND [Delegacion] = ? AND %1 = ?").arg(col),
        db::dbOpenDynaset, {base::Variant(E), base::Variant(D), base::Variant(valor)});
  };
  // The free slot is looked for and taken in one transaction: two
  // workstations naming two people at once never take the same slot.
  db::Database& base = s.BaseDatos;
  db::TransactionGuard transaccion(base);
  s.RsAux = colaborador ? abrir(person) : db::Recordset();
  if (!s.RsAux.isOpen() || s.RsAux.EOF()) s.RsAux = abrir(QStringLiteral("?"));
  db::Recordset& rs = s.RsAux;
  if (!rs.EOF()) {
    rs.Edit();
  } else {
    rs.AddNew();
    const db::Fields campos = rs.Fields();
    for (int i = 0; i < campos.Count(); ++i) {
      db::Field f = campos[i];
      const QString n = f.Name();
      if (n.startsWith(QLatin1String("SGD"), Qt::CaseInsensitive) ||
          n.startsWith(QLatin1String("SPG"), Qt::CaseInsensitive))
        f.setValue(base::Variant(QStringLiteral("?")));
      else if (n.startsWith(QLatin1String("SPP"), Qt::CaseInsensitive))
        f.setValue(base::Variant(quint8(0)));
    }
    rs[QStringLiteral("Empresa")].setValue(base::Variant(E));
    rs[QStringLiteral("Delegacion")].setValue(base::Variant(D));
  }
  rs[c].setValue(base::Variant(person));
  if (colaborador) rs[nivel].setValue(base::Variant(level));
  rs.Update();
  transaccion.commit();
}

// --- The key rename -------------------------------------------------------------

KeyRenameResult KeyRename::run(const KeyProgress& progress) {
  KeyRenameResult r;
  foundation::AppState& s = app();
  // The name the user saw must still be the stored one.
  if (in_.seen) {
    const base::Variant ahora = ValorColumna(s.RsClientes, in_.column);
    if (!MismoValor(ahora, *in_.seen)) {
      otroPuesto(r, false, ahora, comoTexto(ahora));
      return r;
    }
  }
  const QString viejaE = in_.empresa, viejaD = in_.delegacion;
  const bool empresa = in_.column == QLatin1String("Empresa");
  const QString& NuevoNomb = in_.newName;
  const QString nuevaE = empresa ? NuevoNomb : viejaE, nuevaD = empresa ? viejaD : NuevoNomb;
  r.newEmpresa = nuevaE;
  r.newDelegacion = nuevaD;
  if (nuevaE == viejaE && nuevaD == viejaD) {
    r.outcome = StoreOutcome::Unchanged;
    return r;
  }

  // Keys stay unique: for a company rename no branch of the company may meet
  // a branch of the new company.
  base::ErrorTrap trap;
  const auto claveUsada = [&] {
    db::Recordset rs =
        empresa ? s.BaseDatos.OpenRecordset(
                      // client rows: count
                      QStringLiteral("SELECT [Empresa] FROM [Clientes] WHERE [Empresa] = ? AND [Delegacion] IN "
                                     "(SELECT [Delegacion] FROM [Clientes] WHERE [Empresa] = ?)"),
                      db::dbOpenSnapshot, {base::Variant(nuevaE), base::Variant(viejaE)})
                : s.BaseDatos.OpenRecordset(
                      // client rows: count
                      QStringLiteral("SELECT [Empresa] FROM [Clientes] WHERE [Empresa] = ? AND [Delegacion] = ?"),
                      db::dbOpenSnapshot, {base::Variant(nuevaE), base::Variant(nuevaD)});
    return !rs.EOF();
  };
  const bool existe = trap.value(claveUsada, true);
  if (existe) {
    r.outcome = StoreOutcome::Refused;
    r.message = foundation::Texto(kTextoNombreExiste, 0) + NuevoNomb;
    return r;
  }

  if (progress.begin) progress.begin();
  QString paso;
  const bool hecho = trap.run([&] {
    // Inside the write, the client still has its old key and the new one
    // is still free: another workstation may have changed either meanwhile.
    // A card whose row RsClientes no longer has (3021: another workstation
    // changed its key, and the set let it go) is the same case as a row
    // that holds another key now.
    const auto comprobar = [&](db::Database&) {
      base::ErrorTrap sinFila;
      const qint64 fila = sinFila.value([&] { return s.RsClientes.RowId(); }, qint64(-1));
      db::Recordset propio = s.BaseDatos.OpenRecordset(
          // client rows: shown client
          QStringLiteral("SELECT [Empresa], [Delegacion] FROM [Clientes] WHERE rowid = ?"), db::dbOpenSnapshot,
          {base::Variant(double(fila))});
      if (propio.EOF() || TextoColumna(propio, QStringLiteral("Empresa")) != viejaE ||
          TextoColumna(propio, QStringLiteral("Delegacion")) != viejaD)
        throw base::RuntimeError(3197, foundation::Texto(kTextoClienteCambiado, 0));
      if (claveUsada())
        throw base::RuntimeError(3022, foundation::Texto(kTextoNombreExiste, 0) + NuevoNomb);
      // Which rows move from which key to which, in the rename's own
      // transaction: a window that read the client takes the new key for
      // this client only by this record, never by what the row holds.
      foundation::AnotarRenombre(s.BaseDatos, viejaE, viejaD, nuevaE, nuevaD, empresa);
    };
    // Every place of the key: the client's rows, or for a company rename
    // the rows of every branch of the company.
    enCadaLugar(paso, progress, [&](db::Database& base, const LugarClave& l) {
      const QString t = TablaSql(l.tabla), e = ColumnaSql(l.tabla, l.colEmpresa);
      if (empresa) {
        base.Execute(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?").arg(t, e),
                     {base::Variant(nuevaE), base::Variant(viejaE)});
      } else {
        const QString d = ColumnaSql(l.tabla, l.colDelegacion);
        base.Execute(QStringLiteral("UPDATE %1 SET %3 = ? WHERE %2 = ? AND %3 = ?").arg(t, e, d),
                     {base::Variant(nuevaD), base::Variant(viejaE), base::Variant(viejaD)});
      }
    }, comprobar);
  });
  r.table = paso;
  if (!hecho) {
    // Where it stopped is said only when it had reached a table.
    fallo(r, trap, QStringLiteral("No se pudo cambiar el nombre del cliente") +
                       (paso.isEmpty() ? QString() : QStringLiteral(" (") + paso + QLatin1Char(')')) +
                       QStringLiteral(": ") + trap.description() + QStringLiteral(". No se cambio nada."));
    return r;
  }
  // The rename is stored from here on: the calendar follows it whatever
  // comes next, and a client that cannot be read back is told as such,
  // never as a rename that did not happen.
  r.outcome = StoreOutcome::Done;
  r.now = base::Variant(NuevoNomb);
  if (!s.ModoPersonalizar) {
    if (progress.calendar) progress.calendar();
    if (s.Preferencias.AcOutlook == 1) AvisarOutlook(1, viejaE, viejaD, nuevaE, nuevaD);
  }
  base::ErrorTrap lectura;
  if (!lectura.run([&] {
        db::Recordset cliente = abrirCliente(nuevaE, nuevaD);
        if (cliente.EOF()) throw base::RuntimeError(3021, foundation::Texto(kTextoClienteSinNombre, 0));
        s.RsClientes = cliente;
      })) {
    r.notReopened = true;
    r.error = lectura.number();
    r.message = QString::fromUtf8("Se cambió el nombre del cliente, pero no se pudo volver a abrir su ficha: ") +
                lectura.description() + QStringLiteral("   ") + QString::number(lectura.number());
  }
  return r;
}

// --- A new client or branch ------------------------------------------------------

namespace {

bool existeCliente(const QString& e, const QString& d) {
  db::Recordset rs = app().BaseDatos.OpenRecordset(
      // client rows: count
      QStringLiteral("SELECT [Empresa] FROM [Clientes] WHERE [Empresa] = ? AND [Delegacion] = ?"), db::dbOpenSnapshot,
      {base::Variant(e), base::Variant(d)});
  return !rs.EOF();
}

bool existeEmpresa(const QString& e) {
  // client rows: count
  db::Recordset rs = app().BaseDatos.OpenRecordset(QStringLiteral("SELECT [Empresa] FROM [Clientes] WHERE [Empresa] = ?"),
                                                   db::dbOpenSnapshot, {base::Variant(e)});
  return !rs.EOF();
}

// The new client's access row: every sector managed by gestor ("?" for
// none), no collaborator, every level 0.
void filaAccesos(const QString& E, const QString& D, const QString& gestor) {
  foundation::AppState& s = app();
  // client rows: count
  s.RsAux = s.BaseDatos.OpenRecordset(QStringLiteral("SELECT * FROM [SecSeg] WHERE 1 = 0"));
  s.RsAux.AddNew();
  s.RsAux[QStringLiteral("Empresa")].setValue(base::Variant(E));
  s.RsAux[QStringLiteral("Delegacion")].setValue(base::Variant(D));
  const db::Fields campos = s.RsAux.Fields();
  for (int i = 0; i < campos.Count(); ++i) {
    db::Field f = campos[i];
    const QString n = f.Name().left(3).toUpper();
    if (n == QLatin1String("SGD")) f.setValue(base::Variant(gestor));
    else if (n == QLatin1String("SPG")) f.setValue(base::Variant(QStringLiteral("?")));
    else if (n == QLatin1String("SPP")) f.setValue(base::Variant(quint8(0)));
  }
  s.RsAux.Update();
  s.RsAux.Close();
}

}  // namespace

NewClientResult NewClient::run() {
  NewClientResult r;
  foundation::AppState& s = app();
  const bool empresa = in_.company;
  const QString& nombre = in_.name;
  QString E = in_.empresa, D = in_.delegacion;

  // The new row's values from the fields' defaults.
  QStringList columnas;
  db::Params valores;
  for (int i = 0; i < foundation::kFieldSlots; ++i) {
    const QString& d = s.Perfil.DefCampos(i);
    if (d == QLatin1String("255") || readItem(d, 3) == QLatin1String("9") || readItem(d, 11) != QLatin1String("Clientes"))
      continue;
    const QString col = readItem(d, 10);
    if (columnas.contains(col, Qt::CaseInsensitive) || !ColumnaExiste(QStringLiteral("Clientes"), col)) continue;
    const QString defecto = readItem(d, 14);
    base::Variant v;
    if (col == QLatin1String("Empresa") && empresa) {
      v = base::Variant(nombre);
      E = nombre;
    } else if (col == QLatin1String("Delegacion") && !empresa) {
      v = base::Variant(nombre);
      D = nombre;
    } else if (col == QLatin1String("Empresa")) {
      v = base::Variant(E);
    } else if (readItem(d, 9) == QLatin1String("0")) {
      base::Date f;
      v = defecto == QLatin1String("01/01/2200") || !base::parseDate(defecto, f) ? base::Variant(base::Date::today())
                                                                                : base::Variant(f);
    } else if (readItem(d, 9) == QLatin1String("5")) {
      double n = 0;
      v = base::Variant(base::parseNumber(defecto, n) ? n : 0.0);
    } else {
      v = base::Variant(defecto.isEmpty() ? QStringLiteral("?") : defecto);
    }
    if (col == QLatin1String("Delegacion") && empresa) D = v.toString();
    columnas << col;
    valores << v;
  }
  if (!columnas.contains(QStringLiteral("Empresa"))) {
    columnas << QStringLiteral("Empresa");
    valores << base::Variant(E);
  }
  if (!columnas.contains(QStringLiteral("Delegacion"))) {
    columnas << QStringLiteral("Delegacion");
    valores << base::Variant(D);
  }
  r.empresa = E;
  r.delegacion = D;
  const QString& gestor = in_.manager;

  const bool numerar = s.PreferenciasBase.CodigoCliente == 1 && ColumnaExiste(QStringLiteral("Clientes"), QStringLiteral("NrCliente"));
  QString rechazo;
  base::ErrorTrap trap;
  const bool guardado = trap.run([&] {
    db::Database& base = s.BaseDatos;
    db::TransactionGuard transaccion(base);
    // The key and the number are checked in the transaction that stores
    // them, so of two workstations creating the same client or taking the
    // same number at once, one is refused. A new client's company must be
    // new; a new branch, new within its company.
    if (empresa && existeEmpresa(E)) rechazo = QStringLiteral("Nombre Duplicado");
    else if (existeCliente(E, D)) rechazo = foundation::Texto(kTextoNombreExiste, 0) + nombre;
    if (!rechazo.isEmpty()) return;
    if (numerar) {
      const int k = int(columnas.indexOf(QStringLiteral("NrCliente")));
      const base::Variant n(FreeClientNumber(QStringLiteral("0")));
      if (k >= 0) valores[k] = n;
      else {
        columnas << QStringLiteral("NrCliente");
        valores << n;
      }
    }
    QStringList nombres, marcas;
    for (const QString& c : columnas) {
      nombres << foundation::bracketed(c);
      marcas << QStringLiteral("?");
    }
    base.Execute(QStringLiteral("INSERT INTO [Clientes] (%1) VALUES (%2)").arg(nombres.join(','), marcas.join(',')),
                 valores);
    // The access row with it: a client is never left without one. A
    // failure here is no reason to lose the client.
    base::ErrorTrap accesos;
    accesos.run([&] { filaAccesos(E, D, gestor); });
    transaccion.commit();
  });
  if (!rechazo.isEmpty()) {
    r.outcome = StoreOutcome::Refused;
    r.message = rechazo;
    return r;
  }
  if (!guardado) {
    // The description first, as every other failure box says it: a number in
    // front of the sentence reads as part of it.
    fallo(r, trap, trap.description() + QStringLiteral("   ") + QString::number(trap.number()));
    return r;
  }

  // The collaborator templates of the new client's sector managers.
  trap.run([&] {
    if (gestor != QLatin1String("?") && foundation::windowTable().AplicarPlantillaCliente)
      for (int sec = 0; sec < s.Perfil.NumSectores; ++sec)
        foundation::windowTable().AplicarPlantillaCliente(gestor, E, D, quint8(sec));
  });

  r.outcome = StoreOutcome::Done;
  if (!trap.run([&] {
        s.RsClientes = abrirCliente(E, D);
        if (s.RsClientes.EOF()) throw base::RuntimeError(3021);
      })) {
    r.lost = true;
    r.error = trap.number();
    r.message = QStringLiteral("Se a producido el error: ") + QString::number(trap.number()) + QStringLiteral("   ") +
                trap.description() + QStringLiteral("  En un error grave.");
  }
  return r;
}

// --- Deleting a client ----------------------------------------------------------

void ClientDeletion::deleteRows(const KeyProgress& progress, QString& table) {
  const db::Params clave = {base::Variant(empresa_), base::Variant(delegacion_)};
  enCadaLugar(
      table, progress,
      [&](db::Database& base, const LugarClave& l) {
        base.Execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ? AND %3 = ?")
                         .arg(TablaSql(l.tabla), ColumnaSql(l.tabla, l.colEmpresa), ColumnaSql(l.tabla, l.colDelegacion)),
                     clave);
      },
      // Recorded in the deletion's own transaction, as a rename is: a window
      // that read this client never takes whoever gets its row next for it,
      // whatever name that one has.
      [&](db::Database& base) { foundation::AnotarBorrado(base, empresa_, delegacion_); });
}

ClientDeletionResult ClientDeletion::run(const KeyProgress& progress) {
  ClientDeletionResult r;
  foundation::AppState& s = app();
  if (progress.begin) progress.begin();
  QString paso;
  base::ErrorTrap trap;
  const bool hecho = trap.run([&] { deleteRows(progress, paso); });
  r.table = paso;
  if (!hecho) {
    fallo(r, trap, NothingDeletedText(QStringLiteral("No se pudo borrar el cliente (") + paso + QStringLiteral("): "),
                                      trap.description()));
    return r;
  }
  if (s.Preferencias.AcOutlook == 1) AvisarOutlook(2, empresa_, delegacion_, QString(), QString());
  // The program starts again from its first client.
  trap.run([&] {
    foundation::AbrirBase(true);
    if (s.RsClientes.EOF() && s.RsClientes.BOF()) {
      foundation::PrimerCliente();
      r.sampleCreated = true;
      r.message = QString::fromUtf8("Borró el ultimo cliente.Por ello se creo de nuevo un cliente ejemplo");
    }
    if (!s.RsClientes.EOF() || !s.RsClientes.BOF()) s.RsClientes.MoveFirst();
  });
  r.outcome = StoreOutcome::Done;
  return r;
}

}  // namespace clientwindow
