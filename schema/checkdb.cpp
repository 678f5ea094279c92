// The frame of a schema job call: the step table and the run around it.
#include "schema/checkdb.h"

#include "foundation/abrirbase.h"
#include "foundation/appstate.h"
#include "foundation/bloqueo.h"
#include "platform/base/errors.h"
#include "platform/db/database.h"
#include "platform/db/readahead.h"
#include "platform/files/fileops.h"
#include "platform/ui/dialogs.h"
#include "schema/beside.h"
#include "schema/copia.h"
#include "schema/cutcheck.h"
#include "schema/indices.h"
#include "schema/pasos.h"

#include <optional>

namespace schema {

namespace {

constexpr unsigned modos(std::initializer_list<int> lista) {
  unsigned m = 0;
  for (int x : lista) m |= 1u << x;
  return m;
}

// One row of the step table.
struct Paso {
  const char16_t* texto;
  bool etiqueta;        // the status text is also kept in B1's tag
  int valor;            // progress value, -1 leaves it as it is
  unsigned modos;       // bit n: the work runs in mode n
  void (*obra)(Trabajo&);
  bool cederAlFinal;    // yield once the step is done
};

const Paso kPasos[] = {
    {u"Comprobando Directorios de Plantillas para documentos", false, -1, modos({3}), PasoDirectoriosPlantillas, false},
    {u"Comprobando Inventario de Tablas", true, 0, modos({0, 3}), PasoInventarioTablas, false},
    {u"Tabla de Gestores", false, 10, modos({0, 3}), PasoGestores, false},
    {u"Datos de Productos", false, 20, modos({0, 3}), PasoProductos, true},
    {u"Tabla de Alfanumericos", false, 25, modos({0, 3}), PasoAlfanumericos, false},
    {u"Notas de Agenda", false, 30, modos({0, 3}), PasoNotasAgenda, false},
    {u"Seguridad de Apartados.", true, 40, modos({0, 1, 2, 3}), PasoSeguridadApartados, true},
    {u"Buscando Tablas huerfanas", true, 50, modos({1, 2, 3}), PasoTablasHuerfanas, true},
    {u"Construyendo Tablas nuevas", false, 60, modos({0, 1, 2, 3}), PasoTablasNuevas, false},
    {u"Revisando Inventario de Tablas", true, 70, modos({3}), PasoRevisarInventario, true},
    {u"Comprobando integridad de campo de busqueda principal", false, 75, modos({0, 1, 2, 3}), PasoCampoBusqueda, false},
    {u"Guardando nueva relación de parametros Tabla y Perfil", false, 80, modos({0, 1, 2}), PasoGuardarIdentificador, false},
};

// The step that builds the profile's tables: when it fails the run ends.
constexpr auto kPasoConstruccion = PasoTablasNuevas;

// Closes BaseDatos when it is open; a closed or never opened one is left.
void cerrarBase() {
  foundation::AppState& s = foundation::app();
  if (s.BaseDatos.isOpen()) s.BaseDatos.Close();
}

// Frame step 9: the database for the steps.
void abrirParaPasos(base::ErrorTrap& trap) {
  foundation::AppState& s = foundation::app();
  if (!files::fileExists(s.RutaBase)) {
    trap.run([] { foundation::AbrirBase(false); });
    trap.run([&] {
      if (s.RsClientes.isOpen()) s.RsClientes.Close();
    });
  } else {
    trap.run([&] { s.BaseDatos = db::OpenDatabase(s.RutaBase); });
  }
}

// The check's last word when a step did not reach the file: the mark stays
// for the next start, and the user learns it now, with what refused it, what
// holds the database when another connection's lock did, and what was kept.
// An unfinished check is a failed one: whoever ran it must not go on as after
// success, and the orphan tables it listed are offered by no one (deleting
// them runs a check that would be refused alike).
void noTerminada(Trabajo& trabajo, base::ErrorTrap& trap, const QString& porque) {
  trabajo.fallido = true;
  trabajo.vista.setTagAplicar(QString());
  trabajo.vista.reiniciarHuerfanas();
  releaseCheckMark();
  QString texto = QString::fromUtf8("La comprobación y reparación de datos no ha terminado: ") + porque;
  if (trabajo.halted && trabajo.stopByLock)
    texto += foundation::BaseEnUso(trabajo.waitBefore > 0 ? trabajo.waitBefore
                                                          : foundation::app().BaseDatos.QueryTimeout());
  texto += QChar(13) + QString::fromUtf8("Lo reparado hasta ahora queda guardado; el resto no se ha cambiado.") +
           QChar(13) + QString::fromUtf8("Se termina en el próximo inicio.");
  trap.run([&] { ui::MsgBox(texto, ui::vbOKOnly + ui::vbExclamation); });
}

}  // namespace

bool Trabajo::stopped() {
  if (halted || (dejado && dejado->load())) return true;
  if (!faultsAtStart || db::storageFaultCount() == *faultsAtStart) return false;
  halted = true;
  stopReason = db::lastStorageFault();
  stopByLock = db::lastStorageFaultWasLock();
  // What the stopped check still asks on its way out (the batch it closes,
  // the table it leaves) waits for no lock; the frame gives the connection
  // its wait back when the check ends.
  base::ErrorTrap trap;
  trap.run([this] {
    db::Database& base = foundation::app().BaseDatos;
    if (!base.isOpen()) return;
    waitBefore = base.QueryTimeout();
    base.setQueryTimeout(0);
  });
  return true;
}

QString CaptionModo(quint8 modo) {
  switch (modo) {
    case 0: return QStringLiteral("Construir Datos.");
    case 1: return QString::fromUtf8("Adaptar datos a nueva configuración.");
    case 2: return QString::fromUtf8("Adaptar datos a nueva configuración, manteniendo permisos de acceso a apartados.");
    case 3: return QStringLiteral("Revisar Integridad de Datos y incoerencias.");
    case 4: return QStringLiteral("Realizar Copia de Seguridad antes de aplicar cambios.");
  }
  return QString();
}

void CheckDB(Trabajo& trabajo) {
  VistaTrabajo& vista = trabajo.vista;
  const quint8 modo = trabajo.modo;
  foundation::AppState& s = foundation::app();
  // The whole run ignores errors: a failing statement is skipped and the
  // run goes on. The trap only keeps the last failure; nothing reads it
  // except where a step says so.
  base::ErrorTrap trap;

  trap.run(cerrarBase);
  trap.clear();
  vista.procesarEventos();

  vista.setTagAplicar(QString());
  vista.reiniciarHuerfanas();

  using Linea = VistaTrabajo::Linea;
  using Marca = VistaTrabajo::Marca;
  if (modo == 3) vista.marcarLinea(Linea::Integridad, Marca::EnCurso);
  else if (modo == 1 || modo == 2) vista.marcarLinea(Linea::Adaptar, Marca::EnCurso);
  else if (modo == 4) vista.marcarLinea(Linea::Copia, Marca::EnCurso);
  if (modo <= 2) vista.mostrarLinea(Linea::Adaptar, CaptionModo(modo));
  vista.procesarEventos();

  if (modo == 4) {
    CopiaSeguridad(trabajo);
    return;
  }

  // Cut part-way, the check leaves keys repaired in some tables and not in
  // others: the mark makes the next start finish it, so without a mark the
  // check does not start.
  if (modo == 3) {
    QString porque;
    if (!markCheckStarted(&porque)) {
      trabajo.fallido = true;
      trap.run([&] { ui::MsgBox(porque, ui::vbOKOnly + ui::vbExclamation); });
      trap.run([] { foundation::AbrirBase(true); });
      return;
    }
  }
  // Whether every step's work reached the file: the steps run with errors
  // ignored, so the engine's count of refusals tells, and the check stops at
  // the first.
  if (modo == 3) trabajo.faultsAtStart = db::storageFaultCount();
  abrirParaPasos(trap);
  // The check's steps read the whole file a page at a time: read ahead
  // beside them, their reads find the file in memory instead of waiting for
  // a busy disk. It ends with the check.
  std::optional<db::FileReadAhead> lecturaPrevia;
  if (modo == 3) trap.run([&] {
      if (s.BaseDatos.isOpen()) lecturaPrevia.emplace(s.BaseDatos);
    });
  const auto terminarLectura = [&] {
    if (lecturaPrevia) trap.run([&] { lecturaPrevia->stop([&] { vista.procesarEventos(); }); });
  };
  // A stopped check waits for no lock on its way out; the connection it
  // leaves open waits again as it did.
  const auto devolverEspera = [&] {
    if (trabajo.waitBefore >= 0) trap.run([&] {
      if (s.BaseDatos.isOpen() && s.BaseDatos.QueryTimeout() == 0) s.BaseDatos.setQueryTimeout(trabajo.waitBefore);
    });
  };
  vista.mostrarLinea(Linea::Integridad, CaptionModo(3));

  const unsigned bit = modo < 32 ? 1u << modo : 0u;
  // The steps, and the indexes the program keeps for the tables they made or
  // kept; true when the build step failed (it said what it could not build).
  const auto pasos = [&](Trabajo& t) {
    VistaTrabajo& v = t.vista;
    base::ErrorTrap trapPasos;
    for (const Paso& paso : kPasos) {
      if (t.stopped()) break;
      const QString texto = QString::fromUtf16(paso.texto);
      v.setEstado(texto);
      if (paso.etiqueta) v.setEtiquetaEstado(texto);
      if (paso.valor >= 0) v.setProgreso(paso.valor);
      if (paso.obra == PasoProductos) v.procesarEventos();
      if (paso.modos & bit) trapPasos.run([&] { paso.obra(t); });
      if (paso.cederAlFinal) v.procesarEventos();
      if (paso.obra == kPasoConstruccion && t.fallido) return true;
    }
    if (modo <= 3 && !t.stopped()) trapPasos.run([] { CrearIndicesPrograma(); });
    return false;
  };
  // The check's steps wait for the disk on a thread of their own, the window
  // answering meanwhile.
  const bool construccionFallida = modo == 3 ? RunStepsBeside(trabajo, pasos) : pasos(trabajo);
  if (construccionFallida) {
    // The check says it is not finished, as after any other step that did
    // not reach the file.
    terminarLectura();
    if (modo == 3)
      noTerminada(trabajo, trap, trabajo.stopped() ? trabajo.stopReason
                                          : QString::fromUtf8("no se pudieron construir las tablas del perfil."));
    devolverEspera();
    return;
  }

  terminarLectura();
  if (!trabajo.stopped()) {
    vista.setEstado(QStringLiteral("Completado"));
    vista.setProgreso(100);
  }
  if (!s.BaseDatos.isOpen()) trap.run([] { foundation::AbrirBase(true); });
  if (modo == 3) {
    if (!trabajo.stopped()) {
      clearCheckMark();
      vista.marcarLinea(Linea::Integridad, Marca::Terminada);
    } else {
      // Part of the repair did not reach the file (a read-only or full
      // folder, another workstation's lock): the mark stays for the next
      // start to finish it.
      noTerminada(trabajo, trap, trabajo.stopReason);
      devolverEspera();
    }
    vista.procesarEventos();
  } else if (modo == 1 || modo == 2) {
    vista.marcarLinea(Linea::Adaptar, Marca::Terminada);
  }
}

}  // namespace schema
