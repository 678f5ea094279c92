// What the tests of the job's frame, the orphan step, the backup and the job
// window share: a view that records every call the engine makes, a client
// database on drive C: (C:\db\Clientes.mdb) with a fresh shared state and the
// test driver, and small builders for profile descriptors.
#pragma once

#include "foundation/abrirbase.h"
#include "foundation/appstate.h"
#include "foundation/ventanaprincipal.h"
#include "platform/base/errors.h"
#include "platform/db/db.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/testing/gtest_driver.h"
#include "platform/ui/lists.h"
#include "schema/vista.h"
#include "tests/support/testdir.h"

#include <QDir>
#include <QStringList>
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace registro {

// Every call, in order, as text: "estado:...", "progreso:n", "etiqueta:...",
// "reiniciar", "huerfana:tabla|descripcion", "tagAplicar:...",
// "linea:Copia|Adaptar|Integridad:caption", "marca:<linea>:EnCurso|Terminada",
// "ceder".
class VistaRegistro : public schema::VistaTrabajo {
public:
  void setEstado(const QString& texto) override {
    estado_ = texto;
    llamadas << "estado:" + texto;
  }
  QString estado() const override { return estado_; }
  void setProgreso(int valor) override {
    progreso_ = valor;
    llamadas << "progreso:" + QString::number(valor);
  }
  int progreso() const override { return progreso_; }
  void setEtiquetaEstado(const QString& texto) override {
    etiqueta_ = texto;
    llamadas << "etiqueta:" + texto;
  }
  QString etiquetaEstado() const override { return etiqueta_; }
  void reiniciarHuerfanas() override {
    huerfanas.clear();
    llamadas << "reiniciar";
  }
  void agregarHuerfana(const QString& tabla, const QString& descripcion) override {
    huerfanas << std::make_pair(tabla, descripcion);
    llamadas << "huerfana:" + tabla + "|" + descripcion;
  }
  void setTagAplicar(const QString& tag) override {
    tagAplicar_ = tag;
    llamadas << "tagAplicar:" + tag;
  }
  QString tagAplicar() const override { return tagAplicar_; }
  void mostrarLinea(Linea linea, const QString& caption) override {
    llamadas << "linea:" + nombre(linea) + ":" + caption;
  }
  void marcarLinea(Linea linea, Marca marca) override {
    llamadas << "marca:" + nombre(linea) + ":" + (marca == Marca::EnCurso ? "EnCurso" : "Terminada");
  }
  void procesarEventos() override { llamadas << "ceder"; }

  static QString nombre(Linea l) {
    switch (l) {
      case Linea::Copia: return "Copia";
      case Linea::Adaptar: return "Adaptar";
      case Linea::Integridad: break;
    }
    return "Integridad";
  }

  // The calls that start with one of the prefixes, in order.
  QStringList solo(std::initializer_list<const char*> prefijos) const {
    QStringList r;
    for (const QString& l : llamadas)
      for (const char* p : prefijos)
        if (l.startsWith(QLatin1String(p))) {
          r << l;
          break;
        }
    return r;
  }

  QStringList llamadas;
  QList<std::pair<QString, QString>> huerfanas;

private:
  QString estado_, etiqueta_, tagAplicar_;
  int progreso_ = 0;
};

// A main window with the controls the job reaches: its Outlook timer
// (60 s, as the shell sets it) and the company lists.
class VentanaPrincipalPrueba : public ui::Form, public foundation::VentanaPrincipal {
public:
  VentanaPrincipalPrueba() : ui::Form("VPrincipal") { OutlookCheck_.setInterval(60000); }
  ui::Form& Ventana() override { return *this; }
  ui::Timer& OutlookCheck() override { return OutlookCheck_; }
  ui::ComboBox& C() override { return C_; }
  ui::ListBox& VerMucho() override { return VerMucho_; }
  ui::ListBox& LEmpresa() override { return LEmpresa_; }
  void Form_Unload(int&) override { ++descargas; }
  int descargas = 0;

private:
  ui::Timer OutlookCheck_{this, "OutlookCheck"};
  ui::ComboBox C_{this, "C"};
  ui::ListBox VerMucho_{this, "VerMucho"};
  ui::ListBox LEmpresa_{this, "LEmpresa"};
};

// A client-card field descriptor of 14 items (numbered from the right):
// item 11 table, 10 field, 9 control type, 8 lookup source, 6 main search,
// 5 company name, 3 segment.
inline QString descriptorCampo(const QString& tabla, const QString& campo, int ctrol = 1,
                               const QString& origen = QString(), const QString& segmento = "0") {
  QStringList items(14, "0");
  auto item = [&](int n) -> QString& { return items[14 - n]; };
  item(14) = campo;  // caption
  item(11) = tabla;
  item(10) = campo;
  item(9) = QString::number(ctrol);
  item(8) = origen;
  item(3) = segmento;
  return items.join(',');
}

// The shared state on a scratch C: drive, with an empty profile (every slot
// free) and RutaBase C:\db\Clientes.mdb (no file yet).
class BaseDePrueba : public ::testing::Test {
protected:
  testsupport::TestDir dir;
  foundation::ScopedAppState estado;
  ui::testing::TestDriver driver;

  const QString kRuta = "C:\\db\\Clientes.mdb";

  void SetUp() override {
    QDir().mkpath(dir.host("db"));
    estado->RutaBase = kRuta;
    estado->CarpetaBase = "C:\\db\\";
    foundation::Perfil& p = estado->Perfil;
    p.VersionPerfil = 10;
    for (int i = 0; i < foundation::kFieldSlots; ++i) p.DefCampos(i) = "255";
    for (int s = 0; s < foundation::kSectorSlots; ++s) p.DefSectores(s) = "255";
    p.NumSectores = 0;
  }

  // Creates the database with its first tables (Clientes, InventarioTablas)
  // and leaves BaseDatos open on it, RsClientes closed.
  db::Database& crearBase() {
    foundation::AbrirBase(false);
    if (estado->RsClientes.isOpen()) estado->RsClientes.Close();
    return estado->BaseDatos;
  }

  // A table with Text fields.
  void crearTabla(const QString& nombre, const QStringList& campos) {
    db::Database& base = estado->BaseDatos;
    db::TableDef td = base.CreateTableDef(nombre);
    for (const QString& c : campos) td.Fields().Append(td.CreateField(c, db::dbText));
    base.TableDefs().Append(td);
  }

  void catalogar(const QString& tabla, const QString& tipo, const QString& descriptivo) {
    estado->BaseDatos.Execute(
        "INSERT INTO InventarioTablas (NombreTabla, Tipo, Descripcion, NombreDescriptivo) VALUES (?, ?, ?, ?);",
        {tabla, tipo, QString("d"), descriptivo});
  }

  // The tables of the database (the engine's own left out), as named there.
  QStringList tablas() const {
    QStringList r;
    db::TableDefs t = estado->BaseDatos.TableDefs();
    for (int i = 0; i < t.Count(); ++i)
      if (t[i].Attributes() == 0) r << t[i].Name();
    return r;
  }

  QStringList campos(const QString& tabla) const {
    QStringList r;
    db::Fields f = estado->BaseDatos.TableDefs()[tabla].Fields();
    for (int i = 0; i < f.Count(); ++i) r << f[i].Name();
    return r;
  }

  // Profile: one sector of one tab on table tabla with these column fields.
  void apartado(const QString& tabla, const QStringList& columnas) {
    foundation::Perfil& p = estado->Perfil;
    p.NumSectores = 1;
    p.DefSectores(0) = "Ventas,1,0,0";
    p.DefApartados(0, 0) = "Visitas," + QString::number(columnas.size()) + "," + tabla + ",0";
    for (int c = 0; c < columnas.size(); ++c) {
      p.NombreColumnas(0, 0, c) = columnas[c] + "," + columnas[c] + ",0";
      p.TipoColumnas(0, 0, c) = 1;
      p.ParamColumnas(0, 0, c) = "0,0,0,0,0,0,0";
    }
  }
};

}  // namespace registro
