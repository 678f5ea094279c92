// The sample client "Primer Cliente" and free company names.
#include "foundation/primercliente.h"

#include "foundation/abrirbase.h"
#include "foundation/appstate.h"
#include "foundation/consultasegura.h"
#include "foundation/descriptores.h"
#include "platform/base/date.h"
#include "platform/base/text.h"
#include "platform/db/db.h"

namespace foundation {

namespace {

const QString kMuestra = QStringLiteral("MUESTRA");

bool grupoDeClientes(const QString& grupo) {
  return grupo == QLatin1String("0") || grupo == QLatin1String("4") || grupo == QLatin1String("5") ||
         grupo == QLatin1String("7");
}

}  // namespace

void PrimerCliente() {
  AppState& s = app();
  AbrirBase(true);
  if (!s.RsClientes.isOpen()) {
    s.RsClientes = s.BaseDatos.OpenRecordset(
        ConsultaSegura(QStringLiteral("Clientes"), QStringLiteral("SecSeg"), QString(), QString(), QString(),
                       QStringLiteral("1"), true, false),
        db::dbOpenDynaset);
  }
  // An empty recordset has BOF and EOF both true and goes on to the insert; one standing on a row
  // ends the routine here, with AbrirBase already run.
  if (!s.RsClientes.BOF() && !s.RsClientes.EOF()) return;

  const bool conGestores = base::Trim(s.CabeceraSeguridad.Nombre) == QLatin1String("3");
  const QString gestor = base::Trim(s.GestorActual.Nombre);
  const QString nombre = conGestores ? QStringLiteral("Primer Cliente de ") + gestor : QStringLiteral("Primer Cliente");

  s.RsClientes.AddNew();
  for (int i = 0; i < kFieldSlots; ++i) {
    const QString& descriptor = s.Perfil.DefCampos(i);
    // A descriptor too long to be read names no field the row can fill.
    if (descriptor == QLatin1String("255") || !grupoDeClientes(readItem(descriptor, 3))) continue;
    const QString campo = LeerDato(descriptor, 10);
    const QString tipo = LeerDato(descriptor, 9);
    base::Variant valor;
    // The type is tested before the field name, so Empresa and Delegacion get their sample texts
    // only when their type is none of 0, 4, 5 and 6.
    if (tipo == QLatin1String("0") || tipo == QLatin1String("6")) {
      valor = base::Date::today();
    } else if (tipo == QLatin1String("4") || tipo == QLatin1String("5")) {
      valor = QStringLiteral("0");
    } else if (campo == QLatin1String("Empresa")) {
      valor = nombre;
    } else if (campo == QLatin1String("Delegacion")) {
      valor = kMuestra;
    } else {
      valor = QStringLiteral("?");
    }
    s.RsClientes.field(campo).setValue(valor);
  }
  s.RsClientes.Update();

  // client rows: count
  s.RsAux = s.BaseDatos.OpenRecordset(QStringLiteral("SELECT * FROM SecSeg;"), db::dbOpenDynaset);
  // The client row is already stored at this point; the access row repeats its sample name and
  // branch.
  s.RsAux.AddNew();
  s.RsAux.field(QStringLiteral("Empresa")).setValue(nombre);
  s.RsAux.field(QStringLiteral("Delegacion")).setValue(kMuestra);
  const db::Fields campos = s.RsAux.Fields();
  // The access columns are recognised by the first three letters of their names, so the loop works
  // for however many SecSeg has. Columns with other prefixes, Empresa and Delegacion among them,
  // are left alone.
  for (int i = 0; i < campos.Count(); ++i) {
    db::Field f = campos[i];
    const QString clase = f.Name().left(3);
    if (clase == QLatin1String("SGD")) {
      f.setValue(conGestores ? gestor : QStringLiteral("?"));
    } else if (clase == QLatin1String("SPG")) {
      f.setValue(QStringLiteral("?"));
    } else if (clase == QLatin1String("SPP")) {
      f.setValue(qint16(0));
    }
  }
  s.RsAux.Update();
  s.RsAux.Close();
}

QString NombreEmpresaLibre(const QString& prefijo) {
  AppState& s = app();
  // client rows: count
  db::Recordset filas = s.BaseDatos.OpenRecordset(QStringLiteral("SELECT Empresa FROM Clientes;"), db::dbOpenDynaset);
  if (filas.EOF()) {
    filas.Close();
    return QString();
  }
  // A dynaset counts only the rows visited so far, so RecordCount is the full total only after
  // moving to the last row.
  filas.MoveLast();
  qint64 n = filas.RecordCount() + 1;
  // n is captured by reference, so each call formats its current value. With 41 clients and
  // prefijo "C" the first candidate is "C000042"; if that is taken, the loop tries "C000043". Gaps
  // below the starting number are not looked for, and a number above 999999 simply takes more
  // digits.
  const auto candidato = [&] { return prefijo + base::Format(base::Variant(double(n)), QStringLiteral("000000")); };
  filas.FindFirst(QStringLiteral("Empresa = ?"), {base::Variant(candidato())});
  while (!filas.NoMatch()) {
    ++n;
    filas.FindFirst(QStringLiteral("Empresa = ?"), {base::Variant(candidato())});
  }
  filas.Close();
  // n has not changed since the search that found no match, so this rebuilds that same free name.
  // Nothing is written to Clientes: the name stays free until a client is saved with it.
  return candidato();
}

}  // namespace foundation
