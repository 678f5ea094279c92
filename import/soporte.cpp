// Routines the import wizard and the import run share: the profile beside
// the database, client numbers, generated names.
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

// The lower case of each Latin-1 character, as QChar::toLower gives it: a
// Latin-1 character's lower case is one Latin-1 character, so a text of them
// is lowered a character at a time through this table, exactly as
// QString::toLower lowers it, without a call per character.
struct Minusculas1 {
  char16_t tabla[256];
  Minusculas1() {
    for (int c = 0; c < 256; ++c) tabla[c] = char16_t(QChar::toLower(char32_t(c)));
  }
};
const Minusculas1& minusculas1() {
  static const Minusculas1 m;
  return m;
}

// Whether every character is Latin-1.
bool latin1(const QString& t) {
  for (QChar c : t)
    if (c.unicode() > 0xFF) return false;
  return true;
}

// One hash for the lower-case units, worked out on the fly (every unit
// Latin-1) or over a lowered copy.
size_t hashMinusculas(const QString& t, bool calcular, size_t seed) {
  const char16_t* tabla = minusculas1().tabla;
  size_t h = seed ^ 0xcbf29ce484222325ULL;
  for (QChar c : t) {
    h ^= calcular ? tabla[c.unicode()] : c.unicode();
    h *= 0x100000001b3ULL;
  }
  return h;
}

}  // namespace

QString ClientesConocidos::clave(const QString& texto) {
  if (!latin1(texto)) return texto.toLower();
  const char16_t* tabla = minusculas1().tabla;
  qsizetype i = 0;
  while (i < texto.size() && tabla[texto[i].unicode()] == texto[i].unicode()) ++i;
  if (i == texto.size()) return texto;  // already lower case: shared, not copied
  QString out = texto;
  char16_t* d = reinterpret_cast<char16_t*>(out.data());
  for (; i < out.size(); ++i) d[i] = tabla[d[i]];
  return out;
}

QString ClientesConocidos::clave(const QString& a, QChar separador, const QString& b) {
  if (!latin1(a) || !latin1(b)) return clave(a) + separador + clave(b);
  const char16_t* tabla = minusculas1().tabla;
  QString out(a.size() + 1 + b.size(), Qt::Uninitialized);
  char16_t* d = reinterpret_cast<char16_t*>(out.data());
  for (QChar c : a) *d++ = tabla[c.unicode()];
  *d++ = separador.unicode();
  for (QChar c : b) *d++ = tabla[c.unicode()];
  return out;
}

bool operator==(const SinCaso& a, const SinCaso& b) {
  if (latin1(a.texto_) && latin1(b.texto_)) {
    if (a.texto_.size() != b.texto_.size()) return false;
    const char16_t* tabla = minusculas1().tabla;
    for (qsizetype i = 0; i < a.texto_.size(); ++i)
      if (tabla[a.texto_[i].unicode()] != tabla[b.texto_[i].unicode()]) return false;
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
  // client rows: administrator
  db::Recordset rs = base.OpenRecordset(QStringLiteral("SELECT NrCliente, Empresa FROM Clientes"), db::dbOpenSnapshot);
  const db::Field nr = rs.Fields(0), empresa = rs.Fields(1);
  while (!rs.EOF()) {
    ++clientes_;
    ++numeros_[SinCaso(nr.ValueRef().text())];
    if (conEmpresas_) empresas_.insert(SinCaso(empresa.ValueRef().text()));
    rs.MoveNext();
  }
}

int ClientesConocidos::enBase(const char* columna, const QString& texto, bool basta) const {
  // The database's collation folds case as well, more widely: its rows are
  // only candidates, kept when they are equal the way the kept sets compare.
  int n = 0;
  const SinCaso buscado(texto);
  // Asked for every number and name tried: prepared once for the set.
  db::PreparedStatement& pregunta = preguntas_[std::string_view(columna)];
  if (!pregunta.isPrepared())
    // client rows: administrator
    pregunta = db::PreparedStatement(*base_, QStringLiteral("SELECT [%1] FROM [Clientes] WHERE [%1] = ?").arg(QLatin1String(columna)));
  pregunta.ReadRows({base::Variant(texto)}, [&](const std::vector<base::Variant>& f) {
                    if (SinCaso(f[0].text()) == buscado) ++n;
                    return !(basta && n > 0);
                  });
  return n;
}

int ClientesConocidos::conNumero(const QString& nr) const {
  return base_ ? enBase("NrCliente", nr, false) : numeros_.value(SinCaso(nr));
}

void ClientesConocidos::agregado(const QString& nr, const QString& empresa) {
  ++clientes_;
  if (base_) return;
  ++numeros_[SinCaso(nr)];
  if (conEmpresas_) empresas_.insert(SinCaso(empresa));
}

bool ClientesConocidos::empresaUsada(const QString& empresa) const {
  // Asked of a set that keeps no names, every name would read free.
  if (base_) return enBase("Empresa", empresa, true) > 0;
  if (!conEmpresas_) base::raise(5, base::tableText(3764));
  return empresas_.contains(SinCaso(empresa));
}

void ClientesConocidos::numeroCambiado(const QString& antes, const QString& despues) {
  if (base_) return;  // the database holds it once the row is written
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
