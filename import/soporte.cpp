#include "import/soporte.h"

#include "foundation/perfilfichero.h"
#include "foundation/rutas.h"
#include "import/estado.h"
#include "platform/base/errors.h"
#include "platform/files/fileops.h"
#include "platform/files/records.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"

namespace importacion {

void LeerPerfil() {
  Estado& e = estado();
  const QString& base = e.UbicacionBase;
  const qsizetype barra = base.lastIndexOf(QLatin1Char('\\'));
  const QString fichero = base.left(barra + 1) + QLatin1String(foundation::kPerfilReal);
  base::ErrorTrap trap;
  if (!trap.value([&] { return files::fileExists(fichero); }, false)) return;
  files::RecordFit encaje = files::RecordFit::Whole;
  const bool leido = trap.run([&] { encaje = files::readRecordFileChecked(fichero, *e.Perfil, true); });
  if (!leido || encaje != files::RecordFit::Whole || !foundation::PerfilPosible(*e.Perfil)) {
    // A profile that is not whole would put fields where the firm has none.
    foundation::clearProfile(*e.Perfil);
    ui::MsgBox(QStringLiteral("No es posible leer el perfil ") + foundation::RutaParaMostrar(fichero) +
               (leido ? QStringLiteral(": el fichero está dañado.") : QStringLiteral(": ") + trap.description()));
    return;
  }
  ui::doEvents();
}

namespace {

// Whether every character is Latin-1: their lower case is one Latin-1
// character each, so it can be worked out a character at a time.
bool latin1(const QString& t) {
  for (QChar c : t)
    if (c.unicode() > 0xFF) return false;
  return true;
}

char16_t minuscula1(char16_t c) { return char16_t(QChar::toLower(char32_t(c))); }

// One hash for the lower-case units, worked out on the fly or over a copy.
size_t hashMinusculas(const QString& t, bool calcular, size_t seed) {
  size_t h = seed ^ 0xcbf29ce484222325ULL;
  for (QChar c : t) {
    h ^= calcular ? minuscula1(c.unicode()) : c.unicode();
    h *= 0x100000001b3ULL;
  }
  return h;
}

}  // namespace

bool operator==(const SinCaso& a, const SinCaso& b) {
  if (latin1(a.texto_) && latin1(b.texto_)) {
    if (a.texto_.size() != b.texto_.size()) return false;
    for (qsizetype i = 0; i < a.texto_.size(); ++i)
      if (minuscula1(a.texto_[i].unicode()) != minuscula1(b.texto_[i].unicode())) return false;
    return true;
  }
  return a.texto_.toLower() == b.texto_.toLower();
}

size_t qHash(const SinCaso& k, size_t seed) {
  if (latin1(k.texto_)) return hashMinusculas(k.texto_, true, seed);
  return hashMinusculas(k.texto_.toLower(), false, seed);
}

void ClientesConocidos::leer(db::Database& base) {
  clientes_ = 0;
  numeros_.clear();
  empresas_.clear();
  db::Recordset rs = base.OpenRecordset(QStringLiteral("SELECT NrCliente, Empresa FROM Clientes"), db::dbOpenSnapshot);
  const db::Field nr = rs.Fields(0), empresa = rs.Fields(1);
  while (!rs.EOF()) {
    ++clientes_;
    ++numeros_[SinCaso(nr.ValueRef().text())];
    empresas_.insert(SinCaso(empresa.ValueRef().text()));
    rs.MoveNext();
  }
}

void ClientesConocidos::agregado(const QString& nr, const QString& empresa) {
  ++clientes_;
  ++numeros_[SinCaso(nr)];
  empresas_.insert(SinCaso(empresa));
}

void ClientesConocidos::numeroCambiado(const QString& antes, const QString& despues) {
  auto it = numeros_.find(SinCaso(antes));
  if (it != numeros_.end() && --it.value() <= 0) numeros_.erase(it);
  ++numeros_[SinCaso(despues)];
}

QString NuevoNrCliente(const ClientesConocidos& clientes, const QString& nrCliente, const QString& propio) {
  if (!nrCliente.isEmpty() && nrCliente != QLatin1String("0")) {
    int titulares = clientes.conNumero(nrCliente);
    if (!propio.isEmpty() && ClientesConocidos::clave(propio) == ClientesConocidos::clave(nrCliente)) --titulares;
    return titulares > 0 ? QStringLiteral("0") : nrCliente;
  }
  qint64 n = qint64(clientes.clientes()) + 1;
  while (n <= 999998 && clientes.conNumero(QString::number(n)) > 0) {
    ui::doEvents();
    ++n;
  }
  return n <= 999998 ? QString::number(n) : QStringLiteral("0");
}

QString NuevoNrCliente(db::Database& base, const QString& nrCliente) {
  ClientesConocidos clientes;
  clientes.leer(base);
  return NuevoNrCliente(clientes, nrCliente);
}

QString SiguienteEmpresa(const ClientesConocidos& clientes, const QString& prefijo) {
  qint64 n = qint64(clientes.clientes()) + 1;
  while (clientes.empresaUsada(prefijo + QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0')))) {
    ui::doEvents();
    ++n;
  }
  return prefijo + QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
}

}  // namespace importacion
