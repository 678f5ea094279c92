// Profile writes among workstations and changes of tables and profile
// together; see cambioperfil.h.
#include "foundation/cambioperfil.h"

#include "platform/db/transaction.h"

#include "foundation/appstate.h"
#include "foundation/perfilfichero.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/db/transaction.h"
#include "platform/files/fileops.h"
#include "platform/files/records.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QThread>
#include <utility>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

namespace foundation {

namespace {

constexpr int kEsperaTurnoMs = 30000;
const char* const kSufijoPendiente = ".nuevo";

std::optional<files::FileLock> g_turno;
int g_profundidadTurno = 0;
int g_cambiosEnCurso = 0;
std::function<void(int)> g_parada;

QString carpetaPerfil() {
  const QString& ruta = app().RutaBase;
  return base::Left(ruta, base::InStrRev(ruta, QStringLiteral("\\")));
}

QString nombrePerfil() {
  const QString& nombre = app().ConfigInicio.NombrePerfil;
  return nombre.isEmpty() ? QString::fromLatin1(kPerfilReal) : nombre;
}

// One member of a record, reached without knowing its type.
struct Hoja {
  void* dato;
  bool (*igual)(const void*, const void*);
  void (*copiar)(void*, const void*);
};

template <class T>
bool igualDe(const void* a, const void* b) {
  return *static_cast<const T*>(a) == *static_cast<const T*>(b);
}
template <class T>
void copiarDe(void* a, const void* b) {
  *static_cast<T*>(a) = *static_cast<const T*>(b);
}

// Lists every member of a record, array elements one by one.
class Hojas {
public:
  template <class T>
  void operator()(T& v) {
    lista.push_back({&v, &igualDe<T>, &copiarDe<T>});
  }
  template <class T, std::size_t N>
  void operator()(std::array<T, N>& a) {
    for (auto& e : a) (*this)(e);
  }
  std::vector<Hoja> lista;
};

std::vector<Hoja> hojasDe(Perfil& p) {
  Hojas h;
  p.members(h);
  return std::move(h.lista);
}

// Lays over `disco` what `nuestro` changed since `base` and answers it in
// `nuestro`; false (nothing changed) when both changed one member
// differently.
bool fusionar(Perfil& base, Perfil& nuestro, Perfil& disco) {
  const std::vector<Hoja> b = hojasDe(base), n = hojasDe(nuestro), d = hojasDe(disco);
  for (std::size_t i = 0; i < n.size(); ++i) {
    const bool cambioNuestro = !b[i].igual(n[i].dato, b[i].dato);
    const bool cambioSuyo = !b[i].igual(d[i].dato, b[i].dato);
    if (cambioNuestro && cambioSuyo && !n[i].igual(n[i].dato, d[i].dato)) return false;
  }
  for (std::size_t i = 0; i < n.size(); ++i)
    if (b[i].igual(n[i].dato, b[i].dato)) n[i].copiar(n[i].dato, d[i].dato);
  return true;
}

void avisoChoque() {
  ui::MsgBox(QString::fromUtf8("Otro puesto ha cambiado el perfil mientras tanto, en lo mismo que este cambio. El "
                               "cambio no se ha guardado; se carga el perfil actual."),
             ui::vbOKOnly + ui::vbExclamation);
}

QString rutaPendiente(const QString& marca) {
  return carpetaPerfil() + nombrePerfil() + QLatin1Char('.') + marca + QLatin1String(kSufijoPendiente);
}

// The mark of the last committed change, "" when there is none.
QString marcaGuardada(db::Database& base) {
  if (!base.TableDefs().contains(QLatin1String(kTablaCambioPerfil))) return QString();
  db::Recordset rs = base.OpenRecordset(QStringLiteral("SELECT Marca FROM CambioPerfil"), db::dbOpenSnapshot);
  const QString marca = rs.EOF() ? QString() : base::Nz(rs.Fields(QStringLiteral("Marca")).Value()).toString();
  rs.Close();
  return marca;
}

void guardarMarca(db::Database& base, const QString& marca) {
  if (!base.TableDefs().contains(QLatin1String(kTablaCambioPerfil))) {
    db::TableDef t = base.CreateTableDef(QLatin1String(kTablaCambioPerfil));
    t.Fields().Append(t.CreateField(QStringLiteral("Marca"), db::dbText));
    base.TableDefs().Append(t);
  }
  base.Execute(QStringLiteral("DELETE FROM CambioPerfil"));
  base.Execute(QStringLiteral("INSERT INTO CambioPerfil (Marca) VALUES (?)"), {base::Variant(marca)});
}

void quitarPendiente(const QString& ruta) {
  files::setAttributes(ruta, files::Normal);
  files::removeFile(ruta);
}

// The side file takes the live file's place; it goes only once the live
// file holds its bytes, so a stop in between settles the same way again.
void instalarPendiente(const QString& ruta) {
  files::replaceReadOnlyContent(RutaPerfilVivo(), files::readAll(ruta));
  quitarPendiente(ruta);
}

void parar(int punto) {
  if (g_parada) g_parada(punto);
}

QString textoEspera(int segundos) {
  return QString::fromUtf8("Otro puesto está cambiando el diseño de La Velnaris; esperando a que termine (%1 s de "
                           "%2 s)...")
      .arg(segundos)
      .arg(kEsperaTurnoMs / 1000);
}

// The window the user is working in (a modal one first): the notice stands
// above it.
ui::Form* ventanaActiva() {
  QWidget* activa = QApplication::activeModalWidget();
  if (!activa) activa = QApplication::activeWindow();
  for (ui::Form* f : ui::Forms())
    if (activa && f->widget() == activa) return f;
  return nullptr;
}

// While another workstation holds the turn, the user sees that this one
// waits: the wait pointer over every window and a notice that counts the
// seconds. Both go when the wait ends, however it ends. The caller is inside
// a change: the desktop's events are let in so that the notice shows, but
// no input, timer or socket event (what the program itself posted is still
// delivered), and the notice is painted at once.
class AvisoEspera {
public:
  AvisoEspera()
      : puntero_(ui::Screen::MousePointer()),
        ventana_(std::make_unique<ui::Form>(QLatin1String(kVentanaEsperaTurno))) {
    ui::Screen::setMousePointer(ui::vbHourglass);
    ventana_->setCaption(QStringLiteral("La Velnaris"));
    ventana_->setBorderStyle(ui::vbFixedDialog);
    ventana_->setStartUpPosition(ui::vbStartUpScreen);
    ventana_->Move(0, 0, 5700, 900);
    texto_.Move(120, 120, 5400, 600);
    texto_.setWordWrap(true);
    ventana_->Show(ui::vbModeless, ventanaActiva());
    segundos(0);
  }
  ~AvisoEspera() {
    base::ErrorTrap trap;
    trap.run([&] { ventana_->Unload(); });
    ui::Screen::setMousePointer(puntero_);
  }
  AvisoEspera(const AvisoEspera&) = delete;
  AvisoEspera& operator=(const AvisoEspera&) = delete;

  void segundos(int s) {
    if (s == mostrados_) return;
    mostrados_ = s;
    texto_.setCaption(textoEspera(s));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers |
                                    QEventLoop::X11ExcludeTimers);
    if (QWidget* w = ventana_->widget()) w->repaint();
  }

private:
  int puntero_;
  // The window goes after its label (members end in reverse order).
  std::unique_ptr<ui::Form> ventana_;
  ui::Label texto_{ventana_.get(), "LEspera"};
  int mostrados_ = -1;
};

// The lock tried once: false while another workstation holds it.
bool turnoLibre(const QString& ruta) {
  try {
    g_turno.emplace(ruta, 0);
    return true;
  } catch (const base::RuntimeError& e) {
    if (e.number() != 70) throw;
    return false;
  }
}

void tomarTurno(const QString& ruta) {
  if (turnoLibre(ruta)) return;
  AvisoEspera aviso;
  parar(3);
  QElapsedTimer espera;
  espera.start();
  while (!turnoLibre(ruta)) {
    if (espera.elapsed() >= kEsperaTurnoMs)
      base::raise(70, base::tableText(3758).arg(kEsperaTurnoMs / 1000));
    aviso.segundos(int(espera.elapsed() / 1000));
    QThread::msleep(20);
  }
}

}  // namespace

void AvisoErrorPerfil(int numero, const QString& descripcion) {
  const QString texto = descripcion.isEmpty() ? base::errorDescription(numero) : descripcion;
  ui::MsgBox(QStringLiteral("No es posible hacer cambios en el perfil,error: ") + QChar(13) + texto, ui::vbOKOnly);
}

QString RutaPerfilVivo() { return carpetaPerfil() + nombrePerfil(); }

QByteArray LeerPerfilVivo() {
  const QString ruta = RutaPerfilVivo();
  base::ErrorTrap lectura;
  return files::fileExists(ruta) ? lectura.value([&] { return files::readAll(ruta); }, QByteArray()) : QByteArray();
}

QByteArray LeerPerfilConfirmado(db::Database& base, const QString& rutaPerfil) {
  const QString vivo = rutaPerfil.isEmpty() ? RutaPerfilVivo() : rutaPerfil;
  const auto leer = [](const QString& ruta) {
    base::ErrorTrap lectura;
    return files::fileExists(ruta) ? lectura.value([&] { return files::readAll(ruta); }, QByteArray()) : QByteArray();
  };
  base::ErrorTrap trap;
  const QString marca = trap.value([&] { return marcaGuardada(base); }, QString());
  // The side file goes only once the live file holds its bytes: when it is
  // gone by the time it is read, the live file has them.
  const QByteArray pendiente =
      marca.isEmpty() ? QByteArray() : leer(vivo + QLatin1Char('.') + marca + QLatin1String(kSufijoPendiente));
  return pendiente.isEmpty() ? leer(vivo) : pendiente;
}

TurnoPerfil::TurnoPerfil() {
  if (g_profundidadTurno == 0) {
    const QString ruta = carpetaPerfil() + QStringLiteral(".Perfil.lck");
    if (!files::fileExists(ruta)) files::writeAt(ruta, QByteArray());
    tomarTurno(ruta);
  }
  ++g_profundidadTurno;
}

TurnoPerfil::~TurnoPerfil() {
  if (--g_profundidadTurno == 0) g_turno.reset();
}

namespace {
// What the settles did, until the start says it.
QStringList& resueltos() {
  static QStringList* lista = new QStringList;
  return *lista;
}
}  // namespace

QString CambiosResueltos() { return std::exchange(resueltos(), QStringList()).join(QLatin1Char('\r')); }

void ResolverCambiosPendientes() {
  AppState& s = app();
  if (!s.BaseDatos.isOpen()) return;
  base::ErrorTrap trap;
  const QStringList pendientes = trap.value(
      [] { return files::list(carpetaPerfil() + nombrePerfil() + QStringLiteral(".*") + kSufijoPendiente); },
      QStringList());
  if (pendientes.isEmpty()) return;
  const QString guardada = trap.value([&] { return marcaGuardada(s.BaseDatos); }, QString());
  if (trap.failed()) return;  // without the mark nothing can be judged
  const QString prefijo = nombrePerfil() + QLatin1Char('.');
  for (const QString& nombre : pendientes) {
    const QString marca = nombre.mid(prefijo.size(), nombre.size() - prefijo.size() - int(qstrlen(kSufijoPendiente)));
    const QString ruta = carpetaPerfil() + nombre;
    if (!guardada.isEmpty() && marca == guardada) {
      if (trap.run([&] { instalarPendiente(ruta); }))
        resueltos() << QString::fromUtf8("Un cambio del diseño (perfil y tablas) que no terminó, por cerrarse el "
                                         "programa durante él, se ha completado ahora: las tablas ya lo tenían "
                                         "guardado y el perfil lo tiene también.");
    } else if (trap.run([&] { quitarPendiente(ruta); })) {
      resueltos() << QString::fromUtf8("Un cambio del diseño (perfil y tablas) que no terminó, por cerrarse el "
                                       "programa durante él, se ha deshecho: no llegó a guardarse en las tablas, y "
                                       "el perfil y las tablas quedan como estaban antes de él.");
    }
  }
}

bool PerfilParaGuardar(QByteArray& contenido) {
  AppState& s = app();
  s.PerfilEnConflicto = false;
  const QByteArray enDisco = LeerPerfilVivo();
  if (!s.PerfilEnDisco.isEmpty() && !enDisco.isEmpty() && enDisco != s.PerfilEnDisco) {
    auto base = std::make_unique<Perfil>();
    auto disco = std::make_unique<Perfil>();
    const bool legible = files::decodeRecord(s.PerfilEnDisco, *base) && files::decodeRecord(enDisco, *disco) &&
                         PerfilPosible(*disco);
    if (!legible || !fusionar(*base, s.Perfil, *disco)) {
      avisoChoque();
      // A file this workstation cannot read is read by the load, which
      // reports it by name.
      base::ErrorTrap carga;
      if (legible) {
        s.Perfil = *disco;
        s.PerfilEnDisco = enDisco;
      } else {
        carga.run([&] { CargarPerfil(carpetaPerfil()); });
      }
      s.PerfilEnConflicto = true;
      return false;
    }
  }
  contenido = files::encodeRecord(s.Perfil);
  return true;
}

bool CambioDePerfilEnCurso() { return g_cambiosEnCurso > 0; }

void setParadaCambioPerfil(const std::function<void(int)>& parada) { g_parada = parada; }

void CambiarTablasYPerfil(const std::function<void()>& cambio) {
  AppState& s = app();
  TurnoPerfil turno;
  ResolverCambiosPendientes();
  const auto antes = std::make_unique<Perfil>(s.Perfil);
  s.PerfilEnConflicto = false;
  db::Database& base = s.BaseDatos;
  QString pendiente;
  QByteArray contenido;
  try {
    // Inside the try, so that the tables are rolled back before the side
    // file goes and the profile in memory is put back.
    db::TransactionGuard transaccion(base);
    ++g_cambiosEnCurso;
    try {
      cambio();
    } catch (const base::RuntimeError&) {
      --g_cambiosEnCurso;
      throw;
    }
    --g_cambiosEnCurso;
    const QString marca = QString::number(QRandomGenerator::system()->generate64(), 16);
    try {
      if (!PerfilParaGuardar(contenido))
        base::raise(75, base::tableText(3759));
      pendiente = rutaPendiente(marca);
      files::replaceReadOnlyContent(pendiente, contenido);
    } catch (const base::RuntimeError& e) {
      // A collision has been told already.
      if (!s.PerfilEnConflicto) AvisoErrorPerfil(e.number(), e.description());
      throw;
    }
    guardarMarca(base, marca);
    parar(1);
    transaccion.commit();
  } catch (const base::RuntimeError&) {
    base::ErrorTrap trap;
    if (!pendiente.isEmpty()) trap.run([&] { quitarPendiente(pendiente); });
    if (!s.PerfilEnConflicto) s.Perfil = *antes;
    throw;
  }
  s.PerfilEnDisco = contenido;
  parar(2);
  // Committed: the change stands. A side file that cannot take the live
  // file's place now stays, and the next save or start puts it there.
  base::ErrorTrap trap;
  trap.run([&] { instalarPendiente(pendiente); });
}

}  // namespace foundation
