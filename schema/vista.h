// What a schema job shows while it runs, and one run of the job.
//
// The job window FDBCheck implements VistaTrabajo over its controls (the
// status line B1, the orphan grid G1, the apply button BAplicar, the three
// job lines with their pictures); the job's engine and its steps only talk to
// this interface, so they run and are tested without the window.
#pragma once

#include <QString>
#include <atomic>
#include <optional>

namespace schema {

class VistaTrabajo {
public:
  virtual ~VistaTrabajo() = default;

  // The status line B1: its displayed text, its value (0 to 100) and its tag,
  // which keeps the text of a step that builds further texts on it.
  virtual void setEstado(const QString& texto) = 0;
  virtual QString estado() const = 0;
  virtual void setProgreso(int valor) = 0;
  virtual int progreso() const = 0;
  virtual void setEtiquetaEstado(const QString& texto) = 0;
  virtual QString etiquetaEstado() const = 0;

  // The orphan list G1: cleared of rows and columns, then given its three
  // columns (Borrar, NombreTabla, Descripción); one row per listed table.
  virtual void reiniciarHuerfanas() = 0;
  virtual void agregarHuerfana(const QString& tabla, const QString& descripcion) = 0;
  // BAplicar's tag: "1" once a table is listed, empty otherwise.
  virtual void setTagAplicar(const QString& tag) = 0;
  virtual QString tagAplicar() const = 0;

  // The three job lines: backup (Tarea0 with Image5), build or adapt (Tarea1
  // with Image3), integrity (Tarea2 with Image4).
  enum class Linea { Copia, Adaptar, Integridad };
  enum class Marca { EnCurso, Terminada };
  virtual void mostrarLinea(Linea linea, const QString& caption) = 0;
  virtual void marcarLinea(Linea linea, Marca marca) = 0;

  // Lets the window repaint and take clicks (the job yields at fixed points).
  virtual void procesarEventos() = 0;
};

// One call of the job: the mode byte and where it shows. A step that cannot
// create a table or field the profile needs reports it to the user, sets
// fallido, and the run ends there; callers must not go on as after success.
struct Trabajo {
  VistaTrabajo& vista;
  quint8 modo;  // 0 build, 1 adapt, 2 adapt keeping tab access, 3 integrity, 4 backup
  bool fallido = false;
  // The integrity check stops at the first write the database refuses for
  // where its data lie (a read-only or full folder, a file gone, another
  // workstation's lock held past the timeout): every later write would be
  // refused alike, each after its own wait, and the check would stall on
  // every row. The steps' walks ask stopped() as they go; the run then says
  // the refusal (stopReason) and keeps its mark for the next start.
  bool stopped();
  std::optional<quint64> faultsAtStart{};  // the engine's refusals when the check's steps began
  bool halted = false;
  QString stopReason{};  // the refusal that stopped it
  bool stopByLock = false;  // that refusal was another connection's hold past the wait
  int waitBefore = -1;   // the connection's wait for a lock until then
  // Set when whoever runs the steps beside the window has ended (the program
  // ended inside a turn): stopped() then answers true.
  const std::atomic<bool>* dejado = nullptr;
};

}  // namespace schema
