// The writers of the report outputs, read back by readers no one here wrote
// (python3-openpyxl for the spreadsheet, Python's sqlite3 for the database
// file): every value keeps its kind, dates before March 1900 read back as
// written, a text longer than a cell holds is cut and told, and the files
// are the same on a desktop in any language. A run cut short leaves nothing
// that the next run does not clear.
#include "tests/reports/firma_prueba.h"

#include "platform/files/paths.h"
#include "reports/salidas.h"
#include "tests/support/escritorio.h"
#include "tests/support/lectores.h"
#include "tests/support/otropuesto.h"

#include <QCryptographicHash>

#include <csignal>

namespace {

using pruebas::FirmaPrueba;

const QString kLargo = QString(39999, QLatin1Char('a')) + QLatin1Char('z');

class Salidas : public FirmaPrueba {
protected:
  void SetUp() override {
    FirmaPrueba::SetUp();
    tabla("Valores", {{"Texto", db::dbText}, {"Numero", db::dbLong}, {"Real", db::dbDouble}, {"Si", db::dbBoolean},
                      {"Fecha", db::dbDate}, {"Memo", db::dbMemo}});
    using base::Variant;
    const Variant nulo = Variant::null();
    fila({Variant(QString("00123")), Variant(1250), Variant(1250.5), Variant(true), fecha(1900, 1, 1), Variant(QString("_x0041_"))});
    fila({Variant(QString("Ana")), Variant(-7), Variant(0.125), Variant(false), fecha(1900, 2, 28, 12), Variant(kLargo)});
    fila({nulo, nulo, nulo, nulo, fecha(1900, 3, 1), nulo});
    fila({Variant(QString("Luis")), Variant(0), Variant(-3.5), Variant(true), fecha(1899, 12, 31), Variant(QString("x"))});
    fila({Variant(QString("Zoe")), Variant(2), Variant(2.0), Variant(false), fecha(2025, 12, 1, 10, 30), Variant(QString("y"))});
  }
  static base::Variant fecha(int y, int m, int d, int h = 0, int mi = 0) {
    return base::Variant(base::Date::fromParts(y, m, d, h, mi, 0));
  }
  void fila(const QList<base::Variant>& valores) {
    base.Execute("INSERT INTO Valores VALUES (?, ?, ?, ?, ?, ?)", valores);
  }
  db::Recordset valores() {
    return base.OpenRecordset("SELECT Texto, Numero, Real, Si, Fecha, Memo FROM Valores ORDER BY Fecha", db::dbOpenDynaset);
  }
  static QStringList campos() {
    return {"1,Valores,Texto,", "5,Valores,Numero,", "5,Valores,Real,", "4,Valores,Si,", "0,Valores,Fecha,",
            "2,Valores,Memo,"};
  }
};

TEST_F(Salidas, LaHojaGuardaCadaValorConSuTipoEnCualquierEscritorio) {
  const QStringList esperadas = {
      // 31/12/1899 comes first by date: the 1900 system cannot hold it.
      "A2=s:Luis", "B2=n:0", "C2=n:-3.5", "D2=b:True", "E2=s:31/12/1899", "F2=s:x",
      // openpyxl gives an inline text as the file holds it: with the escaped
      // underscore that spreadsheet programs read as the text "_x0041_".
      "A3=s:00123", "B3=n:1250", "C3=n:1250.5", "D3=b:True", "E3=d:1900-01-01T00:00:00", "F3=s:_x005F_x0041_",
      "A4=s:Ana", "B4=n:-7", "C4=n:0.125", "D4=b:False", "E4=d:1900-02-28T12:00:00", "F4=s:32767*a",
      "A5=n:None", "B5=n:None", "C5=n:None", "D5=n:None", "E5=d:1900-03-01T00:00:00", "F5=n:None",
      "A6=s:Zoe", "B6=n:2", "C6=n:2", "D6=b:False", "E6=d:2025-12-01T10:30:00", "F6=s:y",
      "v B2=0", "v C2=-3.5", "v D2=1", "v B3=1250", "v C3=1250.5", "v D3=1", "v E3=1",
      "v B4=-7", "v C4=0.125", "v D4=0", "v E4=59.5", "v E5=61", "v B6=2", "v C6=2", "v D6=0", "v E6=45992.4375",
      "ancho=12.7109375", "margen=0.7"};
  QStringList enC;
  for (const char* escritorio : testsupport::kEscritorios) {
    SCOPED_TRACE(escritorio);
    testsupport::EscritorioEn en(escritorio);
    ASSERT_TRUE(en.ok()) << en.falta();
    if (QByteArray(escritorio) != "C") EXPECT_TRUE(en.comaDecimal());
    const QString ruta = dir.host(QStringLiteral("salida/%1.xlsx").arg(escritorio));
    db::Recordset rs = valores();
    QString error;
    reports::TextosCortados cortados;
    ASSERT_TRUE(reports::EscribirLibroInforme(rs, {"Valores", "Todos", campos()}, *perfil, ruta, &error, {}, &cortados))
        << error.toStdString();
    const QStringList leidas = testsupport::LeerHoja(ruta, 2);
    EXPECT_EQ(leidas, esperadas) << leidas.join(' ').toStdString();
    EXPECT_EQ(cortados.cuantos, 1);
    EXPECT_EQ(cortados.fila, 4);
    const QStringList estas = testsupport::PartesHoja(ruta);
    ASSERT_FALSE(estas.isEmpty());
    if (enC.isEmpty()) enC = estas;
    EXPECT_EQ(estas, enC);
  }
}

TEST_F(Salidas, LaBaseDeDatosGuardaCadaValorConSuTipoEnCualquierEscritorio) {
  const QString leer = R"(
import sys, json, sqlite3
c = sqlite3.connect(sys.argv[1])
print(json.dumps(["|".join(str(x) for x in r) for r in c.execute(
    "SELECT typeof(Texto), typeof(Numero), typeof(Real), typeof(Si), typeof(Fecha), typeof(Memo), "
    "Texto, Numero, Real, Si, Fecha FROM ResultadoReport ORDER BY Fecha")]))
)";
  // Dates are day numbers, a whole day stored as a whole number.
  const QStringList esperadas = {
      "text|integer|real|integer|integer|text|Luis|0|-3.5|-1|1",
      "text|integer|real|integer|integer|text|00123|1250|1250.5|-1|2",
      "text|integer|real|integer|real|text|Ana|-7|0.125|0|60.5",
      // Null stays Null: never an empty text or a zero.
      "null|null|null|null|integer|null|None|None|None|None|61",
      "text|integer|real|integer|real|text|Zoe|2|2.0|0|45992.4375"};
  // The same file whether it is written from a recordset or from the
  // statement's rows read straight from the database.
  const QString sql = "SELECT Texto, Numero, Real, Si, Fecha, Memo FROM Valores ORDER BY Fecha";
  QByteArray enC;
  for (const char* escritorio : testsupport::kEscritorios)
    for (const bool directo : {false, true}) {
      SCOPED_TRACE(escritorio);
      SCOPED_TRACE(directo ? "from the statement" : "from a recordset");
      testsupport::EscritorioEn en(escritorio);
      ASSERT_TRUE(en.ok()) << en.falta();
      const QString nombre = QStringLiteral("salida/%1-%2.mdb").arg(escritorio).arg(int(directo));
      const QString ruta = QStringLiteral("C:\\") + QString(nombre).replace('/', '\\');
      if (directo) {
        reports::EscribirBaseResultado(base, sql, {}, reports::NombresResultado(campos()), ruta);
      } else {
        db::Recordset rs = valores();
        reports::EscribirBaseResultado(rs, reports::NombresResultado(campos()), ruta);
      }
      QStringList leidas;
      for (const QJsonValue& v : testsupport::python(leer, {files::toHost(ruta)}).array()) leidas << v.toString();
      EXPECT_EQ(leidas, esperadas) << leidas.join(' ').toStdString();
      const QByteArray estos = QCryptographicHash::hash(dir.read(nombre), QCryptographicHash::Sha1);
      if (enC.isEmpty()) enC = estos;
      EXPECT_EQ(estos, enC);
    }
}

// A report whose query puts a number into a text field (an expression with
// a text in its other branch) gives every digit of a whole number and the
// shortest text that reads back the same for any other, in the sheet's text
// cells and in the database file's text field, on a desktop in any language.
TEST_F(Salidas, UnNumeroEnUnCampoDeTextoLlegaConTodasSusCifras) {
  tabla("Grandes", {{"Orden", db::dbLong}, {"Valor", db::dbDouble}});
  const double numeros[] = {9223372036854775808.0, 18446744073709551616.0, 1e20, -9223372036854775809.0, 0.1,
                            1.0 / 3.0};
  const QStringList textos = {"9223372036854775808", "18446744073709551616", "100000000000000000000",
                              "-9223372036854775808", "0,1", "0,3333333333333333"};
  for (int i = 0; i < int(std::size(numeros)); ++i)
    base.Execute("INSERT INTO Grandes VALUES (?, ?)", {qint32(i), numeros[i]});
  const QString sql = "SELECT IIf(Valor Is Null, '?', Valor) AS Texto FROM Grandes ORDER BY Orden";
  const QString leer = R"(
import sys, json, sqlite3
c = sqlite3.connect(sys.argv[1])
print(json.dumps([r[0] + ":" + r[1] for r in c.execute("SELECT typeof(Texto), Texto FROM ResultadoReport ORDER BY rowid")]))
)";
  QStringList enHoja, enBase;
  for (int i = 0; i < textos.size(); ++i) {
    enHoja << QStringLiteral("A%1=s:%2").arg(i + 2).arg(textos[i]);
    enBase << QStringLiteral("text:") + textos[i];
  }
  for (const char* escritorio : testsupport::kEscritorios) {
    SCOPED_TRACE(escritorio);
    testsupport::EscritorioEn en(escritorio);
    ASSERT_TRUE(en.ok()) << en.falta();
    const QString hoja = dir.host(QStringLiteral("salida/grandes-%1.xlsx").arg(escritorio));
    QString error;
    ASSERT_TRUE(reports::EscribirLibroInforme(reports::FilasDe(base, sql, {}), {"Grandes", "Todos", {"1,Grandes,Texto,"}},
                                              *perfil, hoja, &error))
        << error.toStdString();
    QStringList celdas;
    for (const QString& l : testsupport::LeerHoja(hoja, 2))
      if (l.startsWith(QLatin1Char('A'))) celdas << l;
    EXPECT_EQ(celdas, enHoja) << celdas.join(' ').toStdString();

    const QString nombre = QStringLiteral("salida/grandes-%1.mdb").arg(escritorio);
    const QString ruta = QStringLiteral("C:\\") + QString(nombre).replace('/', '\\');
    reports::EscribirBaseResultado(base, sql, {}, {"Texto"}, ruta);
    QStringList leidas;
    for (const QJsonValue& v : testsupport::python(leer, {files::toHost(ruta)}).array()) leidas << v.toString();
    EXPECT_EQ(leidas, enBase) << leidas.join(' ').toStdString();
  }
}

// From the statement, rows come once each in the statement's order, as a
// DISTINCT gives them; an empty result still makes the table, with its types.
TEST_F(Salidas, LaBaseDeDatosDeUnaConsultaDistintaGuardaCadaFilaUnaVezEnSuOrden) {
  const QString leer = R"py(
import sys, json, sqlite3
c = sqlite3.connect(sys.argv[1])
print(json.dumps([r[1] + ":" + r[2] for r in c.execute("PRAGMA table_info(ResultadoReport)")] +
                 ["|".join(str(x) for x in r) for r in c.execute("SELECT * FROM ResultadoReport ORDER BY rowid")]))
)py";
  const struct {
    const char* sql;
    QStringList esperadas;
  } casos[] = {// Four rows, two of them alike (Si false, Real over 0); a computed
               // field typed by its first value.
               {"SELECT DISTINCT Si, Real > 0 AS Positivo FROM Valores WHERE Numero IS NOT NULL ORDER BY Si DESC, 2",
                {"Si:BIT", "Positivo:INT", "0|1", "-1|0", "-1|1"}},
               {"SELECT DISTINCT Texto, Fecha FROM Valores WHERE Numero > 100000", {"Texto:VARCHAR(255)", "Fecha:DATETIME"}}};
  int n = 0;
  for (const auto& [sql, esperadas] : casos) {
    SCOPED_TRACE(sql);
    const QString ruta = QStringLiteral("C:\\salida\\Distinta%1.mdb").arg(++n);
    db::Recordset rs = base.OpenRecordset(sql, db::dbOpenSnapshot);
    QStringList nombres;
    for (int i = 0; i < rs.Fields().Count(); ++i) nombres << rs.Fields(i).Name();
    rs.Close();
    reports::EscribirBaseResultado(base, sql, {}, nombres, ruta);
    QStringList leidas;
    for (const QJsonValue& v : testsupport::python(leer, {files::toHost(ruta)}).array()) leidas << v.toString();
    EXPECT_EQ(leidas, esperadas) << leidas.join(' ').toStdString();
  }
}

// A result longer than what the writer's set takes before it is opened
// again (65,536 rows): every row once, in the statement's order, numbered
// as written, and the same file on a desktop in any language.
TEST_F(Salidas, LaBaseDeDatosDeUnResultadoLargoGuardaCadaFilaUnaVezEnSuOrden) {
  tabla("Cifras", {{"N", db::dbLong}});
  base.BeginTrans();
  for (int i = 0; i < 257; ++i) base.Execute("INSERT INTO Cifras VALUES (?)", {base::Variant(i)});
  base.CommitTrans();
  // 257 x 256 = 65,792 rows.
  const QString sql = "SELECT a.N AS Alta, b.N AS Baja FROM Cifras a, Cifras b WHERE b.N < 256 ORDER BY a.N, b.N";
  const QString leer = R"py(
import sys, json, sqlite3
c = sqlite3.connect(sys.argv[1])
filas = list(c.execute("SELECT rowid, Alta, Baja FROM ResultadoReport ORDER BY rowid"))
fuera = [i for i, r in enumerate(filas) if r[0] != i + 1 or r[1] * 256 + r[2] != i]
print(json.dumps([len(filas), len(fuera), fuera[0] if fuera else -1]))
)py";
  QByteArray enC;
  for (const char* escritorio : testsupport::kEscritorios) {
    SCOPED_TRACE(escritorio);
    testsupport::EscritorioEn en(escritorio);
    ASSERT_TRUE(en.ok()) << en.falta();
    const QString nombre = QStringLiteral("salida/Largo-%1.mdb").arg(escritorio);
    const QString ruta = QStringLiteral("C:\\") + QString(nombre).replace('/', '\\');
    reports::EscribirBaseResultado(base, sql, {}, {"Alta", "Baja"}, ruta);
    const QJsonArray leidas = testsupport::python(leer, {files::toHost(ruta)}).array();
    ASSERT_EQ(leidas.size(), 3);
    EXPECT_EQ(leidas[0].toInt(), 65792);
    EXPECT_EQ(leidas[1].toInt(), 0) << "first row out of place: " << leidas[2].toInt();
    const QByteArray estos = QCryptographicHash::hash(dir.read(nombre), QCryptographicHash::Sha1);
    if (enC.isEmpty()) enC = estos;
    EXPECT_EQ(estos, enC);
  }
}

TEST_F(Salidas, LoQueDejaUnaSalidaCortadaSeQuitaEnLaSiguiente) {
  base.BeginTrans();
  for (int i = 0; i < 600; ++i) fila({base::Variant(QString("fila %1").arg(i)), base::Variant(i), base::Variant(0.5),
                                      base::Variant(true), fecha(2025, 1, 1), base::Variant(QString("m"))});
  base.CommitTrans();
  base.Close();
  // One run killed in the middle of its rows, another one stopped there
  // (a second workstation writing into the same folder right now).
  const auto salida = [](const QString& ruta, bool matar) {
    return [ruta, matar](testsupport::OtroPuesto& yo) {
      db::Database origen = db::OpenDatabase("C:\\db\\Clientes.mdb");
      db::Recordset rs = origen.OpenRecordset("SELECT Texto, Numero FROM Valores", db::dbOpenDynaset);
      bool parado = false;
      reports::EscribirBaseResultado(rs, {"Texto", "Numero"}, ruta, [&](int) {
        if (parado) return;
        parado = true;
        if (matar) ::kill(::getpid(), SIGKILL);
        yo.listo();
      });
      return 0;
    };
  };
  testsupport::OtroPuesto otra(salida("C:\\salida\\Otro.mdb", false));
  ASSERT_TRUE(otra.esperar());
  testsupport::OtroPuesto muerta(salida("C:\\salida\\Reporte.mdb", true));
  EXPECT_EQ(muerta.terminar(), -1);
  ASSERT_TRUE(dir.exists("salida/.Reporte.mdb.nuevo"));
  ASSERT_TRUE(dir.exists("salida/.Reporte.mdb.nuevo-journal"));
  ASSERT_TRUE(dir.exists("salida/.Otro.mdb.nuevo"));
  // Names that are not leftovers of a run, and a journal left alone.
  for (const char* ajeno : {"salida/.notas", "salida/Reporte.mdb.nuevo", "salida/.x.nuevo.txt", "salida/.y.nuevo-wal.bak"})
    dir.write(ajeno, "del usuario");
  dir.write("salida/.Suelto.mdb.nuevo-journal", "resto");

  db::Database origen = db::OpenDatabase("C:\\db\\Clientes.mdb");
  db::Recordset rs = origen.OpenRecordset("SELECT Texto FROM Valores", db::dbOpenDynaset);
  reports::EscribirBaseResultado(rs, {"Texto"}, "C:\\salida\\Nuevo.mdb");
  rs.Close();
  origen.Close();
  EXPECT_TRUE(dir.exists("salida/Nuevo.mdb"));
  for (const char* ido : {"salida/.Reporte.mdb.nuevo", "salida/.Reporte.mdb.nuevo-journal", "salida/.Suelto.mdb.nuevo-journal",
                          "salida/.Nuevo.mdb.nuevo"})
    EXPECT_FALSE(dir.exists(ido)) << ido;
  for (const char* queda : {"salida/.notas", "salida/Reporte.mdb.nuevo", "salida/.x.nuevo.txt",
                            "salida/.y.nuevo-wal.bak", "salida/.Otro.mdb.nuevo"})
    EXPECT_TRUE(dir.exists(queda)) << queda;
  // The other workstation's run ends whole.
  otra.seguir();
  EXPECT_EQ(otra.terminar(), 0);
  EXPECT_FALSE(dir.exists("salida/.Otro.mdb.nuevo"));
  EXPECT_EQ(filas("C:\\salida\\Otro.mdb", "SELECT count(*) FROM ResultadoReport"), QStringList{"605"});
}

// A result of more rows than a sheet takes (the limit lowered here) goes on
// in further sheets, each with its headings; every row is there once, in
// order, and each footer gives the whole count and the sheet's rows.
TEST_F(Salidas, AResultLongerThanASheetGoesOnInFurtherSheetsLosingNoRow) {
  const QString ruta = dir.host("salida/partida.xlsx");
  db::Recordset rs = valores();
  QString error;
  QStringList sheetNames;
  reports::LibroInforme libro{"Valores", "Todos", campos()};
  libro.rowsPerSheet = 2;
  ASSERT_TRUE(reports::EscribirLibroInforme(rs, libro, *perfil, ruta, &error, {}, nullptr, &sheetNames)) << error.toStdString();
  EXPECT_EQ(sheetNames, QStringList({"Valores", "Valores (2)", "Valores (3)"}));
  const QString leer = R"(
import sys, json, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print(json.dumps([[ws.title, ws.oddFooter.left.text] + [str(r[0].value) for r in ws.iter_rows()] for ws in wb.worksheets]))
)";
  QStringList leidas;
  for (const QJsonValue& h : testsupport::python(leer, {ruta}).array()) {
    QStringList partes;
    for (const QJsonValue& v : h.toArray()) partes << v.toString();
    leidas << partes.join('|');
  }
  // (The headings of fields the profile does not know are empty.)
  EXPECT_EQ(leidas, QStringList({"Valores|Total Registros : 5 (en esta hoja, de la 1 a la 2)|None|Luis|00123",
                                 "Valores (2)|Total Registros : 5 (en esta hoja, de la 3 a la 4)|None|Ana|None",
                                 "Valores (3)|Total Registros : 5 (en esta hoja, de la 5 a la 5)|None|Zoe"}))
      << leidas.join(' ').toStdString();
}

// Day 0 is a date, written as one; a time with no day, that time.
TEST_F(Salidas, DayZeroIsWrittenAsADate) {
  tabla("Raros", {{"Texto", db::dbText}, {"Fecha", db::dbDate}});
  base.Execute("INSERT INTO Raros VALUES (?, ?)", {base::Variant(QString("dia cero")), base::Variant(base::Date(0.0))});
  base.Execute("INSERT INTO Raros VALUES (?, ?)", {base::Variant(QString("hora")), base::Variant(base::Date(0.25))});
  db::Recordset rs = base.OpenRecordset("SELECT Texto, Fecha FROM Raros ORDER BY Texto", db::dbOpenDynaset);
  const QString ruta = dir.host("salida/raros.xlsx");
  QString error;
  ASSERT_TRUE(reports::EscribirLibroInforme(rs, {"Raros", "Todos", {"1,Raros,Texto,", "0,Raros,Fecha,"}}, *perfil, ruta,
                                            &error))
      << error.toStdString();
  const QStringList leidas = testsupport::LeerHoja(ruta, 2);
  EXPECT_TRUE(leidas.contains("B2=s:30/12/1899")) << leidas.join(' ').toStdString();
  EXPECT_TRUE(leidas.contains("B3=s:06:00:00")) << leidas.join(' ').toStdString();
}

// A file written over an existing one replaces it only once it is whole:
// a run that fails leaves the old file as it was.
TEST_F(Salidas, AFileWrittenOverAnotherReplacesItOnlyWhenWhole) {
  const QString ruta = "C:\\salida\\Reporte.mdb";
  {
    db::Recordset rs = valores();
    reports::EscribirBaseResultado(rs, reports::NombresResultado(campos()), ruta);
  }
  const QByteArray antes = dir.read("salida/Reporte.mdb");
  ASSERT_FALSE(antes.isEmpty());
  // A statement that fails at its third row (an integer overflow).
  const QString falla = "SELECT Texto, abs(CASE WHEN Numero = -7 THEN -9223372036854775807 - 1 ELSE 1 END) AS Numero "
                        "FROM Valores ORDER BY Fecha";
  EXPECT_THROW(reports::EscribirBaseResultado(base, falla, {}, {"Texto", "Numero"}, ruta), base::RuntimeError);
  EXPECT_EQ(dir.read("salida/Reporte.mdb"), antes);
  EXPECT_FALSE(dir.exists("salida/.Reporte.mdb.nuevo"));
  // A whole one replaces it.
  reports::EscribirBaseResultado(base, "SELECT Texto FROM Valores WHERE Numero = 2", {}, {"Texto"}, ruta);
  EXPECT_EQ(filas(ruta, "SELECT Texto FROM ResultadoReport"), QStringList({"Zoe"}));
}

}  // namespace

// The report's sheet goes to the temporary folder under the report's name:
// its letters as typed, accents included (a name written with combining
// accents too), and nothing that could take the file out of that folder,
// hide it or upset the desktop that opens it.
TEST(NombreHojaTemporal, KeepsTheReportsLettersAndNothingUnsafe) {
  const struct {
    const char* informe;
    const char* nombre;
  } casos[] = {
      {"Teléfonos de los clientes", "Teléfonos de los clientes"},
      {"Añadidos en «otoño» — Ñandú", "Añadidos en otoño Ñandú"},
      {"Te\xCC\x81lefonos", "Te\xCC\x81lefonos"},  // e + combining acute
      {"Ventas_2026-Q1", "Ventas_2026-Q1"},
      {"../../etc/passwd", "etc passwd"},
      {"C:\\Windows\\win.ini", "C Windows win ini"},
      {".oculto", "oculto"},
      {"a:b*c?d\"e<f>g|h\ti\nj", "a b c d e f g h i j"},
      {"  ", "Informe"},
      {"/\\:*?", "Informe"},
      {"", "Informe"},
      // Cut at 40 characters, never inside one written in two UTF-16 units.
      {"Informe de ventas por delegación y gestor del año", "Informe de ventas por delegación y gesto"},
      {"0123456789012345678901234567890123456789\xF0\x9D\x90\x80", "0123456789012345678901234567890123456789"},
      {"012345678901234567890123456789012345678\xF0\x9D\x90\x80", "012345678901234567890123456789012345678\xF0\x9D\x90\x80"},
  };
  for (const auto& c : casos) {
    const QString nombre = reports::NombreHojaTemporal(QString::fromUtf8(c.informe));
    EXPECT_EQ(nombre, QString::fromUtf8(c.nombre)) << c.informe;
    EXPECT_FALSE(nombre.contains('/') || nombre.contains('\\') || nombre.startsWith('.')) << c.informe;
  }
}
