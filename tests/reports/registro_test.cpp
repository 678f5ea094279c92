// The communication register after a run: the grid of a new entry, the
// entries written for every recipient (values per type, done marks,
// spreading of agenda dates, codes), whole or nothing, once, and only where
// the manager may write.
#include "tests/reports/firma_prueba.h"

#include "designer/editorescelda.h"
#include "reports/eregistros.h"
#include "tests/support/avisos.h"
#include "tests/support/otropuesto.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QSet>
#include <QTimer>
#include <algorithm>

namespace {

using designer::kColValor;
using reports::ERegistros;

// Rows of tab (0, 1) "Comunicados", by column number.
enum Fila { kFecha, kAsunto, kNotas, kEstado, kImporte, kRef, kHecho, kAniversario, kAviso, kDocs };

class RegistroTest : public pruebas::FirmaPrueba {
protected:
  void SetUp() override {
    FirmaPrueba::SetUp();
    db::TableDef t = base.CreateTableDef("Comunicados");
    t.Fields().Append(t.CreateField("Empresa", db::dbText, 20));
    t.Fields().Append(t.CreateField("Delegacion", db::dbText, 20));
    struct Col {
      quint8 tipo;
      const char* nombres;
      const char* param;
      db::DataType campo;
    } columnas[] = {
        {0, "Fecha,Fecha", "1,0,,0,+0", db::dbDate},
        {1, "Asunto,Asunto", "3,?,Mailing de otoño", db::dbText},
        {2, "Notas,Notas", "3,?,?", db::dbMemo},
        {30, "Estado,Estado", "3,0,2,Enviado,,,EstadoLista-Estado,0,0", db::dbText},
        {5, "Importe,Importe", ",0,1,3,,0,0", db::dbDouble},
        {5, "Ref,Referencia", "CM,1,1,3,,0,0", db::dbDouble},
        {4, "Hecho,Hecho", "0,1", db::dbInteger},
        {6, "Aniversario,Aniversario", "3,0", db::dbDate},
        {0, "Aviso,Aviso", "0,1,1,Fecha,1,+7", db::dbDate},
        {255, "Docs,Documentos", "0,1,1,1", db::dbText},
    };
    foundation::Perfil& p = *perfil;
    p.DefSectores(0) = "2,1,Comercial";
    p.DefApartados(0, 1) = QStringLiteral("1,%1,Comunicados,Comunicados").arg(std::size(columnas));
    int c = 0;
    for (const Col& col : columnas) {
      p.NombreColumnas(0, 1, c) = QString::fromUtf8(col.nombres);
      p.ParamColumnas(0, 1, c) = QString::fromUtf8(col.param);
      p.TipoColumnas(0, 1, c) = col.tipo;
      p.DefColumnas(0, 1, c) = "1,0,1000";
      t.Fields().Append(t.CreateField(QString::fromUtf8(col.nombres).section(',', 0, 0), col.campo));
      ++c;
    }
    base.TableDefs().Append(t);
    tabla("EstadoLista", {{"Estado", db::dbText}});
    for (const char* v : {"Enviado", "Pendiente"}) base.Execute("INSERT INTO EstadoLista VALUES (?)", {QString(v)});
    guardarPerfil();

    foundation::Preferencias personal;
    personal.Jornada = "08:00";
    files::writeRecordFile("C:\\prog\\Personal.ini", personal);
    registrarEn("0,0,1");
    guardar("a.Vrp", definicion("Clientes", {}, {"1,Clientes,Empresa,", "1,Clientes,Delegacion,"}));
  }

  // Ana, restricted to her own clients, may use tab (s, t) when permitido.
  void restringirAAna() {
    e().Nivel_Seguridad = 3;
    e().EsUn_Admin = false;
    e().Gestor_Actual = "Ana";
    reports::RegInforme r = definicion("Clientes", {}, {"1,Clientes,Empresa,", "1,Clientes,Delegacion,"});
    r.Gestores[0] = "Ana";
    guardar("a.Vrp", r);
  }

  void registrarEn(const QString& ajuste) {
    foundation::PreferenciasBase pb;
    pb.RCartas = ajuste;
    pb.REMailing = ajuste;
    files::writeRecordFile("C:\\db\\VelPref.ini", pb);
  }

  // Fifty clients more, "Cliente01" to "Cliente50".
  void cincuentaClientes(int largoEn = 0) {
    for (int i = 1; i <= 50; ++i) {
      QString nombre = QStringLiteral("Cliente%1").arg(i, 2, 10, QLatin1Char('0'));
      if (i == largoEn) nombre += QStringLiteral(" con un nombre demasiado largo");
      cliente(nombre, "CENTRAL", "Media", i, 0, "?", "Ana", "?");
    }
  }

  // Runs the report to a database file and hands the register to `usuario`.
  void registrar(const std::function<void(ERegistros&)>& usuario) {
    if (files::fileExists("C:\\salida\\Reporte.mdb")) files::removeSharedFile("C:\\salida\\Reporte.mdb");
    abrir([&](reports::VInformes& w) {
      ASSERT_TRUE(driver.click(w.OAccess));
      driver.chooseFile("C:\\salida\\Reporte.mdb");
      driver.answer(ui::vbOK);  // the database file is written
      driver.onModal<ERegistros>("ERegistros", usuario);
      ASSERT_TRUE(driver.click(w.BAceptar));
    });
  }

  QStringList entradas(const QString& campos = "Empresa") {
    return filas("C:\\db\\Clientes.mdb", "SELECT " + campos + " FROM Comunicados ORDER BY Empresa");
  }
  QString ultimoMensaje() { return testsupport::ultimoAviso(driver); }
};

TEST_F(RegistroTest, CincuentaDestinatariosDanCincuentaEntradasConLosValoresDeLaRejilla) {
  cincuentaClientes();
  registrar([&](ERegistros& w) {
    EXPECT_EQ(w.Caption(), "Registrar comunicados");
    EXPECT_EQ(w.cSector.Text(), "Comercial");
    EXPECT_EQ(w.CPestana.Text(), "Comunicados");
    EXPECT_FALSE(w.cSector.Enabled());  // a fixed place
    // The done box shows its whole caption in the lines its height holds.
    const auto* hecho = qobject_cast<const QAbstractButton*>(w.CH1.widget());
    ASSERT_TRUE(hecho);
    const QStringList lineas = hecho->text().split('\n');
    EXPECT_LE(lineas.size() * QFontMetrics(hecho->font()).lineSpacing(), hecho->height()) << hecho->text().toStdString();
    EXPECT_EQ(lineas.join(' ').simplified(), "Tachar (fin accion)");
    ASSERT_EQ(w.Dat.Rows(), 10);
    EXPECT_EQ(w.Dat.TextMatrix(kAsunto, 0), "Asunto :");
    EXPECT_EQ(w.Dat.TextMatrix(kAsunto, kColValor), QString::fromUtf8("Mailing de otoño"));
    EXPECT_EQ(w.Dat.TextMatrix(kImporte, kColValor), " 0");
    EXPECT_EQ(w.Dat.TextMatrix(kRef, kColValor), "CM000001");
    EXPECT_EQ(w.Dat.TextMatrix(kAniversario, kColValor), "00/00");
    EXPECT_EQ(w.Dat.TextMatrix(kDocs, kColValor), "?");
    EXPECT_EQ(w.Dat.TextMatrix(kEstado, kColValor), "Enviado");
    EXPECT_TRUE(designer::esImagen(w.Dat.cellPicture(kHecho, kColValor), designer::kImagenMarcada));
    // 53 recipients: spread over 7 days; an agenda column enables the choice.
    EXPECT_EQ(w.CSaturacion.ItemData(w.CSaturacion.ListIndex()), 7);
    EXPECT_TRUE(w.CSaturacion.Enabled());
    base::Date fecha, aviso;
    ASSERT_TRUE(base::parseDate(w.Dat.TextMatrix(kFecha, kColValor), fecha));
    ASSERT_TRUE(base::parseDate(w.Dat.TextMatrix(kAviso, kColValor), aviso));
    EXPECT_NE(fecha.second(), 1);
    EXPECT_EQ(aviso.datePart(), base::Date::today().addDays(7));  // counted from Fecha
    EXPECT_EQ(aviso.hour(), 8);                                   // the working day's start

    // The user edits: another subject, a number, the check box turned over,
    // a yearly date; and spreads over 2 days.
    ASSERT_TRUE(driver.clickCell(w.Dat, kAsunto, kColValor));
    ASSERT_TRUE(w.editores.RT().Visible());
    w.editores.RT().setText("Oferta");
    ASSERT_TRUE(driver.clickCell(w.Dat, kImporte, kColValor));
    w.editores.RT().setText("");
    // A letter is refused as it is typed; signs show where they are typed
    // (the record editor's number cell), so only the number goes in here.
    ASSERT_TRUE(driver.type(w.editores.RT(), "12,5x"));
    EXPECT_EQ(w.editores.RT().Text(), "12,5");
    ASSERT_TRUE(driver.clickCell(w.Dat, kHecho, kColValor));
    ASSERT_TRUE(driver.clickCell(w.Dat, kAniversario, kColValor));
    ASSERT_TRUE(driver.setDate(w.editores.DEvent(), base::Date::fromParts(2000, 3, 15)));
    ASSERT_TRUE(driver.pick(w.CSaturacion, QString::fromUtf8("Repartir en 2 días y en horario de trabajo")));
    driver.answer(ui::vbOK);  // what was written
    ASSERT_TRUE(driver.click(w.BAceptar));
  });
  EXPECT_TRUE(ultimoMensaje().startsWith("Registrado el comunicado: 53 entradas nuevas")) << ultimoMensaje().toStdString();

  const QStringList filasEscritas =
      entradas("Empresa, Delegacion, Asunto, Notas, Estado, Importe, Hecho, Aniversario, Docs");
  ASSERT_EQ(filasEscritas.size(), 53);
  EXPECT_EQ(filasEscritas[0], QStringLiteral("Acme|CENTRAL|Oferta|?|Enviado|12,5|0|15/03/%1|?")
                                  .arg(base::Date::today().year()));
  // Every code its own, from the one the grid showed.
  QSet<QString> codigos;
  for (const QString& r : filas("C:\\db\\Clientes.mdb", "SELECT Ref FROM Comunicados")) codigos.insert(r);
  EXPECT_EQ(codigos.size(), 53);
  EXPECT_TRUE(codigos.contains("1"));
  // Dates: Fecha as shown, not done; Aviso spread over 0..2 days from its
  // day, between 08:00 and 18:00 in whole minutes.
  const base::Date dia = base::Date::today().addDays(7);
  QSet<int> dias;
  db::Database d = db::OpenDatabase("C:\\db\\Clientes.mdb");
  db::Recordset rs = d.OpenRecordset("SELECT Fecha, Aviso FROM Comunicados", db::dbOpenSnapshot);
  for (; !rs.EOF(); rs.MoveNext()) {
    const base::Date f = rs["Fecha"].Value().toDate(), a = rs["Aviso"].Value().toDate();
    EXPECT_NE(f.second(), 1);
    EXPECT_EQ(a.second(), 0);
    const int desde = int(a.datePart().serial() - dia.datePart().serial());
    EXPECT_GE(desde, 0);
    EXPECT_LE(desde, 2);
    dias.insert(desde);
    const int minutos = a.hour() * 60 + a.minute();
    EXPECT_GE(minutos, 8 * 60);
    EXPECT_LE(minutos, 18 * 60);
  }
  rs.Close();
  d.Close();
  EXPECT_GE(dias.size(), 2);  // spread, not all on one day
}

TEST_F(RegistroTest, LaMarcaDeHechoGuardaSegundos01YNoReparte) {
  // Done: every date with seconds 01, nothing spread whatever the option;
  // not done: a date marked 01 is reopened (02) when it is not spread.
  struct Caso {
    bool hecho;
    const char* opcion;
    int segundos;
  } casos[] = {{true, "Repartir en 2 días y en horario de trabajo", 1}, {false, "Todos en las fechas indicadas", 2}};
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.hecho);
    base.Execute("DELETE FROM Comunicados");
    registrar([&](ERegistros& w) {
      // A date that carries the done mark: reopened unless CH1 is checked.
      const base::Date marcada = base::Date::fromParts(2026, 1, 5, 9, 30, 1);
      w.Dat.setTextMatrix(kAviso, kColValor, marcada.general());
      if (caso.hecho) ASSERT_TRUE(driver.click(w.CH1));
      ASSERT_TRUE(driver.pick(w.CSaturacion, QString::fromUtf8(caso.opcion)));
      driver.answer(ui::vbOK);
      ASSERT_TRUE(driver.click(w.BAceptar));
    });
    const QStringList avisos = filas("C:\\db\\Clientes.mdb", "SELECT Aviso FROM Comunicados");
    ASSERT_EQ(avisos.size(), 3);
    for (const QString& a : avisos)
      EXPECT_EQ(a, QStringLiteral("05/01/2026 09:30:%1").arg(caso.segundos, 2, 10, QLatin1Char('0'))) << a.toStdString();
    for (const QString& f : filas("C:\\db\\Clientes.mdb", "SELECT Fecha FROM Comunicados")) {
      base::Date d;
      ASSERT_TRUE(base::parseDate(f, d));
      EXPECT_EQ(d.second() == 1, caso.hecho) << f.toStdString();
    }
  }
}

// A number cell is read as it shows: a text that is no number (points that
// group no thousands) is refused before anything is written, never stored
// as the digits it holds.
TEST_F(RegistroTest, UnNumeroQueNoLoEsNoSeRegistra) {
  registrar([&](ERegistros& w) {
    w.Dat.setTextMatrix(kImporte, kColValor, "1.2.3");
    driver.answer(ui::vbOK);
    ASSERT_TRUE(driver.click(w.BAceptar));
    EXPECT_EQ(ultimoMensaje(), "El numero introducido, no es valido.");
    EXPECT_TRUE(w.Visible());
    w.Dat.setTextMatrix(kImporte, kColValor, "-1.234,5");
    driver.answer(ui::vbOK);  // what was written
    ASSERT_TRUE(driver.click(w.BAceptar));
  });
  const QStringList importes = filas("C:\\db\\Clientes.mdb", "SELECT DISTINCT Importe FROM Comunicados");
  EXPECT_EQ(importes, QStringList{"-1234,5"});
}

TEST_F(RegistroTest, UnFalloEnLaFila20NoDejaNingunaEntrada) {
  cincuentaClientes(17);  // row 20 of the result: Acme, Beta, Gamma, then Cliente01..
  registrar([&](ERegistros& w) {
    driver.answer(ui::vbOK);  // the failure
    ASSERT_TRUE(driver.click(w.BAceptar));
    const QString m = ultimoMensaje();
    EXPECT_TRUE(m.startsWith(QString::fromUtf8("No se ha registrado el comunicado: no se ha escrito ninguna entrada.")))
        << m.toStdString();
    EXPECT_TRUE(m.contains("\r20 (Cliente17 con un nombre demasiado largo / CENTRAL): ")) << m.toStdString();
    EXPECT_EQ(m.count('\r'), 2);  // that row alone
    EXPECT_TRUE(w.Visible());      // the window stays, its values too
    EXPECT_TRUE(w.BAceptar.Enabled());
    EXPECT_TRUE(w.BCancelar.Enabled());
    driver.answer(ui::vbYes);  // leave without registering
    ASSERT_TRUE(driver.click(w.BCancelar));
  });
  EXPECT_TRUE(entradas().isEmpty());
}

TEST_F(RegistroTest, TrasUnCorreoSoloLosQueTienenDireccionYSoloSiSeCompuso) {
  guardar("a.Vrp", definicion("Correo", {}, {"1,Clientes,Empresa,", "1,Clientes,Delegacion,", "7,Clientes,Mail,"}));
  for (const bool falla : {false, true}) {
    SCOPED_TRACE(falla);
    escritorio.failMails = falla ? 1 : 0;
    abrir([&](reports::VInformes& w) {
      ASSERT_TRUE(driver.click(w.OMail));
      if (falla) driver.answer(ui::vbOK);  // why the mail did not open
      else
        driver.onModal<ERegistros>("ERegistros", [&](ERegistros& r) {
          driver.answer(ui::vbOK);
          ASSERT_TRUE(driver.click(r.BAceptar));
        });
      ASSERT_TRUE(driver.click(w.BAceptar));
    });
    EXPECT_EQ(driver.modalCount("ERegistros"), 1);
    // Gamma's address is "?": no entry for it.
    EXPECT_EQ(entradas("Empresa, Delegacion"), QStringList({"Acme|CENTRAL", "Beta|CENTRAL"}));
  }
}

// The mail went to Acme and Beta; then, before the register, another
// workstation deletes Beta or takes its address away. The register is run on
// whom the mail went to: a deleted recipient is named and nothing is
// written, never silently left out; one without an address now still gets
// its entry, as it got the mail.
TEST_F(RegistroTest, AMailsRecipientChangedElsewhereOnceSentIsNamedOrRegistered) {
  guardar("a.Vrp", definicion("Correo", {}, {"1,Clientes,Empresa,", "1,Clientes,Delegacion,", "7,Clientes,Mail,"}));
  // The desktop that composes the mail; the other workstation works as it
  // does.
  struct Escritorio : shell::testing::Recorder {
    QStringList otroPuesto;
    void composeMail(const shell::Mail& mail) override {
      Recorder::composeMail(mail);
      testsupport::runElsewhere("C:\\db\\Clientes.mdb", otroPuesto);
    }
  };
  const struct {
    const char* caso;
    QStringList sql;
    QString dice;
    QStringList entradas;
  } casos[] = {
      // Deleted by a program that records no deletion: it cannot be told
      // from a key changed elsewhere, and is said as either.
      {"deleted",
       {"DELETE FROM Clientes WHERE Empresa = 'Beta'", "DELETE FROM SecSeg WHERE Empresa = 'Beta'"},
       "\r2 (Beta / CENTRAL): otro puesto ha borrado o cambiado el cliente",
       {}},
      {"its address taken away",
       {"UPDATE Clientes SET Mail = '?' WHERE Empresa = 'Beta'"},
       "Registrado el comunicado: 2 entradas nuevas",
       {"Acme|CENTRAL", "Beta|CENTRAL"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    base.Execute("DELETE FROM Comunicados");
    Escritorio escritorioDelCorreo;
    escritorioDelCorreo.otroPuesto = c.sql;
    abrir([&](reports::VInformes& w) {
      ASSERT_TRUE(driver.click(w.OMail));
      driver.onModal<ERegistros>("ERegistros", [&](ERegistros& r) {
        driver.answer(ui::vbOK);
        ASSERT_TRUE(driver.click(r.BAceptar));
        if (c.entradas.isEmpty()) {
          driver.answer(ui::vbYes);  // leave without registering
          ASSERT_TRUE(driver.click(r.BCancelar));
        }
      });
      ASSERT_TRUE(driver.click(w.BAceptar));
    });
    ASSERT_EQ(escritorioDelCorreo.mails.size(), 1);
    EXPECT_EQ(escritorioDelCorreo.mails[0].toList + escritorioDelCorreo.mails[0].bcc,
              (QStringList{"ventas@acme.example", "info@beta.example"}));
    const QStringList avisos = driver.prompts().filter("registrado el comunicado", Qt::CaseInsensitive);
    ASSERT_FALSE(avisos.isEmpty());
    EXPECT_TRUE(avisos.last().contains(c.dice)) << avisos.last().toStdString();
    EXPECT_EQ(entradas("Empresa, Delegacion"), c.entradas);
    base.Execute("DELETE FROM Clientes WHERE Empresa = 'Beta'");
    base.Execute("DELETE FROM SecSeg WHERE Empresa = 'Beta'");
    cliente("Beta", "CENTRAL", "Baja", 250, 0, "VENTAS@acme.example;info@beta.example", "Luis", "Luis");
  }
}

TEST_F(RegistroTest, UnSegundoAceptarDuranteElRegistroNoHaceNada) {
  cincuentaClientes();
  registrar([&](ERegistros& w) {
    // Runs at the first pending-events pass of the registration.
    QTimer::singleShot(0, [&] {
      EXPECT_TRUE(w.registrando());
      EXPECT_FALSE(w.BAceptar.Enabled());
      EXPECT_FALSE(w.BCancelar.Enabled());
      EXPECT_FALSE(w.CPestana.Enabled());
      w.BAceptar_Click();
    });
    driver.answer(ui::vbOK);
    w.BAceptar_Click();  // the timer must not run before the registration starts
  });
  EXPECT_EQ(entradas().size(), 53);
  EXPECT_EQ(driver.prompts().filter("Registrado el comunicado").size(), 1);
}

TEST_F(RegistroTest, SoloSeOfrecenYEscribenLosApartadosDelGestor) {
  // A restricted manager: tab (0, 0) usable, tab (0, 1) not; tab (1, 0)
  // usable, but he manages none of its clients there.
  perfil->DefSectores(1) = "1,1,Tecnico";
  perfil->DefApartados(1, 0) = "1,2,IncidenciasTel,Averias";
  perfil->NombreColumnas(1, 0, 0) = "Fecha,Fecha";
  perfil->NombreColumnas(1, 0, 1) = "Asunto,Asunto";
  perfil->TipoColumnas(1, 0, 1) = 1;
  guardarPerfil();
  registrarEn("1,0,0");
  restringirAAna();
  e().TablaSeguridad[0 + 11 * 0] = 1;
  e().TablaSeguridad[0 + 11 * 1] = 0;
  e().TablaSeguridad[1 + 11 * 0] = 1;
  registrar([&](ERegistros& w) {
    EXPECT_TRUE(w.cSector.Enabled());  // the user chooses
    ASSERT_EQ(w.CPestana.ListCount(), 1);
    EXPECT_EQ(w.CPestana.List(0), "Llamadas");
    EXPECT_TRUE(w.BAceptar.Enabled());
    // Averias: Acme's sector 1 is Luis's and Gamma's nobody's.
    ASSERT_TRUE(driver.pick(w.cSector, "Tecnico"));
    EXPECT_EQ(w.CPestana.Text(), "Averias");
    driver.answer(ui::vbOK);
    ASSERT_TRUE(driver.click(w.BAceptar));
    EXPECT_TRUE(ultimoMensaje().contains(
        "(Acme / CENTRAL): Ana no es gestor de este cliente en el sector Tecnico y no puede escribir en el apartado Averias"))
        << ultimoMensaje().toStdString();
    driver.answer(ui::vbYes);
    ASSERT_TRUE(driver.click(w.BCancelar));
  });
  EXPECT_EQ(filas("C:\\db\\Clientes.mdb", "SELECT Count(*) FROM IncidenciasTel"), QStringList({"2"}));
}

TEST_F(RegistroTest, UnLugarFijoQueElGestorNoPuedeUsarNoAbreElRegistro) {
  registrarEn("0,0,1");
  restringirAAna();
  e().TablaSeguridad[0] = 1;  // Llamadas, not Comunicados
  abrir([&](reports::VInformes& w) {
    ASSERT_TRUE(driver.click(w.OAccess));
    driver.chooseFile("C:\\salida\\Reporte.mdb");
    driver.answer(ui::vbOK);  // the database file is written
    driver.answer(ui::vbOK);  // the place is not his
    ASSERT_TRUE(driver.click(w.BAceptar));
  });
  EXPECT_TRUE(ultimoMensaje().startsWith("El gestor no tiene acceso al apartado donde se registran los comunicados"));
  EXPECT_EQ(driver.modalCount("ERegistros"), 0);
  EXPECT_TRUE(entradas().isEmpty());
}

TEST_F(RegistroTest, SinApartadoElegidoAceptarSigueDesactivado) {
  // A sector without a tab the manager may use offers no tab.
  perfil->DefSectores(1) = "1,1,Tecnico";
  perfil->DefApartados(1, 0) = "1,2,IncidenciasTel,Averias";
  guardarPerfil();
  registrarEn("1,1,0");
  restringirAAna();
  e().TablaSeguridad[0] = 1;
  e().TablaSeguridad[1] = 0;
  registrar([&](ERegistros& w) {
    EXPECT_EQ(w.cSector.ListCount(), 1);  // Tecnico is not offered
    EXPECT_TRUE(w.apartadoElegido());
    w.CPestana.Clear();
    w.cSector.setItemData(0, 1);  // as if it were chosen
    w.cSector_Click();
    EXPECT_FALSE(w.apartadoElegido());
    EXPECT_FALSE(w.BAceptar.Enabled());
    driver.answer(ui::vbYes);
    ASSERT_TRUE(driver.click(w.BCancelar));
  });
}

TEST(Repartir, DiasPorDefectoSegunDestinatarios) {
  struct Caso {
    long n;
    int dias;
  } casos[] = {{0, 0}, {2, 0}, {3, 1}, {10, 1}, {11, 2}, {50, 5}, {51, 7}, {2400, 180}, {2401, 365}};
  for (const Caso& c : casos) EXPECT_EQ(reports::DiasPorDefecto(c.n), c.dias) << c.n;
}

// Entries are spread over the ten hours from the working day's start, in
// whole minutes, and over the days asked for from the given day. Each row
// draws 500 entries, which reach every day asked for and both ends of the
// working day: a spread cut short would leave its last hour empty (that
// 500 draws miss an hour of ten has odds of 1 in 10^22).
TEST(Repartir, HorasDeTrabajoYDias) {
  const base::Date x = base::Date::fromParts(2026, 3, 2, 15, 45, 1);
  const struct {
    const char* jornada;
    int dias;
    int desde;  // the working day's start, in minutes
  } casos[] = {
      {"", 1, 8 * 60},  // an empty day start: 08:00, the entries between 08:00 and 18:00 of x's day
      {"09:30", 3, 9 * 60 + 30},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.jornada);
    int primero = 24 * 60, ultimo = -1;
    QSet<int> dias;
    for (int i = 0; i < 500; ++i) {
      const base::Date d = reports::RepartirFecha(x, c.dias, c.jornada);
      const int dia = int(d.datePart().serial() - x.datePart().serial());
      const int minuto = d.hour() * 60 + d.minute();
      EXPECT_EQ(d.second(), 0);
      EXPECT_GE(minuto, c.desde);
      EXPECT_LE(minuto, c.desde + 600);
      primero = std::min(primero, minuto);
      ultimo = std::max(ultimo, minuto);
      dias.insert(dia);
    }
    EXPECT_LT(primero, c.desde + 60) << "the working day's first hour";
    EXPECT_GT(ultimo, c.desde + 540) << "the working day's last hour";
    QSet<int> esperados;
    for (int d = 0; d <= (c.dias <= 1 ? 0 : c.dias); ++d) esperados.insert(d);
    EXPECT_EQ(dias, esperados);
  }
}

}  // namespace
