// Writes the seed corpus of the fuzz targets: valid inputs of every record
// type and statements of the system's dialect, one file each, into
// <folder>/<target name>/.
//
//   fuzz_semillas build-fuzz/corpus
#include "foundation/perfil.h"
#include "foundation/registros.h"
#include "foundation/regusuario.h"
#include "platform/files/records.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <memory>

namespace {

// The root of the corpus, set once in main from the command line before the first seed is written;
// escribir builds its paths on it.
QString raiz;

// Writes one seed as semilla-n in the target's own folder under raiz, creating that folder when
// needed. Target and number together name the file, so a repeated pair overwrites, and a second
// run replaces the files of the first. A file that cannot be opened, or a short write, ends the
// program with code 1; seeds already written stay on disk.
void escribir(const char* objetivo, int n, const QByteArray& bytes) {
  const QString carpeta = raiz + QLatin1Char('/') + QLatin1String(objetivo);
  QDir().mkpath(carpeta);
  QFile f(carpeta + QStringLiteral("/semilla-%1").arg(n));
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
    std::exit(1);
  }
}

// Encodes the record as it stands at the call, so one object can be changed and written again
// under the next number, as main does with inicio and personal.
template <class R>
void registro(const char* objetivo, int n, R& r) {
  escribir(objetivo, n, files::encodeRecord(r));
}

}  // namespace

int main(int argc, char** argv) {
  // Code 2 is for a wrong call, 1 for a seed that could not be written.
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_semillas <folder>\n");
    return 2;
  }
  raiz = QString::fromLocal8Bit(argv[1]);

  foundation::ConfigInicio inicio;
  registro("fuzz_configinicio", 1, inicio);
  inicio.BaseInicio = QStringLiteral("c:\\Veldb\\Clientes.mdb");
  inicio.ReservadoInicio = QStringLiteral("?");
  inicio.NombrePerfil = QStringLiteral("PerfilReal.pfl");
  inicio.ModoPermisos = QStringLiteral("3");
  registro("fuzz_configinicio", 2, inicio);

  foundation::Preferencias personal;
  registro("fuzz_preferencias", 1, personal);
  // The defaults go in before the two hand-set fields, so these keep their values whatever the
  // defaults put there.
  foundation::AplicarDefectos(personal);
  personal.GestorOrdenador = QString::fromUtf8("José");
  personal.PActualizar(3) = QStringLiteral("5,2,1");
  registro("fuzz_preferencias", 2, personal);

  foundation::PosVentana posiciones;
  posiciones.AnchoPrincipal = 11955;
  posiciones.AltoPrincipal = 8955;
  posiciones.PosEditor(1) = 1200;
  registro("fuzz_posventana", 1, posiciones);

  foundation::PreferenciasBase compartidas;
  foundation::AplicarDefectos(compartidas, QString::fromUtf8("España"), QStringLiteral("CIF"));
  registro("fuzz_preferenciasbase", 1, compartidas);

  foundation::RegBloqueo bloqueo;
  bloqueo.Quien = QStringLiteral("Ana");
  // A fixed moment rather than the clock, so that repeated runs write the same bytes.
  bloqueo.Cuando = base::Date::fromParts(2026, 12, 15, 9, 30, 0);
  registro("fuzz_bloqueo", 1, bloqueo);

  auto perfil = std::make_unique<foundation::Perfil>();
  foundation::Perfil& p = *perfil;
  p.VersionPerfil = 10;
  // The two loops mark every field and sector slot with 255, which the wizard's tree skips as an
  // unused field. They must run before the real entries below, or they would wipe them.
  for (int i = 0; i < foundation::kFieldSlots; ++i) p.DefCampos(i) = QStringLiteral("255");
  for (int i = 0; i < foundation::kSectorSlots; ++i) p.DefSectores(i) = QStringLiteral("255");
  p.DefCampos(0) = QStringLiteral("?,0,Empresa,Clientes,Empresa,1,,1,1,1,0,0,1,1");
  p.DefCampos(1) = QStringLiteral("CENTRAL,0,Sede,Clientes,Delegacion,1,,1,0,0,1,0,2,1");
  p.DefSegmentos(0) = QStringLiteral("Datos Principales,0,0,1,1");
  p.NumSectores = 1;
  p.DefSectores(0) = QStringLiteral("GestorOf,1,1,Sector1");
  p.DefApartados(0, 0) = QStringLiteral(",1,2,ProductosVendidosOf,Notas");
  p.NombreColumnas(0, 0, 0) = QStringLiteral("Fecha,Fecha");
  p.NombreColumnas(0, 0, 1) = QStringLiteral("Producto,Apunte");
  p.DefColumnas(0, 0, 0) = QStringLiteral("1,0,1000");
  p.ParamColumnas(0, 0, 0) = QStringLiteral("0,0,1,,0,+0");
  registro("fuzz_perfil", 1, p);

  foundation::RegUsuario cabecera;
  cabecera.Nombre = QStringLiteral("3");
  registro("fuzz_regusuario", 1, cabecera);
  foundation::RegUsuario gestor;
  gestor.Nombre = QStringLiteral("Ana");
  gestor.PermAdmin = 1;
  gestor.SoloPropios = 1;
  registro("fuzz_regusuario", 2, gestor);

  // Adjacent literals join into one text and a comma ends an entry, so the list holds seven,
  // written as semilla-1 to semilla-7. The SQL target tries a text both as a statement and as
  // criteria; the last entry, a bare condition with a doubled quote, suits the second.
  const char* const sentencias[] = {
      "SELECT DISTINCTROW Top 10 [Clientes].* FROM [Clientes] INNER JOIN [SecSeg] ON [SecSeg].[Empresa] = "
      "[Clientes].[Empresa] and [SecSeg].[Delegacion] = [Clientes].[Delegacion] Where [Clientes].[Empresa] Like "
      "'A*' and ([SecSeg].[SGD00] = 'Ana' or [SecSeg].[SPG0000] = 'Ana') Order by [Clientes].[Empresa] ASC;",
      "SELECT * FROM Clientes WHERE Fecha >= #1/15/2024# AND Empresa & ' (' & Delegacion & ')' Like '*[!a-n]?#*'",
      "UPDATE Clientes SET Delegacion = 'Centro', Importe = IIf(Activo, Importe * 2, Nz(Importe, 0)) WHERE Codigo "
      "In (SELECT Codigo FROM Otros WHERE Not (Codigo Mod 2 = 0))",
      "INSERT INTO SecSeg (Empresa, SGD00) SELECT Empresa, 'Eva' FROM Clientes WHERE DateValue(Fecha) = "
      "CDate('20/01/2024')",
      "DELETE * FROM Clientes WHERE Empresa = ? AND Delegacion Is Null",
      "SELECT Clientes.Empresa INTO Resultado IN 'c:\\Veldb\\Salida.mdb' FROM (Clientes LEFT JOIN PContactos ON "
      "Clientes.Empresa = PContactos.Empresa) RIGHT JOIN Relaciones ON Relaciones.ConEmpresa = Clientes.Empresa",
      "Empresa = 'O''Brien' And Fecha > #12/31/2023#",
  };
  int n = 0;
  // n grows before it is used, so numbering starts at 1, as for the records.
  for (const char* s : sentencias) escribir("fuzz_sql", ++n, QByteArray(s));
  return 0;
}
