// Building the profile's tables and fields.
#include "schema/tablasperfil.h"

#include "foundation/appstate.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "schema/campos.h"

#include <QStringList>
#include <functional>
#include <optional>

namespace schema {

using foundation::app;

namespace {

// Item 9 of a descriptor as a control-type byte; none when it is no number
// in 0..255 (the call that needs it is skipped).
std::optional<quint8> tipoControl(const QString& descriptor) {
  base::ErrorTrap trap;
  quint8 valor = 0;
  if (!trap.run([&] { valor = base::CByte(base::Variant(Item(descriptor, 9))); })) return std::nullopt;
  return valor;
}

// One call of CheckTablaCampo; on a false answer tells the user (unless the
// routine did) and marks the job failed. Answers whether the step goes on: a
// field that kept its old type is only noted in sinCambiar ("Tabla.Campo:
// why"), and the step goes on.
bool asegurar(Trabajo& trabajo, QStringList& sinCambiar, const QString& tabla, const QString& campo, quint8 ctrol,
              const QString& clase) {
  DetalleCampo detalle;
  if (CheckTablaCampo(tabla, campo, ctrol, clase, &detalle)) return true;
  trabajo.fallido = true;
  if (detalle.tipoConservado) {
    const QString linea = tabla + QLatin1Char('.') + campo + QStringLiteral(": ") + detalle.error;
    if (!sinCambiar.contains(linea)) sinCambiar << linea;
    return true;
  }
  if (!detalle.avisado)
    ui::MsgBox(TextoCampoNoCreado(campo.isEmpty() ? tabla : campo, detalle.error), ui::vbOKOnly);
  return false;
}

// Every table and field the live profile names, with the control type and
// table class the build makes it with, in the build's order; the walk ends
// at the first false answer.
using Asegurar = std::function<bool(const QString& tabla, const QString& campo, quint8 ctrol, const QString& clase)>;
void recorrerPerfil(const Asegurar& asegurarUno);

// The tab tables the profile names and the database lacks, each made with
// the tab's columns as the build makes them; answers them as
// "Tabla (Sector / Apartado)".
QStringList crearTablasQueFaltan(Trabajo& trabajo, QStringList& sinCambiar) {
  const foundation::Perfil& p = app().Perfil;
  QStringList faltan;
  for (int s = 0; s < p.NumSectores && s < foundation::kSectorSlots; ++s)
    for (int t = 0; t < ApartadosDeSector(s); ++t) {
      const QString tabla = Item(p.DefApartados(s, t), 2);
      base::ErrorTrap trap;
      if (tabla.isEmpty() || trap.value([&] { return app().BaseDatos.TableDefs().contains(tabla); }, true)) continue;
      faltan << tabla + QStringLiteral(" (") + Item(p.DefSectores(s), 1) + QStringLiteral(" / ") +
                    Item(p.DefApartados(s, t), 1) + QLatin1Char(')');
      for (int c = 0; c < ColumnasDeApartado(s, t); ++c)
        if (!asegurar(trabajo, sinCambiar, tabla, Item(p.NombreColumnas(s, t, c), 2), p.TipoColumnas(s, t, c),
                      QStringLiteral("20")))
          return faltan;
    }
  return faltan;
}

// The fields the profile names in tables that exist and lack them, each
// added with the profile's type; the fields that exist keep their type and
// values. Answers them as "Tabla.Campo".
QStringList anadirCamposQueFaltan(Trabajo& trabajo, QStringList& sinCambiar) {
  QStringList anadidos;
  db::Database& base = app().BaseDatos;
  recorrerPerfil([&](const QString& tabla, const QString& campo, quint8 ctrol, const QString& clase) {
    if (tabla.isEmpty() || campo.isEmpty()) return true;
    base::ErrorTrap trap;
    const bool falta = trap.value(
        [&] { return base.TableDefs().contains(tabla) && !base.TableDefs()[tabla].Fields().contains(campo); }, false);
    if (!falta) return true;
    if (!asegurar(trabajo, sinCambiar, tabla, campo, ctrol, clase)) return false;
    anadidos << tabla + QLatin1Char('.') + campo;
    return true;
  });
  return anadidos;
}

// The message a build ends with when fields kept their old type.
QString textoCamposSinCambiar(const QStringList& campos) {
  return QString::fromUtf8("No se pudo cambiar el tipo de estos campos, que se quedan como estaban:") + QChar(13) +
         campos.join(QChar(13));
}

QString claseSegunTipo(const QString& tipo, const QString& segmento) {
  if (tipo == QLatin1String("32")) return QStringLiteral("21");
  if (tipo == QLatin1String("30")) return QStringLiteral("22");
  return segmento;
}

}  // namespace

void PasoTablasNuevas(Trabajo& trabajo) {
  if (trabajo.modo > 3) return;
  QStringList sinCambiar;
  if (trabajo.modo == 3) {
    // The check repairs what a profile loaded again may name: the tables of
    // a sector deleted meanwhile are made as the build makes them, and the
    // fields missing from tables that exist are added; the type of a field
    // that exists is the adaptation's to change.
    // What was repaired, in one box per kind, with the lines it names.
    const auto decir = [&](const char* que, const char* fallo, const char* hecho, const QStringList& lineas) {
      if (lineas.isEmpty()) return;
      ui::MsgBox(QString::fromUtf8(que) + QString::fromUtf8(trabajo.fallido ? fallo : hecho) + QChar(13) +
                     lineas.join(QChar(13)),
                 ui::vbOKOnly);
    };
    decir("La base de datos no tenía estas tablas de apartados que el perfil nombra", " (no se pudieron crear todas):",
          "; se han creado vacías:", crearTablasQueFaltan(trabajo, sinCambiar));
    if (trabajo.fallido) return;
    decir("Las tablas de la base de datos no tenían estos campos que el perfil nombra", " (no se pudieron añadir todos):",
          "; se han añadido:", anadirCamposQueFaltan(trabajo, sinCambiar));
    return;
  }
  recorrerPerfil([&](const QString& tabla, const QString& campo, quint8 ctrol, const QString& clase) {
    return asegurar(trabajo, sinCambiar, tabla, campo, ctrol, clase);
  });
  if (!sinCambiar.isEmpty()) ui::MsgBox(textoCamposSinCambiar(sinCambiar), ui::vbOKOnly);
}

namespace {

void recorrerPerfil(const Asegurar& asegurarUno) {
  const foundation::Perfil& p = app().Perfil;

  for (int pasada = 1; pasada <= 2; ++pasada) {
    for (int i = 0; i < foundation::kFieldSlots; ++i) {
      const QString& d = p.DefCampos(i);
      const QString tipo = Item(d, 9);
      if (d == QLatin1String("255") || tipo == QLatin1String("31")) continue;
      const QString tabla = Item(d, 11);
      const QString campo = Item(d, 10);
      const QString segmento = Item(d, 3);
      const QString origen = Item(d, 8);
      const std::optional<quint8> ctrol = tipoControl(d);

      const QString claseCampo = pasada == 1 ? claseSegunTipo(tipo, segmento) : segmento;
      if (ctrol && !asegurarUno(tabla, campo, *ctrol, claseCampo)) return;
      if (!origen.isEmpty()) {
        QString tablaOrigen, campoOrigen;
        PartirOrigen(origen, tablaOrigen, campoOrigen);
        const QString claseOrigen = pasada == 1 ? claseSegunTipo(tipo, segmento) : QStringLiteral("21");
        if (!asegurarUno(tablaOrigen, campoOrigen, 1, claseOrigen)) return;
      }
    }
  }

  for (int s = 0; s < p.NumSectores && s < foundation::kSectorSlots; ++s) {
    for (int t = 0; t < ApartadosDeSector(s); ++t) {
      const QString tabla = Item(p.DefApartados(s, t), 2);
      for (int c = 0; c < ColumnasDeApartado(s, t); ++c) {
        const quint8 tipo = p.TipoColumnas(s, t, c);
        if (!asegurarUno(tabla, Item(p.NombreColumnas(s, t, c), 2), tipo, QStringLiteral("20"))) return;
        if (tipo != 30) continue;
        const QString& param = p.ParamColumnas(s, t, c);
        const QString clase = Item(param, 7);
        if (clase == QLatin1String("2") && !Item(param, 3).isEmpty()) {
          QString tablaOrigen, campoOrigen;
          PartirOrigen(Item(param, 3), tablaOrigen, campoOrigen);
          if (!asegurarUno(tablaOrigen, campoOrigen, 1, QStringLiteral("21"))) return;
        } else if (clase == QLatin1String("1")) {
          if (!asegurarUno(Item(param, 5), Item(param, 4), 1, QStringLiteral("22"))) return;
        }
      }
    }
  }
}

}  // namespace

}  // namespace schema
