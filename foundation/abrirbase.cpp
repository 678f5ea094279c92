// Creating or opening the client database, then the client recordset or the
// company lists of the main window.
#include "foundation/abrirbase.h"

#include "foundation/appstate.h"
#include "foundation/consultasegura.h"
#include "foundation/mensaje.h"
#include "foundation/mensajes.h"
#include "foundation/ventanaprincipal.h"
#include "platform/base/errors.h"
#include "platform/db/db.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/ui/form.h"

namespace foundation {

namespace {

const QString kLocale = QStringLiteral(";LANGID=0x0409;CP=1252;COUNTRY=0");
constexpr int kTiempoConsulta = 120;
constexpr qint16 kVersionActual = 10;

// The database cannot be used: the database-error notice with the failure
// that led to it, then the end.
[[noreturn]] void errorBase(const base::ErrorTrap& fallo) {
  // Whatever the notice does, the program ends right after it.
  base::ErrorTrap trap;
  trap.run([&] { Mensaje(kMensajeErrorBase, fallo.description(), fallo.number()); });
  ui::endProgram();
}

db::TableDef nuevaTabla(const QString& nombre, std::initializer_list<std::pair<const char*, db::DataType>> campos) {
  AppState& s = app();
  db::TableDef tabla = s.BaseDatos.CreateTableDef(nombre);
  for (const auto& [campo, tipo] : campos) {
    s.CampoAux = tabla.CreateField(QString::fromLatin1(campo), tipo);
    tabla.Fields().Append(s.CampoAux);
  }
  return tabla;
}

void crearBase() {
  AppState& s = app();
  base::ErrorTrap trap;
  // When the file cannot be made, BaseDatos may still hold another database:
  // nothing of the new one may be written into it.
  const bool creada = trap.run([&] {
    s.BaseDatos = db::CreateDatabase(s.RutaBase, kLocale);
    s.BaseDatos.setQueryTimeout(kTiempoConsulta);
  });
  if (!creada) errorBase(trap);
  // Failures of the tables are not reported by themselves: the catalogue row
  // below cannot be written then, and that failure is.
  trap.run([&] {
    s.TablaAux = nuevaTabla(QStringLiteral("Clientes"), {{"Empresa", db::dbText}, {"Delegacion", db::dbText}});
    s.BaseDatos.TableDefs().Append(s.TablaAux);
  });
  trap.run([&] { s.RsClientes = s.BaseDatos.OpenRecordset(QString::fromLatin1(kConsultaClientes), db::dbOpenDynaset); });
  trap.run([&] {
    s.TablaAux = nuevaTabla(QStringLiteral("InventarioTablas"), {{"NombreTabla", db::dbText},
                                                                 {"Tipo", db::dbText},
                                                                 {"Descripcion", db::dbMemo},
                                                                 {"NombreDescriptivo", db::dbText}});
    s.BaseDatos.TableDefs().Append(s.TablaAux);
  });
  trap.clear();
  trap.run([&] {
    s.RsAux = s.BaseDatos.OpenRecordset(QStringLiteral("SELECT * FROM InventarioTablas;"), db::dbOpenDynaset);
    s.RsAux.AddNew();
    s.RsAux[QStringLiteral("NombreTabla")].setValue(QStringLiteral("Clientes"));
    s.RsAux[QStringLiteral("NombreDescriptivo")].setValue(QStringLiteral("Tabla de detalles de Clientes"));
    s.RsAux[QStringLiteral("Descripcion")].setValue(QString::fromUtf8(
        "Contiene todo lo relevante a los datos de Clientes, en detalle podemos consultar información útil."));
    s.RsAux[QStringLiteral("Tipo")].setValue(QStringLiteral("1"));
    s.RsAux.Update();
    s.RsAux.Close();
  });
  if (trap.failed()) errorBase(trap);
}

// The extended company list: every client the manager may see, by the field
// the company box searches. The client side reads it as far as the user
// reaches it, with the company search's own reading.
void rellenarListaAmpliada() {
  AppState& s = app();
  if (!s.VPrincipal) base::raise(91);
  s.VPrincipal->RellenarListaAmpliada();
}

void abrirExistente(bool rellenarListas) {
  AppState& s = app();
  base::ErrorTrap trap;
  if (!s.BaseDatos.isOpen()) {
    if (!trap.run([&] { s.BaseDatos = db::OpenDatabase(s.RutaBase); })) errorBase(trap);
    ui::doEvents();
  }
  trap.run([&] {
    if (s.Perfil.VersionPerfil < kVersionActual) {
      s.RsClientes = s.BaseDatos.OpenRecordset(QString::fromLatin1(kConsultaClientes), db::dbOpenDynaset);
    } else if (!rellenarListas) {
      // RsClientes keeps whatever it held.
    } else if (s.Preferencias.Mostrar(0) != 0) {
      rellenarListaAmpliada();
    } else {
      s.RsClientes = s.BaseDatos.OpenRecordset(
          ConsultaSegura(QStringLiteral("Clientes"), QStringLiteral("SecSeg"), QString(), QString(), QString(),
                         QStringLiteral("1"), true, false),
          db::dbOpenDynaset);
    }
  });
  if (trap.failed()) errorBase(trap);
}

}  // namespace

void AbrirBase(bool rellenarListas) {
  const QString& ruta = app().RutaBase;
  // The test itself is not guarded: an unusable drive or name goes to the caller.
  files::toHost(ruta);
  if (!files::fileExists(ruta)) {
    crearBase();
  } else {
    abrirExistente(rellenarListas);
  }
}

}  // namespace foundation
