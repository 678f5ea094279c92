// The mark an import keeps while it runs, and what the next start says of a
// run that never ended.
#include "foundation/importacioncortada.h"

#include "foundation/appstate.h"
#include "platform/base/errors.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/db/tabledef.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/ui/dialogs.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QStandardPaths>
#include <QUuid>

namespace foundation {

namespace {

QString carpeta() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/velnaris");
}
QString ficheroMarca() { return carpeta() + QStringLiteral("/ImportacionEnCurso.txt"); }
QString ficheroBloqueo() { return carpeta() + QStringLiteral("/ImportacionEnCurso.lock"); }

// One "name=value" line each; a value never holds a line break (paths and
// sheet names with one are cut there).
QByteArray texto(const ImportacionEnCurso& d) {
  const auto linea = [](const char* clave, const QString& valor) {
    return QByteArray(clave) + '=' + valor.section(QLatin1Char('\n'), 0, 0).section(QLatin1Char('\r'), 0, 0).toUtf8() +
           '\n';
  };
  return linea("base", d.base) + linea("fichero", d.fichero) + linea("tabla", d.tabla) +
         linea("filas", QString::number(d.filas)) + linea("inicio", d.inicio.toString(Qt::ISODate)) +
         linea("marca", d.marca);
}

ImportacionEnCurso leer(const QByteArray& bytes) {
  ImportacionEnCurso d;
  for (const QByteArray& l : bytes.split('\n')) {
    const qsizetype igual = l.indexOf('=');
    if (igual < 0) continue;
    const QByteArray clave = l.left(igual);
    const QString valor = QString::fromUtf8(l.mid(igual + 1));
    if (clave == "base") d.base = valor;
    else if (clave == "fichero") d.fichero = valor;
    else if (clave == "tabla") d.tabla = valor;
    else if (clave == "filas") d.filas = valor.toLong();
    else if (clave == "inicio") d.inicio = QDateTime::fromString(valor, Qt::ISODate);
    else if (clave == "marca") d.marca = valor;
  }
  return d;
}

bool conTabla(db::Database& base) { return base.TableDefs().contains(QLatin1String(kTablaImportacion)); }

// Takes the run's row away; raises as the database does.
void quitarFila(db::Database& base, const QString& marca) {
  base.Execute(QStringLiteral("DELETE FROM %1 WHERE Marca = ?").arg(QLatin1String(kTablaImportacion)),
               {base::Variant(marca)});
}

// The rows the database says the run committed; none when it holds no
// count of runs at all (a database the mark could not be written into).
std::optional<long> filasEnBase(db::Database& base, const QString& marca) {
  base::ErrorTrap trap;
  return trap.value(
      [&]() -> std::optional<long> {
        if (marca.isEmpty() || !conTabla(base)) return std::nullopt;
        db::Recordset rs = base.OpenRecordset(
            // client rows: administrator
            QStringLiteral("SELECT Filas FROM %1 WHERE Marca = ?").arg(QLatin1String(kTablaImportacion)),
            db::dbOpenSnapshot, {base::Variant(marca)});
        // No row: the run's first batch, which writes it, never committed.
        const long filas = rs.EOF() ? 0 : long(rs.Fields(0).Value().toDouble());
        if (!rs.EOF()) rs.Close();
        quitarFila(base, marca);
        return filas;
      },
      std::optional<long>());
}

}  // namespace

MarcaImportacion::MarcaImportacion(ImportacionEnCurso datos) : datos_(std::move(datos)) {
  if (datos_.marca.isEmpty()) datos_.marca = QUuid::createUuid().toString(QUuid::WithoutBraces);
  if (!QDir().mkpath(carpeta())) return;
  auto bloqueo = std::make_unique<QLockFile>(ficheroBloqueo());
  // A lock left by a dead process is taken over at once.
  if (!bloqueo->tryLock(0)) return;
  bloqueo_ = std::move(bloqueo);
  escribir();
}

MarcaImportacion::~MarcaImportacion() {
  if (!bloqueo_) return;
  QFile::remove(ficheroMarca());
  bloqueo_->unlock();
}

void MarcaImportacion::prepararEnBase(db::Database& base) {
  if (!bloqueo_) return;
  base::ErrorTrap trap;
  enBase_ = trap.run([&] {
    if (conTabla(base)) return;
    db::TableDef t = base.CreateTableDef(QLatin1String(kTablaImportacion));
    t.Fields().Append(t.CreateField(QStringLiteral("Marca"), db::dbText));
    t.Fields().Append(t.CreateField(QStringLiteral("Filas"), db::dbDouble));
    base.TableDefs().Append(t);
  });
}

void MarcaImportacion::anotarEnBase(db::Database& base, long filas) {
  if (!enBase_) return;
  base::ErrorTrap trap;
  enBase_ = trap.run([&] {
    const QString tabla = QLatin1String(kTablaImportacion);
    if (base.Execute(QStringLiteral("UPDATE %1 SET Filas = ? WHERE Marca = ?").arg(tabla),
                     {base::Variant(double(filas)), base::Variant(datos_.marca)}) == 0)
      base.Execute(QStringLiteral("INSERT INTO %1 (Marca, Filas) VALUES (?, ?)").arg(tabla),
                   {base::Variant(datos_.marca), base::Variant(double(filas))});
  });
  // A database that cannot hold the count leaves it to the file: the next
  // start then reads the file's.
  if (!enBase_) {
    datos_.marca.clear();
    escribir();
  }
}

void MarcaImportacion::terminar(db::Database& base) {
  if (!bloqueo_) return;
  if (!QFile::remove(ficheroMarca()) && QFile::exists(ficheroMarca())) return;
  if (!enBase_) return;
  base::ErrorTrap trap;
  trap.run([&] { quitarFila(base, datos_.marca); });
}

void MarcaImportacion::filas(long n) {
  if (!bloqueo_ || datos_.filas == n) return;
  datos_.filas = n;
  escribir();
}

// Whole or not at all: a write that fails (a full disk) keeps the mark's
// last whole content, whose row count is then behind, never a cut mark that
// the next start could not read. The import's own writes report a full disk.
void MarcaImportacion::escribir() {
  base::ErrorTrap trap;
  trap.run([&] { files::replaceHostContent(ficheroMarca(), texto(datos_)); });
}

std::optional<ImportacionEnCurso> TomarImportacionCortada(const QString& base, db::Database* abierta) {
  if (!QFile::exists(ficheroMarca())) return std::nullopt;
  QLockFile bloqueo(ficheroBloqueo());
  if (!bloqueo.tryLock(0)) return std::nullopt;  // its import is still running
  QFile f(ficheroMarca());
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  ImportacionEnCurso d = leer(f.read(64 * 1024));
  f.close();
  if (d.base != base) return std::nullopt;  // told when its own database is opened
  QFile::remove(ficheroMarca());
  // The database's count was written with each batch, in its transaction:
  // the file's may be a batch behind.
  if (abierta)
    if (const std::optional<long> filas = filasEnBase(*abierta, d.marca)) d.filas = *filas;
  return d;
}

QString AvisoImportacionCortada(const ImportacionEnCurso& i) {
  const QString cuando = i.inicio.isValid() ? QStringLiteral(" (empezada el %1)").arg(i.inicio.toString(QStringLiteral("dd/MM/yyyy HH:mm")))
                                            : QString();
  return QString::fromUtf8("La última importación de datos no terminó%1.\r"
                           "Fichero: %2\rHoja o tabla: %3\rBase de datos: %4\r"
                           "Filas que entraron: %5. Cada cliente importado tiene su fila de accesos.\r"
                           "Para completarla, importe el mismo fichero otra vez: las filas que ya "
                           "entraron no se repiten.")
      .arg(cuando, i.fichero, i.tabla, i.base)
      .arg(i.filas);
}

void AvisarImportacionCortada() {
  base::ErrorTrap trap;
  const QString ruta = app().RutaBase;
  const QString base = trap.value([&] { return files::toHost(ruta); }, ruta);
  if (const auto i = TomarImportacionCortada(base, &app().BaseDatos)) ui::MsgBox(AvisoImportacionCortada(*i), ui::vbOKOnly + ui::vbExclamation);
}

}  // namespace foundation
