// The import run (EjecutarImportacion): reads the source row by row, finds or
// makes each row's client, and writes its records in batches. How it knows
// the firm depends on the source's size beside the firm: a source of many
// rows reads the firm's clients, contacts and addresses once into memory; a
// source of few rows beside a large firm asks the program's indexes for
// what each row needs, so its cost follows the source, not the firm.
#include "import/ejecutar.h"

#include "import/run_tables.h"
#include "import/soporte.h"
#include "foundation/importacioncortada.h"
#include "foundation/names.h"
#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/base/exactnumber.h"
#include "platform/base/text.h"
#include "platform/db/transaction.h"
#include "platform/files/paths.h"
#include "platform/ui/dialogs.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

namespace importacion {

namespace {

using base::Variant;
using namespace detail;

// Rows of one batch: a batch is committed after this many rows or this long.
constexpr int kFilasPorLote = 5000;
constexpr qint64 kMsPorLote = 2000;
// The window's turns come by time, not by row: offering the events costs
// about what importing a row does, and a user sees no difference between a
// turn every row and one every few milliseconds. The bar and the percentage
// follow every row; they are painted at the turns.
constexpr qint64 kMsPorTurno = 20;
constexpr int kFallosNombrados = 5;

QString item(const QString& descriptor, int n) { return foundation::readItem(descriptor, n); }

QString claveCliente(const QString& empresa, const QString& delegacion) {
  return ClientesConocidos::clave(empresa, QChar(0x1F), delegacion);
}

// A client the run knows by its row identity; its key and number are read
// from the database when a source row names it (the firm's clients are
// many: their texts kept, they cost more than the rest of the run). A
// client whose row identity is not known keeps its texts.
struct ClienteConocido {
  struct Textos {
    QString empresa, delegacion, numero;
  };
  qint64 fila = 0;  // its row identity; 0 when not known
  int siguiente = -1;  // the next client of the same relation value
  int textos = -1;  // its texts in Ejecucion::textosLista_, -1 when not kept
};

// A field node as the run uses it.
struct Nodo {
  QString descriptor;
  int grupo = 0;
  QString tabla, campo;
  bool mapeado = false;
  int columna = -1;  // in the source rows; -1 when not there
  bool esEmpresa = false, esDelegacion = false;
  bool deClientes = false;  // of the table Clientes
  bool esNumero = false;    // Clientes.NrCliente
  QString tipo;      // item 9
  QString lista;     // item 8
  QString defecto;   // item 14
  QString titulo;    // item 12, the caption the tree shows
  QString columnaOrigen;  // the source column, when mapped
  // Values of the source seen (not empty) and stored in imported rows.
  long conValor = 0, guardados = 0, sustituidos = 0;
};

class Ejecucion {
public:
  Ejecucion(const QList<NodoMapeo>& nodos, const Origen& origen, db::Database& base, const foundation::Perfil& perfil,
            quint8 crear, VistaImportacion& vista, const QString& gestor, const RunTuning& ajuste)
      : nodosMapeo_(nodos), origen_(origen), base_(base), perfil_(perfil), crear_(crear), vista_(vista),
        gestor_(gestor), loteFilas_(ajuste.rowsPerBatch > 0 ? ajuste.rowsPerBatch : kFilasPorLote),
        askEveryRow_(ajuste.askEveryRow) {}

  ResultadoImportacion correr();

private:
  // The steps of correr().
  ResultadoImportacion correrPasos();
  void sinMemoria();
  void marcarEnCurso();
  bool primeraFila();
  bool recorrer(long total);
  void detenidaPorFallo(const base::RuntimeError& e);

private:
  bool preparar();
  void empezarLote();
  void leerFirma();
  void conocer(qint64 fila, const QString& empresa, const QString& delegacion, const QString& numero,
               const QString& valorRelacion);
  std::optional<ClienteConocido::Textos> textosCliente(int c);
  std::optional<ClienteConocido::Textos> textosEnFila(qint64 fila);
  // The number of the branch name in delegacionesLista_, added when new.
  int compartida(const QString& delegacion);
  qint64 insertar(const Registro& r);
  Escritor& escritor(const Tabla& t);
  void confirmarLote();
  // Undoes the batch in progress, the counts back to what was committed;
  // false when there was none.
  bool undoBatch();
  static bool isDatabaseFailure(int numero);
  // A lookup-list value the row adds: written with the row's records.
  struct ValorLista {
    QString clave, tabla, campo, texto;
  };
  // The client a source row names, as the database holds it.
  struct ClienteFila {
    bool nuevo = true;
    qint64 fila = 0;    // its row identity, when found
    int conocido = -1;  // its place in clientesLista_, when the run keeps it
    QString empresa, delegacion, numero;  // the number it has (found ones)
    int lectura = -1;  // which reading of the firm its place belongs to
  };
  // Everything one source row writes, worked out before it is written.
  struct FilaPreparada {
    ClienteFila cliente;
    std::optional<Registro> registro, contacto, mail, acceso;
    QString claveDelCliente, claveContacto, claveMail;
    QString numeroDespues;
    // What the row stores and replaces, counted once it is written.
    QList<int> guardados;
    QList<QPair<int, QString>> sustituidos;
    QList<ValorLista> listas;
    // Why the row is not written at all (a value its field refuses), when it is not.
    QString rechazo;
  };
  void fila(long numero);
  QString claveRechazada(const ClienteFila& c) const;
  bool filaLegible(long numero);
  std::optional<ClienteFila> clienteDeFila();
  std::optional<ClienteFila> buscarCliente(const Variant& relacion, bool delegacionMapeada, const QString& delegacion);
  void registrosAnexos(FilaPreparada& p);
  void valoresDeFila(FilaPreparada& p);
  bool escribirFila(long numero, const FilaPreparada& p);
  bool sigueEnSuFila(const ClienteFila& c);
  void anotarFila(long numero, const FilaPreparada& p);
  // Whether the client has a contact, and one of that name (or an address
  // of that text): asked of the firm's index or of the sets read.
  std::pair<bool, bool> conocidoDe(const QString& tabla, const QString& campo, const QString& claveDelCliente,
                                   const QString& empresa, const QString& delegacion, const QString& texto);
  Variant valorDe(int columna) const { return columna < 0 ? Variant::null() : filas_->valor(columna); }
  // Lets the window answer while the firm is read whole, when a twentieth
  // of a second has passed since it last could.
  void ceder() {
    if (cedido_.isValid() && cedido_.elapsed() < 50) return;
    vista_.eventos();
    cedido_.start();
  }
  QElapsedTimer cedido_;
  bool listaConValor(const Nodo& n, const Variant& valor, QList<ValorLista>& nuevos);
  void fallo(long numero, const QString& texto);
  void columnasSinValor();
  std::optional<Registro> filaAccesos(const QString& empresa, const QString& delegacion);
  bool conAccesos(const QString& empresa, const QString& delegacion);

  const QList<NodoMapeo>& nodosMapeo_;
  const Origen& origen_;
  db::Database& base_;
  const foundation::Perfil& perfil_;
  quint8 crear_;
  VistaImportacion& vista_;
  QString gestor_;

  ResultadoImportacion r_;
  ResultadoImportacion committed_;  // r_ as the last commit left it
  long batchFirstRow_ = 1;          // the first row of the batch in progress
  long currentRow_ = 1;              // the row being read or written
  bool readingSource_ = false;             // the source is reading it
  std::unique_ptr<foundation::MarcaImportacion> marca_;
  QString tablaOrigen_;
  std::unique_ptr<FilasOrigen> filas_;
  QList<Nodo> nodos_;
  const Nodo* relacion_ = nullptr;
  int columnaContacto_ = -1, columnaMail_ = -1;
  QString empresaDefecto_, delegacionDefecto_;
  bool empresasAuto_ = false;
  std::optional<Tabla> clientes_, contactos_, mails_, accesos_;
  std::optional<Registro> plantillaAccesos_;  // a new client's access row without its key (filaAccesos)
  std::map<const Tabla*, std::unique_ptr<Escritor>> escritores_;
  // The questions rows ask again and again, each prepared once for the run
  // (the first time it is asked) and asked with the row's values.
  struct Pregunta {
    db::PreparedStatement sentencia;
    void hacer(db::Database& base, const std::function<QString()>& texto, const db::Params& valores,
               const std::function<bool(const std::vector<Variant>&)>& visitar) {
      if (!sentencia.isPrepared()) sentencia = db::PreparedStatement(base, texto());
      sentencia.ReadRows(valores, visitar);
    }
  };
  Pregunta clientePorRelacion_, porFila_, porClave_, accesosDe_;
  std::map<QString, Pregunta> anexosDe_;  // by table: a client's contacts or addresses

  // What the run knows of the database: exact inside a batch's transaction,
  // kept up to date by the run's own writes, and read again at a batch's
  // start when another connection has changed the database since.
  std::optional<db::TransactionGuard> lote_;  // the batch in progress
  bool leida_ = false;
  qint64 version_ = -1;
  QElapsedTimer reloj_;
  int filasLote_ = 0;
  const int loteFilas_;
  const bool askEveryRow_;
  ClientesConocidos conocidos_;
  // In blocks: growing it never copies it whole (the firm's clients are many).
  std::deque<ClienteConocido> clientesLista_;
  // How many times the firm was read: a place in clientesLista_ holds only
  // within the reading it was taken in.
  int lecturasFirma_ = 0;
  // The texts of the clients that keep them (ClienteConocido::textos), in
  // blocks as well: a client takes no allocation of its own.
  struct TextosGuardados {
    QString empresa, numero;
    int delegacion;  // in delegacionesLista_
  };
  std::deque<TextosGuardados> textosLista_;
  // The first and last client of each relation value; the
  // others are chained through ClienteConocido::siguiente, in read order.
  QHash<SinCaso, std::pair<int, int>> porRelacion_;
  // Branch names, one copy of each text (few: a client keeps its number).
  QHash<QString, int> delegaciones_;
  QStringList delegacionesLista_;
  QSet<QString> conContacto_;
  QSet<QString> contactosConocidos_, mailsConocidos_;  // client key + name or address
  // The client keys SecSeg has a row for, read whole only when no index
  // serves a lookup of one client (accesosPorIndice_): the firm's access
  // rows are as many as its clients, and only a new client asks.
  QSet<QString> conAccesos_;
  bool accesosPorIndice_ = false;
  // A source of few rows beside the firm's clients: each row asks the
  // database for what it needs (a lookup costs about what reading some
  // twenty clients does), instead of the run keeping every client's texts
  // and every access row.
  bool porConsulta_ = false;
  // Asked by the program's indexes as well: each row's client by its
  // relation value, a number or a company name being free, a client's
  // contacts and addresses; nothing of the firm is read whole.
  bool porIndices_ = false;
  qint64 filaEscrita_ = 0;  // the row identity of the client the last row added
  long clientesFirma_ = 0;  // counted when the run chose its reads
  void elegirLecturas(long filasOrigen);
  QHash<QString, QSet<QString>> listas_;
};

bool Ejecucion::preparar() {
  // The relation field and the source table it is mapped from.
  QString tablaOrigen;
  for (const NodoMapeo& m : nodosMapeo_) {
    if (m.relacion && !relacion_) tablaOrigen = m.tabla;
  }
  if (tablaOrigen.isEmpty())
    for (const NodoMapeo& m : nodosMapeo_)
      if (m.mapeado) {
        tablaOrigen = m.tabla;
        break;
      }
  if (tablaOrigen.isEmpty()) {
    vista_.mensaje(QStringLiteral("No hay ningún campo asignado: arrastre los campos del origen a su correspondencia "
                                  "de destino antes de importar."),
                   ui::vbOKOnly);
    return false;
  }
  try {
    filas_ = origen_.filas(tablaOrigen);
  } catch (const base::RuntimeError& e) {
    if (e.number() == kLecturaDetenida) return false;
    vista_.mensaje(QStringLiteral("Hay un problema para abrir el fichero de Importación.\r") + e.description(),
                   ui::vbOKOnly);
    return false;
  }
  for (const NodoMapeo& m : nodosMapeo_) {
    Nodo n;
    n.descriptor = m.descriptor;
    n.grupo = item(m.descriptor, 3).toInt();
    n.tabla = item(m.descriptor, 11);
    n.campo = item(m.descriptor, 10);
    n.esDelegacion = item(m.descriptor, 4) == QLatin1String("1");
    n.esEmpresa = item(m.descriptor, 5) == QLatin1String("1");
    n.deClientes = n.tabla.compare(QLatin1String("Clientes"), Qt::CaseInsensitive) == 0;
    n.esNumero = n.deClientes && n.campo.compare(QLatin1String("NrCliente"), Qt::CaseInsensitive) == 0;
    n.tipo = item(m.descriptor, 9);
    n.lista = item(m.descriptor, 8);
    n.defecto = item(m.descriptor, 14);
    // A caption may end in ":" (as a label of the client card): not in a sentence.
    n.titulo = item(m.descriptor, 12).trimmed();
    while (n.titulo.endsWith(QLatin1Char(':'))) n.titulo.chop(1);
    n.columnaOrigen = m.columna;
    n.mapeado = m.mapeado;
    // A column of another table or sheet than the one read is not in its rows.
    if (m.mapeado && m.tabla.compare(tablaOrigen, Qt::CaseInsensitive) == 0) n.columna = filas_->columna(m.columna);
    nodos_ << n;
    if (m.relacion && !relacion_) relacion_ = &nodos_.last();
  }
  // Pointers into nodos_ stay valid: it is not changed again.
  relacion_ = nullptr;
  for (int i = 0; i < nodosMapeo_.size(); ++i)
    if (nodosMapeo_[i].relacion) {
      relacion_ = &nodos_[i];
      break;
    }
  for (const Nodo& n : nodos_) {
    if (!n.mapeado) continue;
    if (n.grupo == 2 && n.campo.compare(QLatin1String("PersContacto"), Qt::CaseInsensitive) == 0) columnaContacto_ = n.columna;
    if (n.grupo == 3 && n.campo.compare(QLatin1String("Mail"), Qt::CaseInsensitive) == 0) columnaMail_ = n.columna;
  }
  for (int s = 0; s < foundation::kFieldSlots; ++s) {
    const QString& d = perfil_.DefCampos(s);
    if (d == QLatin1String("255")) continue;
    if (item(d, 5) == QLatin1String("1")) {
      empresaDefecto_ = item(d, 14);
      if (item(d, 13) == QLatin1String("1")) empresasAuto_ = true;
    }
    if (item(d, 4) == QLatin1String("1")) delegacionDefecto_ = item(d, 14);
  }
  tablaOrigen_ = tablaOrigen;
  clientes_ = leerTabla(base_, QStringLiteral("Clientes"));
  contactos_ = leerTabla(base_, QStringLiteral("PContactos"));
  mails_ = leerTabla(base_, QStringLiteral("MailsGenericos"));
  accesos_ = leerTabla(base_, QStringLiteral("SecSeg"));
  if (accesos_ && (accesos_->indice(QStringLiteral("Empresa")) < 0 || accesos_->indice(QStringLiteral("Delegacion")) < 0))
    accesos_.reset();
  for (std::optional<Tabla>* t : {&clientes_, &contactos_, &mails_})
    if (*t) leerDefectos(**t, perfil_);
  if (!clientes_) {
    vista_.mensaje(QStringLiteral("No es posible importar: la base de datos de destino no se puede abrir o no tiene "
                                  "la tabla Clientes."),
                   ui::vbOKOnly);
    return false;
  }
  return true;
}

void Ejecucion::empezarLote() {
  lote_.emplace(base_);
  batchFirstRow_ = currentRow_;
  filasLote_ = 0;
  reloj_.start();
  const qint64 version = versionDatos(base_);
  if (!leida_ || version < 0 || version != version_) leerFirma();
  leida_ = true;
  version_ = version;
}

// Reads every client, contact and address of the firm, and forgets the
// lookup lists read so far.
// The sets are walked in stored order as dynasets, which hold row identities
// and read the rows a part at a time, not a copy of the whole table.
void Ejecucion::leerFirma() {
  ++lecturasFirma_;
  clientesLista_.clear();
  textosLista_.clear();
  porRelacion_.clear();
  delegaciones_.clear();
  delegacionesLista_.clear();
  conContacto_.clear();
  listas_.clear();
  contactosConocidos_.clear();
  mailsConocidos_.clear();
  conAccesos_.clear();
  if (porIndices_) {
    // Only the count, which numbers and generated names start from: asked
    // again when another connection may have changed it.
    if (leida_) clientesFirma_ = contarClientes(base_, clientes_->nombre);
    conocidos_ = ClientesConocidos(base_, int(clientesFirma_));
    return;
  }
  // The company names are needed only to generate new ones.
  conocidos_ = ClientesConocidos(empresasAuto_);
  const QString campoRelacion =
      relacion_ && clientes_->indice(relacion_->campo) >= 0 ? relacion_->campo : QStringLiteral("Empresa");
  db::Recordset rs = base_.OpenRecordset(
      // client rows: administrator
      QStringLiteral("SELECT Empresa, Delegacion, NrCliente, %1 FROM Clientes").arg(corchetes(campoRelacion)),
      db::dbOpenDynaset);
  const db::Field empresa = rs.Fields(0), delegacion = rs.Fields(1), numero = rs.Fields(2), relacion = rs.Fields(3);
  const bool relacionEmpresa = campoRelacion.compare(QLatin1String("Empresa"), Qt::CaseInsensitive) == 0;
  while (!rs.EOF()) {
    // The keys share the texts the client keeps: no copy of each name.
    const QString nombre = empresa.ValueRef().text(), nr = numero.ValueRef().text();
    conocidos_.agregado(nr, nombre);
    const qint64 fila = rs.RowId();
    conocer(fila, nombre, fila > 0 && porConsulta_ ? QString() : delegacion.ValueRef().text(), nr,
            relacionEmpresa ? nombre : relacion.ValueRef().text());
    rs.MoveNext();
    ceder();
  }
  if (accesos_ && !accesosPorIndice_) {
    db::Recordset c =
        // client rows: administrator
        base_.OpenRecordset(QStringLiteral("SELECT Empresa, Delegacion FROM SecSeg"), db::dbOpenDynaset);
    while (!c.EOF()) {
      conAccesos_.insert(claveCliente(c.Fields(0).ValueRef().text(), c.Fields(1).ValueRef().text()));
      c.MoveNext();
      ceder();
    }
  }
  if (contactos_ && contactos_->indice(QStringLiteral("PersContacto")) >= 0) {
    // client rows: administrator
    db::Recordset c = base_.OpenRecordset(QStringLiteral("SELECT Empresa, Delegacion, PersContacto FROM PContactos"),
                                          db::dbOpenDynaset);
    while (!c.EOF()) {
      const QString k = claveCliente(c.Fields(0).ValueRef().text(), c.Fields(1).ValueRef().text());
      conContacto_.insert(k);
      contactosConocidos_.insert(k + QChar(0x1F) + ClientesConocidos::clave(c.Fields(2).ValueRef().text()));
      c.MoveNext();
      ceder();
    }
  }
  if (mails_ && mails_->indice(QStringLiteral("Mail")) >= 0) {
    db::Recordset c = base_.OpenRecordset(QStringLiteral("SELECT Empresa, Delegacion, Mail FROM MailsGenericos"),
                                          db::dbOpenDynaset);
    while (!c.EOF()) {
      mailsConocidos_.insert(claveCliente(c.Fields(0).ValueRef().text(), c.Fields(1).ValueRef().text()) + QChar(0x1F) +
                             ClientesConocidos::clave(c.Fields(2).ValueRef().text()));
      c.MoveNext();
      ceder();
    }
  }
}

Escritor& Ejecucion::escritor(const Tabla& t) {
  std::unique_ptr<Escritor>& e = escritores_[&t];
  if (!e) e = std::make_unique<Escritor>(base_, t);
  return *e;
}

qint64 Ejecucion::insertar(const Registro& r) { return escritor(*r.tabla).agregar(r); }

int Ejecucion::compartida(const QString& delegacion) {
  auto it = delegaciones_.constFind(delegacion);
  if (it == delegaciones_.constEnd()) {
    it = delegaciones_.insert(delegacion, int(delegacionesLista_.size()));
    delegacionesLista_ << delegacion;
  }
  return *it;
}

void Ejecucion::conocer(qint64 fila, const QString& empresa, const QString& delegacion, const QString& numero,
                        const QString& valorRelacion) {
  ClienteConocido c;
  c.fila = fila;
  if (fila <= 0 || !porConsulta_) {
    c.textos = int(textosLista_.size());
    textosLista_.push_back(TextosGuardados{empresa, numero, compartida(delegacion)});
  }
  const int i = int(clientesLista_.size());
  clientesLista_.push_back(std::move(c));
  const SinCaso clave(valorRelacion);
  auto it = porRelacion_.find(clave);
  if (it == porRelacion_.end()) {
    porRelacion_.insert(clave, {i, i});
  } else {
    clientesLista_[it->second].siguiente = i;
    it->second = i;
  }
}

void Ejecucion::confirmarLote() {
  if (!lote_) return;
  // The rows committed go into the database in the batch's own
  // transaction: a kill between the commit and the mark's file is told what
  // the database holds.
  if (marca_) marca_->anotarEnBase(base_, r_.importadas);
  // A commit that fails leaves the batch in progress: the caller undoes it.
  lote_->commit();
  lote_.reset();
  committed_ = r_;
  if (marca_) marca_->filas(r_.importadas);
}

bool Ejecucion::undoBatch() {
  if (!lote_) return false;
  lote_.reset();
  // What is counted is what the database holds.
  r_ = committed_;
  return true;
}

bool Ejecucion::isDatabaseFailure(int numero) {
  // The database's own failures (a full disk, a failing disk, no memory, a
  // damaged file): the engine may have undone the whole batch with them.
  // 3034: a commit that found its transaction undone by the engine. A
  // read-only folder or a database file gone refuses every row alike: the
  // run stops at the first, as for a full disk, instead of failing them one
  // by one.
  return numero == 3026 || numero == 3043 || numero == 7 || numero == 3049 || numero == 3034 || numero == 3027 ||
         numero == 3024;
}

void Ejecucion::elegirLecturas(long filasOrigen) {
  // A row asks about four questions of the indexes; one question costs
  // about what reading a few clients, their contacts and access rows does.
  // Without the indexes on the client only the access rows and the texts
  // are asked, each worth some twenty clients read.
  constexpr long kClientesPorIndice = 4;
  constexpr long kClientesPorConsulta = 16;
  const long clientes = contarClientes(base_, clientes_->nombre);
  clientesFirma_ = clientes;
  const auto pocas = [&](long porFila) {
    return askEveryRow_ || (filasOrigen >= 0 && filasOrigen * porFila <= clientes);
  };
  const QString& tabla = clientes_->nombre;
  const bool accesosConIndice = accesos_ && indiceEmpiezaPor(base_, accesos_->nombre, QStringLiteral("Empresa"));
  // Every question a row asks must find an index, else the firm is read
  // (a question without one would read the whole table each time).
  const auto conIndice = [&](const std::optional<Tabla>& t, const char* campo) {
    return !t || (t->indice(QLatin1String(campo)) >= 0 && indiceEmpiezaPor(base_, t->nombre, QStringLiteral("Empresa")));
  };
  porIndices_ = pocas(kClientesPorIndice) && (!accesos_ || accesosConIndice) &&
                (!relacion_ || (clientes_->indice(relacion_->campo) >= 0 && indiceEmpiezaPor(base_, tabla, relacion_->campo))) &&
                clientes_->indice(QStringLiteral("NrCliente")) >= 0 &&
                indiceEmpiezaPor(base_, tabla, QStringLiteral("NrCliente")) &&
                indiceEmpiezaPor(base_, tabla, QStringLiteral("Empresa")) && conIndice(contactos_, "PersContacto") &&
                conIndice(mails_, "Mail");
  porConsulta_ = porIndices_ || pocas(kClientesPorConsulta);
  accesosPorIndice_ = porConsulta_ && accesosConIndice;
}

// Whether SecSeg has a row for the client: asked of the table itself inside
// the batch's transaction (so the run's own rows count) where an index
// serves it.
bool Ejecucion::conAccesos(const QString& empresa, const QString& delegacion) {
  if (!accesosPorIndice_) return conAccesos_.contains(claveCliente(empresa, delegacion));
  bool hay = false;
  accesosDe_.hacer(base_,
                   [&] {
                     // client rows: administrator
                     return QStringLiteral("SELECT [Empresa] FROM %1 WHERE [Empresa] = ? AND [Delegacion] = ?")
                         .arg(corchetes(accesos_->nombre));
                   },
                   {Variant(empresa), Variant(delegacion)}, [&](const std::vector<Variant>&) {
                   hay = true;
                   return false;
                 });
  return hay;
}

// A known client's key and number as the database holds them now (inside
// the batch's transaction, so with the run's own writes); none when its row
// is gone.
std::optional<ClienteConocido::Textos> Ejecucion::textosCliente(int c) {
  const ClienteConocido& k = clientesLista_[size_t(c)];
  if (k.textos >= 0) {
    const TextosGuardados& g = textosLista_[size_t(k.textos)];
    return ClienteConocido::Textos{g.empresa, delegacionesLista_[g.delegacion], g.numero};
  }
  return textosEnFila(k.fila);
}

std::optional<ClienteConocido::Textos> Ejecucion::textosEnFila(qint64 fila) {
  std::optional<ClienteConocido::Textos> t;
  porFila_.hacer(base_,
                 [&] {
                   // client rows: administrator
                   return QStringLiteral("SELECT Empresa, Delegacion, NrCliente FROM %1 WHERE rowid = ?")
                       .arg(corchetes(clientes_->nombre));
                 },
                 {Variant(double(fila))}, [&](const std::vector<Variant>& f) {
                   t = ClienteConocido::Textos{f[0].text(), f[1].text(), f[2].text()};
                   return false;
                 });
  return t;
}

// Whether the found client's row still holds the key the run found it with,
// asked inside the write's transaction. Between the lookup and the write
// the batch may have been committed (a question to the user closes it), and
// another workstation may have deleted the client and added another, which
// SQLite can give the same row number, or renamed it: its row is then no
// longer this client.
bool Ejecucion::sigueEnSuFila(const ClienteFila& c) {
  const QString clave = claveCliente(c.empresa, c.delegacion);
  if (c.fila > 0) {
    const std::optional<ClienteConocido::Textos> t = textosEnFila(c.fila);
    return t && claveCliente(t->empresa, t->delegacion) == clave;
  }
  bool sigue = false;
  porClave_.hacer(base_,
                  [&] {
                    // client rows: administrator
                    return QStringLiteral("SELECT Empresa, Delegacion FROM %1 WHERE Empresa = ? AND Delegacion = ?")
                        .arg(corchetes(clientes_->nombre));
                  },
                  {Variant(c.empresa), Variant(c.delegacion)}, [&](const std::vector<Variant>& f) {
                   sigue = claveCliente(f[0].text(), f[1].text()) == clave;
                   return !sigue;
                 });
  return sigue;
}

// The access row of a client the run adds: the manager handed over in every
// sector, nobody in every tab, no level. The sectors' and tabs' values are
// the same for every client of the run: worked out once, each row copies them
// and sets its key.
std::optional<Registro> Ejecucion::filaAccesos(const QString& empresa, const QString& delegacion) {
  if (!accesos_) return std::nullopt;
  if (!plantillaAccesos_) {
    Registro r(*accesos_);
    for (const QString& c : accesos_->campos) {
      const QString prefijo = c.left(3).toUpper();
      if (prefijo == QLatin1String("SGD")) r.poner(c, Variant(gestor_));
      else if (prefijo == QLatin1String("SPG")) r.poner(c, Variant(QStringLiteral("?")));
      else if (prefijo == QLatin1String("SPP")) r.poner(c, Variant(quint8(0)));
    }
    plantillaAccesos_.emplace(std::move(r));
  }
  Registro r = *plantillaAccesos_;
  r.poner(QStringLiteral("Empresa"), Variant(empresa));
  r.poner(QStringLiteral("Delegacion"), Variant(delegacion));
  return r;
}

// The mapped columns that stored no value in any imported row, each with the
// reason a user can act on.
void Ejecucion::columnasSinValor() {
  const auto tituloDe = [&](int grupo, const char* campo) {
    for (const Nodo& n : nodos_)
      if (n.grupo == grupo && n.campo.compare(QLatin1String(campo), Qt::CaseInsensitive) == 0) return n.titulo;
    return QString::fromLatin1(campo);
  };
  for (const Nodo& n : nodos_) {
    if (!n.mapeado || n.guardados > 0) continue;
    const Tabla* t = n.grupo == 2 ? (contactos_ ? &*contactos_ : nullptr)
                     : n.grupo == 3 ? (mails_ ? &*mails_ : nullptr)
                                    : &*clientes_;
    QString porQue;
    if (n.columna < 0)
      porQue = QString::fromUtf8("la columna no está en la hoja o tabla que se importa («%1»)").arg(tablaOrigen_);
    else if (!t || t->indice(n.campo) < 0)
      porQue = QString::fromUtf8("la base de datos no tiene el campo %1 en la tabla %2").arg(n.campo, n.tabla);
    else if (n.grupo == 2 && columnaContacto_ < 0)
      porQue = QString::fromUtf8("solo se guarda con una persona de contacto, y ninguna columna está asignada a «%1»")
                   .arg(tituloDe(2, "PersContacto"));
    else if (n.grupo == 3 && columnaMail_ < 0)
      porQue = QString::fromUtf8("solo se guarda con una dirección de correo, y ninguna columna está asignada a «%1»")
                   .arg(tituloDe(3, "Mail"));
    else if (n.conValor == 0)
      porQue = QString::fromUtf8("la columna está vacía en todas las filas");
    else if (n.sustituidos > 0)
      porQue = n.tipo == QLatin1String("32") ? QString::fromUtf8("ninguno de sus valores cabe en el campo o en su lista")
                                             : QString::fromUtf8("ninguno de sus valores cabe en el campo");
    if (porQue.isEmpty()) continue;
    r_.sinValor << QString::fromUtf8("«%1» → %2: %3").arg(n.columnaOrigen, n.titulo, porQue);
  }
}

void Ejecucion::fallo(long numero, const QString& texto) {
  ++r_.fallidas;
  if (r_.fallos.size() < kFallosNombrados) r_.fallos << QStringLiteral("Fila %1: %2").arg(numero).arg(texto);
}

// Whether the list holds the value, or will once the row is written (the
// value is then added to `nuevos`); false when the list cannot be fed (then
// the user is asked whether to stop).
bool Ejecucion::listaConValor(const Nodo& n, const Variant& valor, QList<ValorLista>& nuevos) {
  const qsizetype guion = n.lista.indexOf(QLatin1Char('-'));
  const QString tabla = guion < 0 ? n.lista : n.lista.left(guion);
  const QString campo = guion < 0 ? QString() : n.lista.mid(guion + 1);
  const QString texto = valor.text();
  const QString claveLista = tabla.toLower();
  base::ErrorTrap trap;
  auto it = listas_.find(claveLista);
  if (it == listas_.end()) {
    QSet<QString> valores;
    const bool leida = trap.run([&] {
      const std::optional<Tabla> t = leerTabla(base_, tabla);
      if (!t || t->indice(campo) < 0) base::raise(3078, base::tableText(3761));
      db::Recordset rs = base_.OpenRecordset(
          // client rows: administrator
          QStringLiteral("SELECT %1 FROM %2").arg(corchetes(t->campos[t->indice(campo)]), corchetes(t->nombre)),
          db::dbOpenSnapshot);
      while (!rs.EOF()) {
        valores.insert(ClientesConocidos::clave(rs.Fields(0).ValueRef().text()));
        rs.MoveNext();
      }
    });
    if (!leida) return false;
    it = listas_.insert(claveLista, valores);
  }
  const QString clave = ClientesConocidos::clave(texto);
  if (it->contains(clave)) return true;
  for (const ValorLista& v : nuevos)
    if (v.clave == claveLista && ClientesConocidos::clave(v.texto) == clave) return true;
  nuevos << ValorLista{claveLista, tabla, campo, texto};
  return true;
}

// A row whose imported value the source cannot read is not imported at all,
// but for a text too long for any field where it only fills its field: it
// fails that field, as a memo too long does (valoresDeFila). Where it
// would name the row's client, contact or address, or its number, the row
// fails.
bool Ejecucion::filaLegible(long numero) {
  for (const Nodo& n : nodos_)
    if (n.mapeado && n.columna >= 0)
      if (const QString motivo = filas_->fallo(n.columna); !motivo.isEmpty()) {
        const bool nombra = &n == relacion_ || (n.deClientes && (n.esEmpresa || n.esDelegacion)) || n.esNumero ||
                            n.columna == columnaContacto_ || n.columna == columnaMail_;
        if (filas_->cortado(n.columna) >= 0 && !nombra) continue;
        fallo(numero, motivo);
        return false;
      }
  return true;
}

// Why a text too long for any field, of `largo` characters, fails its
// field: the words the field's own refusal of a long text has.
QString textoLargoRechazado(qint64 largo, const QString& tipoCampo, db::DataType tipo, int tamano) {
  if (tipoCampo == QLatin1String("32"))
    return QString::fromUtf8("tiene %1 caracteres y una entrada de la lista admite %2").arg(largo).arg(foundation::kLongestEntry);
  if (tipo == db::dbText && tamano > 0)
    return QString::fromUtf8("tiene %1 caracteres y el campo admite %2").arg(largo).arg(tamano);
  if (tipo == db::dbMemo || tipo == db::dbText)
    return QString::fromUtf8("tiene %1 caracteres y el campo admite %2").arg(largo).arg(kLongestMemo);
  return QString::fromUtf8("tiene un texto de %1 caracteres, que no cabe en el campo").arg(largo);
}
static_assert(kLongestMemo == kTextoMasLargo, "a memo takes the longest text the readers hold");

// Why a value cannot be an entry of a lookup list ("" when it can): the
// list editor's rule for a typed one.
QString entradaRechazada(const QString& texto) {
  if (texto.size() > foundation::kLongestEntry)
    return QString::fromUtf8("tiene %1 caracteres y una entrada de la lista admite %2")
        .arg(texto.size())
        .arg(foundation::kLongestEntry);
  QString motivo = foundation::nameFault(texto, foundation::NameKind::ListEntry, QStringLiteral("el valor"));
  if (motivo.endsWith(QLatin1Char('.'))) motivo.chop(1);
  return motivo.isEmpty() ? QString() : QString::fromUtf8("no entra en la lista: ") + motivo;
}

bool vacio(const Variant& v) { return v.isNull() || v.isEmpty() || (v.isString() && v.stringRef().isEmpty()); }

// The known client the relation value names (of the branch mapped, when the
// row maps one): the first in stored order, the run's own clients last.
std::optional<Ejecucion::ClienteFila> Ejecucion::buscarCliente(const Variant& relacion, bool delegacionMapeada,
                                                               const QString& delegacion) {
  const auto deLaDelegacion = [&](const QString& d) {
    return !delegacionMapeada || ClientesConocidos::clave(d) == ClientesConocidos::clave(delegacion);
  };
  const QString valor = relacion.text();
  std::optional<ClienteFila> hallado;
  if (porIndices_) {
    // The column's collation folds case more widely than the run compares:
    // the index's rows are candidates, kept when equal as the sets compare.
    const SinCaso buscado(valor);
    clientePorRelacion_.hacer(base_,
                         [&] {
                           // client rows: administrator
                           return QStringLiteral("SELECT rowid, Empresa, Delegacion, NrCliente, %1 FROM %2 WHERE %1 = ? "
                                                 "ORDER BY rowid")
                               .arg(corchetes(relacion_->campo), corchetes(clientes_->nombre));
                         },
                         {Variant(valor)}, [&](const std::vector<Variant>& f) {
                     if (!(SinCaso(f[4].text()) == buscado) || !deLaDelegacion(f[2].text())) return true;
                     hallado = ClienteFila{false, qint64(f[0].number()), -1, f[1].text(), f[2].text(), f[3].text()};
                     return false;
                   });
    return hallado;
  }
  const auto candidatos = porRelacion_.constFind(SinCaso(valor));
  for (int c = candidatos == porRelacion_.constEnd() ? -1 : candidatos->first; c >= 0; c = clientesLista_[c].siguiente) {
    const std::optional<ClienteConocido::Textos> t = textosCliente(c);
    if (t && deLaDelegacion(t->delegacion))
      return ClienteFila{false, clientesLista_[size_t(c)].fila, c, t->empresa, t->delegacion, t->numero};
  }
  return hallado;
}

// The row's client: found by the relation value, or new with the key the
// row gives (a generated company name when the firm makes them); none when
// the row names no client and none is made.
std::optional<Ejecucion::ClienteFila> Ejecucion::clienteDeFila() {
  const Variant relacion = relacion_ ? valorDe(relacion_->columna) : Variant::null();
  QString delegacionFila = delegacionDefecto_;
  bool delegacionMapeada = false;
  for (const Nodo& n : nodos_)
    if (n.mapeado && n.esDelegacion && n.deClientes && !vacio(valorDe(n.columna))) {
      delegacionFila = valorDe(n.columna).toString();
      delegacionMapeada = true;
    }
  if (!vacio(relacion))
    if (std::optional<ClienteFila> c = buscarCliente(relacion, delegacionMapeada, delegacionFila)) return c;
  ClienteFila c;
  c.delegacion = delegacionFila;
  if (empresasAuto_) c.empresa = SiguienteEmpresa(conocidos_, empresaDefecto_);
  else if (vacio(relacion)) return std::nullopt;
  else c.empresa = relacion.toString();
  return c;
}

std::pair<bool, bool> Ejecucion::conocidoDe(const QString& tabla, const QString& campo, const QString& claveDelCliente,
                                            const QString& empresa, const QString& delegacion, const QString& texto) {
  const bool contactos = campo == QLatin1String("PersContacto");
  const QString clave = ClientesConocidos::clave(texto);
  if (!porIndices_) {
    const QString k = claveDelCliente + QChar(0x1F) + clave;
    return {contactos && conContacto_.contains(claveDelCliente),
            contactos ? contactosConocidos_.contains(k) : mailsConocidos_.contains(k)};
  }
  std::pair<bool, bool> r{false, false};
  anexosDe_[tabla].hacer(base_,
                         [&] {
                           // client rows: administrator
                           return QStringLiteral("SELECT Empresa, Delegacion, %1 FROM %2 WHERE Empresa = ? AND Delegacion = ?")
                               .arg(corchetes(campo), corchetes(tabla));
                         },
                         {Variant(empresa), Variant(delegacion)}, [&](const std::vector<Variant>& f) {
                   if (claveCliente(f[0].text(), f[1].text()) != claveDelCliente) return true;
                   r.first = true;
                   r.second = ClientesConocidos::clave(f[2].text()) == clave;
                   return !r.second;
                 });
  return r;
}

// The contact, the address and, for a new client, the access row the row
// adds: a contact or an address the client has already is not added again,
// so importing a file twice adds nothing the second time.
void Ejecucion::registrosAnexos(FilaPreparada& p) {
  const QString& empresa = p.cliente.empresa;
  const QString& delegacion = p.cliente.delegacion;
  const Variant contacto = valorDe(columnaContacto_);
  const Variant mail = valorDe(columnaMail_);
  p.claveDelCliente = claveCliente(empresa, delegacion);  // made once for the row
  p.claveContacto = p.claveDelCliente + QChar(0x1F) + ClientesConocidos::clave(contacto.text());
  p.claveMail = p.claveDelCliente + QChar(0x1F) + ClientesConocidos::clave(mail.text());
  if (contactos_ && columnaContacto_ >= 0 && !vacio(contacto)) {
    const auto [conAlguno, conEse] = conocidoDe(contactos_->nombre, QStringLiteral("PersContacto"), p.claveDelCliente,
                                                empresa, delegacion, contacto.text());
    if (!conEse) {
      p.contacto.emplace(*contactos_);
      ponerDefectos(*p.contacto);
      p.contacto->poner(QStringLiteral("Empresa"), Variant(empresa));
      p.contacto->poner(QStringLiteral("Delegacion"), Variant(delegacion));
      const int d = contactos_->indice(QStringLiteral("Default"));
      if (d >= 0 && (contactos_->tipos[d] == db::dbByte || contactos_->tipos[d] == db::dbCurrency ||
                     contactos_->tipos[d] == db::dbNumeric))
        p.contacto->poner(QStringLiteral("Default"), Variant(conAlguno ? 0.0 : 1.0));
    }
  }
  if (mails_ && columnaMail_ >= 0 && !vacio(mail)) {
    if (!conocidoDe(mails_->nombre, QStringLiteral("Mail"), p.claveDelCliente, empresa, delegacion, mail.text()).second) {
      p.mail.emplace(*mails_);
      ponerDefectos(*p.mail);
      p.mail->poner(QStringLiteral("Empresa"), Variant(empresa));
      p.mail->poner(QStringLiteral("Delegacion"), Variant(delegacion));
    }
  }
  if (p.cliente.nuevo && !conAccesos(empresa, delegacion)) p.acceso = filaAccesos(empresa, delegacion);
}

// The mapped values into the row's records, the client number given out,
// the lookup-list values the row adds.
void Ejecucion::valoresDeFila(FilaPreparada& p) {
  Registro& cliente = *p.registro;
  const bool nuevo = p.cliente.nuevo;
  const QString& numeroAntes = p.cliente.numero;
  p.numeroDespues = nuevo ? cliente.valor(QStringLiteral("NrCliente")).text() : numeroAntes;
  for (int indiceNodo = 0; indiceNodo < nodos_.size(); ++indiceNodo) {
    Nodo& n = nodos_[indiceNodo];
    if (n.mapeado && !vacio(valorDe(n.columna))) ++n.conValor;
    Registro* destino = n.grupo == 2 ? (p.contacto ? &*p.contacto : nullptr)
                        : n.grupo == 3 ? (p.mail ? &*p.mail : nullptr)
                                       : &cliente;
    if (!destino) continue;
    const bool esNumero = n.esNumero;
    if (!n.mapeado) {
      if (esNumero && crear_ != 0 && p.numeroDespues == n.defecto) {
        p.numeroDespues = NuevoNrCliente(conocidos_, QString());
        cliente.poner(n.campo, Variant(p.numeroDespues));
      }
      continue;
    }
    const Variant v = valorDe(n.columna);
    const qint64 largo = n.columna < 0 ? -1 : filas_->cortado(n.columna);
    if (vacio(v) && largo < 0) continue;
    if (destino == &cliente && (n.esEmpresa || n.esDelegacion)) {  // the key is worked out above
      p.guardados << indiceNodo;
      continue;
    }
    if (esNumero) {
      p.guardados << indiceNodo;
      const QString pedido = NuevoNrCliente(conocidos_, v.toString(), numeroAntes);
      if (pedido != QLatin1String("0") && crear_ != 2)
        p.numeroDespues = pedido;
      else if (!nuevo && !numeroAntes.isEmpty() && numeroAntes != n.defecto && numeroAntes != QLatin1String("0"))
        p.numeroDespues = numeroAntes;  // a client found again keeps its number
      else
        p.numeroDespues = NuevoNrCliente(conocidos_, QString());
      cliente.poner(n.campo, Variant(p.numeroDespues));
      continue;
    }
    const int i = destino->tabla->indice(n.campo);
    if (i < 0) continue;
    const db::DataType tipo = destino->tabla->tipos[i];
    // A text too long for any field, which the source only counted.
    if (largo >= 0) {
      p.sustituidos << qMakePair(indiceNodo, textoLargoRechazado(largo, n.tipo, tipo, destino->tabla->tamanos[i]));
      continue;
    }
    // A lookup-list value the list editor would refuse (its signs, a control
    // character, its length) goes neither into the list nor into the field.
    if (n.tipo == QLatin1String("32"))
      if (const QString motivo = entradaRechazada(v.text()); !motivo.isEmpty()) {
        p.sustituidos << qMakePair(indiceNodo, motivo);
        continue;
      }
    bool puesto = false;
    if (tipo == db::dbByte || tipo == db::dbNumeric) puesto = destino->poner(n.campo, Variant(numeroInicial(v)));
    else if (tipo == db::dbDate) {
      // A number that is no day fails the row, naming the field, as the
      // reader fails one that is no number at all.
      p.rechazo = fechaImposible(v, n.titulo.isEmpty() ? n.campo : n.titulo);
      if (!p.rechazo.isEmpty()) return;
      puesto = destino->poner(n.campo, v);
    }
    else if (n.tipo == QLatin1String("7")) puesto = v.text().contains(QLatin1Char('@')) && destino->poner(n.campo, v);
    else puesto = destino->poner(n.campo, v);
    if (puesto) {
      p.guardados << indiceNodo;
    } else if (n.tipo == QLatin1String("7") && !v.text().contains(QLatin1Char('@'))) {
      QString t = v.text();
      if (t.size() > 40) t = t.left(40) + QString::fromUtf8("…");
      p.sustituidos << qMakePair(indiceNodo, QString::fromUtf8("«%1» no es una dirección de correo (le falta la @)").arg(t));
    } else {
      p.sustituidos << qMakePair(indiceNodo, porQueNoCabe(tipo == db::dbByte || tipo == db::dbNumeric
                                                              ? Variant(numeroInicial(v))
                                                              : v,
                                                          tipo, destino->tabla->tamanos[i]));
    }
    if (puesto && n.tipo == QLatin1String("32")) {
      base::ErrorTrap trap;
      bool alimentada = false;
      const bool sinError = trap.run([&] { alimentada = listaConValor(n, destino->valor(n.campo), p.listas); });
      if (!sinError || !alimentada) {
        confirmarLote();
        const int respuesta = vista_.mensaje(
            QStringLiteral("No es posible alimentar la lista ") + n.lista.section(QLatin1Char('-'), 0, 0) +
                QStringLiteral(" ya que no existe aun en la base de datos.\rEs recomendable que cierre el asistente y "
                               "deje pasar un check de integridad a la base de datos para crear el contenido que "
                               "falta.¿Finalizar?\rErriD : ") +
                QString::number(trap.number() ? trap.number() : 3078) + QLatin1Char(' ') + trap.description(),
            ui::vbYesNo);
        if (respuesta == ui::vbYes) vista_.detener();
        empezarLote();
      }
    }
  }
}

// The row is written whole or not at all: false when its records could not
// be saved (counted as failed); a failure of the database itself stops the run.
bool Ejecucion::escribirFila(long numero, const FilaPreparada& p) {
  base::ErrorTrap trap;
  db::TransactionGuard transaccionFila(base_);
  qint64 filaNueva = 0;
  bool perdido = false;  // the found client is no longer in its row
  const bool escrito = trap.run([&] {
    if (p.cliente.nuevo) {
      filaNueva = insertar(*p.registro);
    } else if (!sigueEnSuFila(p.cliente)) {
      perdido = true;
      return;
    } else {
      escritor(*clientes_).actualizar(*p.registro, p.cliente.fila, p.cliente.empresa, p.cliente.delegacion);
    }
    if (p.acceso) insertar(*p.acceso);
    if (p.contacto) insertar(*p.contacto);
    if (p.mail) insertar(*p.mail);
    for (const ValorLista& v : p.listas)
      base_.Execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(corchetes(v.tabla), corchetes(v.campo)),
                    {Variant(v.texto)});
  });
  if (!escrito) {
    base::ErrorTrap deshecho;
    deshecho.run([&] { transaccionFila.rollback(); });
    // The batch itself may be gone: the run stops, with this reason.
    if (isDatabaseFailure(trap.number())) base::raise(trap.number(), trap.description());
    fallo(numero, trap.description());
    return false;
  }
  if (perdido) {
    transaccionFila.rollback();  // nothing was written: only the level goes
    fallo(numero, QString::fromUtf8("otro puesto ha borrado o cambiado el cliente %1 (%2) durante la importación")
                      .arg(p.cliente.empresa, p.cliente.delegacion));
    return false;
  }
  // A commit that fails raises, and the guard closes the row's level as it
  // goes; the batch's stays for the run to settle.
  transaccionFila.commit();
  filaEscrita_ = filaNueva;
  return true;
}

// A written row counted, and what the run keeps of the firm brought up to
// date with it.
void Ejecucion::anotarFila(long numero, const FilaPreparada& p) {
  ++r_.importadas;
  for (int k : p.guardados) ++nodos_[k].guardados;
  for (const auto& [k, porQue] : p.sustituidos) {
    ++r_.sustituidos;
    ++nodos_[k].sustituidos;
    if (r_.sustituciones.size() < kFallosNombrados)
      r_.sustituciones << QStringLiteral("Fila %1, %2: %3").arg(numero).arg(nodos_[k].titulo, porQue);
  }
  if (p.acceso && !accesosPorIndice_) conAccesos_.insert(p.claveDelCliente);
  for (const ValorLista& v : p.listas) {
    auto it = listas_.find(v.clave);
    if (it != listas_.end()) it->insert(ClientesConocidos::clave(v.texto));
  }
  const Registro& cliente = *p.registro;
  if (p.cliente.nuevo) {
    conocidos_.agregado(p.numeroDespues, p.cliente.empresa);
    // Asked by the indexes, the database holds the client now.
    if (!porIndices_)
      conocer(filaEscrita_, p.cliente.empresa, p.cliente.delegacion, p.numeroDespues,
              relacion_ ? cliente.valor(relacion_->campo).text() : p.cliente.empresa);
  } else if (p.numeroDespues != p.cliente.numero) {
    conocidos_.numeroCambiado(p.cliente.numero, p.numeroDespues);
    // A question between the lookup and the write commits the batch, and the
    // next one may read the firm again: the place the row found its client
    // at then belongs to that older reading, and the client is found again
    // by its row, which the write has just checked still holds it.
    int lugar = p.cliente.conocido;
    if (lugar >= 0 && p.cliente.lectura != lecturasFirma_) {
      lugar = -1;
      for (size_t k = 0; p.cliente.fila != 0 && k < clientesLista_.size(); ++k)
        if (clientesLista_[k].fila == p.cliente.fila) {
          lugar = int(k);
          break;
        }
    }
    if (lugar >= 0 && clientesLista_[size_t(lugar)].textos >= 0)
      textosLista_[size_t(clientesLista_[size_t(lugar)].textos)].numero = p.numeroDespues;
  }
  if (porIndices_) return;
  if (p.contacto) {
    conContacto_.insert(p.claveDelCliente);
    contactosConocidos_.insert(p.claveContacto);
  }
  if (p.mail) mailsConocidos_.insert(p.claveMail);
}

void Ejecucion::fila(long numero) {
  if (!filaLegible(numero)) return;
  FilaPreparada p;
  if (std::optional<ClienteFila> c = clienteDeFila()) {
    p.cliente = std::move(*c);
    p.cliente.lectura = lecturasFirma_;
  } else {
    ++r_.omitidas;
    return;
  }
  if (p.cliente.nuevo)
    if (const QString motivo = claveRechazada(p.cliente); !motivo.isEmpty()) {
      fallo(numero, motivo);
      return;
    }
  p.registro.emplace(*clientes_);
  Registro& cliente = *p.registro;
  if (p.cliente.nuevo) ponerDefectos(cliente);
  cliente.poner(QStringLiteral("Empresa"), Variant(p.cliente.empresa));
  cliente.poner(QStringLiteral("Delegacion"), Variant(p.cliente.delegacion));
  if (!p.cliente.nuevo) cliente.puestos.fill(false);  // a found client keeps its key and every value not imported
  registrosAnexos(p);
  vista_.eventos();
  valoresDeFila(p);
  if (!p.rechazo.isEmpty()) {
    fallo(numero, p.rechazo);
    return;
  }
  if (escribirFila(numero, p)) anotarFila(numero, p);
}

// Why a new client's company or branch cannot be its key ("" when it can):
// the rule the card holds a typed one to (no control character, none of the
// key's reserved signs, the field's length), so that a row never makes a
// client the card would refuse, nor one whose key is cut or left at its
// default.
QString Ejecucion::claveRechazada(const ClienteFila& c) const {
  const auto titulo = [&](bool empresa, const char* campo) {
    for (const Nodo& n : nodos_)
      if (n.deClientes && (empresa ? n.esEmpresa : n.esDelegacion) && !n.titulo.isEmpty()) return n.titulo;
    return QString::fromLatin1(campo);
  };
  for (const auto& [valor, empresa, campo] :
       {std::tuple{&c.empresa, true, "Empresa"}, std::tuple{&c.delegacion, false, "Delegacion"}}) {
    const QString sujeto = QString::fromUtf8("El valor de «%1»").arg(titulo(empresa, campo));
    const int i = clientes_->indice(QLatin1String(campo));
    const int largo = i >= 0 ? clientes_->tamanos[i] : 0;
    if (largo > 0 && valor->size() > largo)
      return QString::fromUtf8("%1 tiene %2 caracteres y el campo admite %3.").arg(sujeto).arg(valor->size()).arg(largo);
    if (const QString motivo = foundation::nameFault(*valor, foundation::NameKind::ClientKey, sujeto); !motivo.isEmpty())
      return motivo;
  }
  return QString();
}

// The mark in the user's settings that an import runs into this database,
// from this file and table: told at the next start if the run never ends.
void Ejecucion::marcarEnCurso() {
  base::ErrorTrap trap;
  const QString nombreBase = trap.value([&] { return base_.Name(); }, QString());
  const QString rutaBase = trap.value([&] { return files::toHost(nombreBase); }, nombreBase);
  marca_ = std::make_unique<foundation::MarcaImportacion>(
      foundation::ImportacionEnCurso{rutaBase, origen_.fichero(), tablaOrigen_, 0, base::wallClock(), {}});
  marca_->prepararEnBase(base_);
}

// Moves to the source's first row; false, with the reason told, when it
// has none or cannot be read (a stop asked while it was read says nothing).
bool Ejecucion::primeraFila() {
  base::ErrorTrap trap;
  if (!trap.run([&] {
        if (!filas_->siguiente()) base::raise(3021);
      })) {
    if (trap.number() == kLecturaDetenida) return false;
    vista_.mensaje(trap.number() == 3021
                       ? QStringLiteral("El origen de datos, esta vacio, intente selecionar otra tabla o Hoja, para importar.")
                       : QStringLiteral("Hay un problema para leer el fichero de Importación.\r") + trap.description(),
                   ui::vbOKOnly);
    return false;
  }
  return true;
}

// Every row, in batches, until the source's last one or a stop: true when
// the source was read to its end. A failure is raised to the caller with
// the batch in progress as it is.
bool Ejecucion::recorrer(long total) {
  long numero = 0;
  currentRow_ = 1;
  empezarLote();
  bool hayFila = true;
  QElapsedTimer turno;
  turno.start();
  while (hayFila) {
    currentRow_ = ++numero;
    // Asked at every row: a stop pressed at a turn ends the run at the next
    // row, never later than the batch in progress.
    if (vista_.detenida()) {
      confirmarLote();
      return false;
    }
    fila(numero);
    if (++filasLote_ >= loteFilas_ || reloj_.elapsed() >= kMsPorLote) {
      currentRow_ = numero + 1;
      confirmarLote();
      // A commit may have waited on the disk: the window's turn at once.
      vista_.eventos();
      turno.start();
      empezarLote();
    }
    if (total > 0) vista_.progreso(100.0 * double(numero) / double(total));
    if (turno.elapsed() >= kMsPorTurno) {
      vista_.eventos();
      turno.start();
    }
    // A failure here is the next row's, and the source's.
    currentRow_ = numero + 1;
    readingSource_ = true;
    hayFila = filas_->siguiente();
    readingSource_ = false;
  }
  confirmarLote();
  columnasSinValor();
  return true;
}

// A run stopped by a failure: the rows of the batch in progress kept when
// the source failed, undone when the database itself did, and the notice
// naming the row and the reason, counting what the firm holds.
void Ejecucion::detenidaPorFallo(const base::RuntimeError& e) {
  // The rows of the batch in progress are whole: kept when the source
  // failed, undone when the database itself did (it may have undone them
  // already).
  bool guardado = readingSource_ || !isDatabaseFailure(e.number());
  if (guardado) {
    base::ErrorTrap trap;
    guardado = trap.run([&] { confirmarLote(); });
  }
  const bool deshecho = !guardado && undoBatch();
  // "Cancelar" while a row was being read: a stop between two rows.
  if (e.number() == kLecturaDetenida && guardado) return;
  if (r_.fallos.size() < kFallosNombrados)
    r_.fallos << QStringLiteral("Fila %1: %2").arg(currentRow_).arg(e.description());
  QString perdidas;
  if (deshecho && batchFirstRow_ < currentRow_)
    perdidas = QStringLiteral("No se ha guardado ninguna fila desde la %1.\r").arg(batchFirstRow_);
  vista_.mensaje(QStringLiteral("La importación se ha detenido en la fila %1: %2\r%3%4")
                     .arg(currentRow_)
                     .arg(e.description(), perdidas, ResumenImportacion(r_)),
                 ui::vbOKOnly);
}

// An allocation the system refuses inside the run: the batch in progress
// undone, the notice naming the file, the row and what the firm holds.
void Ejecucion::sinMemoria() {
  base::ErrorTrap trap;
  trap.run([&] { undoBatch(); });
  const QString motivo = QString::fromUtf8("no queda memoria libre en este equipo para importar el fichero %1.")
                             .arg(QFileInfo(origen_.fichero()).fileName());
  if (r_.fallos.size() < kFallosNombrados) r_.fallos << QStringLiteral("Fila %1: %2").arg(currentRow_).arg(motivo);
  const QString perdidas = batchFirstRow_ < currentRow_
                               ? QStringLiteral("No se ha guardado ninguna fila desde la %1.\r").arg(batchFirstRow_)
                               : QString();
  vista_.mensaje(QStringLiteral("La importación se ha detenido en la fila %1: %2\r%3%4")
                     .arg(currentRow_)
                     .arg(motivo, perdidas, ResumenImportacion(r_)),
                 ui::vbOKOnly);
}

ResultadoImportacion Ejecucion::correr() {
  try {
    correrPasos();
  } catch (const std::bad_alloc&) {
    sinMemoria();
  }
  // The run has ended: its mark goes, the file before the count the
  // database holds.
  if (marca_) marca_->terminar(base_);
  return r_;
}

ResultadoImportacion Ejecucion::correrPasos() {
  if (!preparar()) return r_;
  marcarEnCurso();
  if (!primeraFila()) return r_;
  const long total = filas_->total();
  // The source opened, the firm counted: each a stretch of its own.
  vista_.eventos();
  elegirLecturas(total);
  vista_.eventos();
  // Each row is a savepoint inside its batch: what it must be able to undo
  // (every page the row writes) is kept in memory for the run, not written
  // to a temporary file a page at a time; as it was once the run ends.
  struct TemporalEnMemoria {
    db::Database& base;
    bool cambiado = false;
    explicit TemporalEnMemoria(db::Database& b) : base(b) {
      base::ErrorTrap trap;
      cambiado = trap.value([&] { return !base.TemporaryInMemory() && base.SetTemporaryInMemory(true); }, false);
    }
    ~TemporalEnMemoria() {
      base::ErrorTrap trap;
      if (cambiado) trap.run([&] { base.SetTemporaryInMemory(false); });
    }
  } temporal(base_);
  try {
    if (!recorrer(total)) return r_;
  } catch (const base::RuntimeError& e) {
    detenidaPorFallo(e);
    return r_;
  }
  r_.completo = true;
  return r_;
}

}  // namespace

ResultadoImportacion EjecutarImportacion(const QList<NodoMapeo>& nodos, const Origen& origen, db::Database& destino,
                                         const foundation::Perfil& perfil, quint8 crearCodigoCliente,
                                         VistaImportacion& vista, const QString& gestor, const RunTuning& ajuste) {
  Ejecucion e(nodos, origen, destino, perfil, crearCodigoCliente, vista, gestor, ajuste);
  return e.correr();
}

QString ResumenImportacion(const ResultadoImportacion& r) {
  QString t = QStringLiteral("Filas importadas: %1. Sin empresa (omitidas): %2. Con errores (no importadas): %3.")
                  .arg(r.importadas)
                  .arg(r.omitidas)
                  .arg(r.fallidas);
  if (!r.fallos.isEmpty()) t += QStringLiteral("\r") + r.fallos.join(QLatin1Char('\r'));
  if (r.sustituidos > 0)
    t += QString::fromUtf8("\rValores que no cabían en su campo (quedó el valor por defecto): %1.\r").arg(r.sustituidos) +
         r.sustituciones.join(QLatin1Char('\r'));
  if (!r.sinValor.isEmpty())
    t += QString::fromUtf8("\rColumnas asignadas que no guardaron ningún valor:\r") + r.sinValor.join(QLatin1Char('\r'));
  return t;
}

}  // namespace importacion
