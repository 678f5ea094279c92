// Collaborator templates carried into the clients' access rows.
//
// A manager's template (SegColaboradores rows with his name in Gestor) says
// which level each other manager gets on each tab, the tab known by its
// table. In a client of which he is the sector manager (SGDss of the
// client's first access row names him), every other manager's slot on each
// tab of that sector is brought in line with the template by one rule
// (ReglaHueco); AplicarPlantillaCliente does it for one client and sector,
// the deployment (Despliegue) for every client of the manager.
//
// Access rows are SecSeg rows sharing the client's Empresa and Delegacion
// (compared by the database, without regard to case), in table order; the
// first carries the sector managers. Rows are never deleted here: a slot is
// freed by writing "?" and 0, and a row is added when every slot of a tab is
// taken and the template names the collaborator for it.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace security {

// What the rule does to one collaborator's slot on one tab of one client.
struct AccionHueco {
  enum Tipo {
    Nada,     // nothing to write
    Liberar,  // fila: write "?" and 0 (the collaborator loses the tab)
    Nivel,    // fila: write nivel into SPP (the collaborator keeps the slot)
    Tomar,    // fila: a free slot; write the collaborator and nivel
    Anadir,   // add an access row naming the collaborator with nivel
  };
  Tipo tipo = Nada;
  int fila = -1;  // index into the client's rows
  int nivel = 0;
  friend bool operator==(const AccionHueco&, const AccionHueco&) = default;
};

// The per-slot rule. spg: the tab's SPGsstt of each of the client's access
// rows, in order; colaborador: the manager whose slot is brought in line;
// nivel: his template level for the tab's table, none without a template
// row. Comparisons are exact. The holding row is the first naming him;
// without one, the first free ("?") row; a level of 0 never takes a free
// slot, and a template row of any level adds a row when every slot is taken.
// Nivel is answered only when the stored level differs (spp of the row).
AccionHueco ReglaHueco(const QStringList& spg, const QList<int>& spp, const QString& colaborador,
                       std::optional<int> nivel);

// For one client (Empresa, Delegacion) and sector, makes every other
// manager's slot on every tab of the sector agree with manager's template.
// Acts only when the client's first access row names manager as the
// sector's manager (exactly); otherwise, or without template rows, other
// managers or access rows, does nothing. Reads and writes app().BaseDatos
// and the profile app().Perfil; every value reaches the database as a bound
// parameter. Until the first template search a failure (a query that cannot
// be opened, a missing SGD column) is raised and nothing has changed; from
// there on each failed change is passed over and the next one made.
void AplicarPlantillaCliente(const QString& gestor, const QString& empresa, const QString& delegacion,
                             quint8 sector);

// The text of the query of the manager's clients: the distinct Clientes
// rows joined with SecSeg on Empresa and Delegacion in which a sector
// manager column SGDss or a tab column SPGsstt of the profile's sectors and
// tabs equals the manager's trimmed name, written as a quoted literal with
// its quotes doubled. No ordering.
QString ConsultaClientesGestor(const QString& gestor);

// What the deployment shows and asks while it runs. The template window
// implements it; tests may implement their own.
class VistaDespliegue {
public:
  virtual ~VistaDespliegue() = default;
  // InfoSegmento's text: the number of clients and the remaining time.
  virtual void info(const QString& texto) = 0;
  // NColaborador: "Aplicando: " and the collaborator, with his position in
  // percent.
  virtual void colaborador(const QString& texto, int porcentaje) = 0;
  // Bar: the client's position in percent.
  virtual void barra(int porcentaje) = 0;
  // A plain message box (OK).
  virtual void mensaje(const QString& texto) = 0;
  // Lets pending events run (the stop button); called at least every
  // 100 ms of work and after every client.
  virtual void ceder() = 0;
  // True once a stop was asked for.
  virtual bool parar() = 0;
  // A monotonic clock in milliseconds, from which the length of each pass
  // is measured (the remaining-time estimate). Real time by default.
  virtual qint64 relojMs();
};

// The outcome of a run.
struct ResultadoDespliegue {
  bool completo = false;     // the run went through or was stopped: what the window's closing notice waits for
  bool parado = false;       // a stop ended it
  long clientes = 0;         // the manager's clients
  long sinFilas = 0;         // clients found without access rows (skipped)
  long cambios = 0;          // rows changed or added
  long fallos = 0;           // changes that could not be written
  // Clients of a pass whose access rows another workstation deleted or gave
  // to another client between the walk and their turn: left untouched.
  long cambiadosFuera = 0;
};

// Brings the access rows of every client of gestor in line with his
// template, collaborator by collaborator and client by client. No client or
// no other manager: the message names gestor and nothing is written. A
// client without access rows is skipped and counted (the closing message
// names them). The remaining time of a pass is estimated from the last pass
// in real seconds. Stops when vista.parar() turns true, before each
// collaborator, client and sector; what was written stays. A client whose
// access row the walk found was deleted, or given to another client, by the
// time its turn comes is not touched and is counted (cambiadosFuera). Writes are
// grouped into one transaction per slice of work between two yields, and
// no step runs long without one: the client list is read on a connection
// of its own in a second thread while vista.ceder() keeps being called, and
// each pass walks SecSeg in its stored order, a chunk of rows at a time.
// Call it outside a transaction: the client list sees the file as
// committed.
ResultadoDespliegue DesplegarPermisos(const QString& gestor, VistaDespliegue& vista);

// The closing text of a run that was not stopped: "Permisos desplegados",
// with the clients skipped for missing access rows, the failed changes and
// the clients another workstation changed meanwhile when there were any.
QString TextoFinDespliegue(const ResultadoDespliegue& r);

}  // namespace security
