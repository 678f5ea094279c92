// Access columns and client access rows of SecSeg.
#include "schema/accesos.h"

#include "foundation/appstate.h"
#include "foundation/secseg.h"
#include "foundation/tablas.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/db/db.h"
#include "schema/campos.h"
#include "schema/integridad.h"

#include <QHash>
#include <cmath>
#include <vector>

namespace schema {

using base::ErrorTrap;
using base::Variant;
using foundation::app;

namespace {

const QString kSecSeg = QStringLiteral("SecSeg");

QString dos(int n) { return base::Format(Variant(qint32(n)), QStringLiteral("00")); }
QString sgd(int s) { return QStringLiteral("SGD") + dos(s); }
QString spg(int s, int t) { return QStringLiteral("SPG") + dos(s) + dos(t); }
QString spp(int s, int t) { return QStringLiteral("SPP") + dos(s) + dos(t); }
bool esNivel(const QString& columna) { return columna.startsWith(QLatin1String("SPP"), Qt::CaseInsensitive); }
bool esClave(const QString& columna) {
  return MismoNombre(columna, QStringLiteral("Empresa")) || MismoNombre(columna, QStringLiteral("Delegacion"));
}

QStringList columnasSecSeg() {
  ErrorTrap trap;
  QStringList nombres;
  trap.run([&] {
    db::Fields campos = app().BaseDatos.TableDefs()[kSecSeg].Fields();
    for (int i = 0; i < campos.Count(); ++i) nombres << campos[i].Name();
  });
  return nombres;
}

bool tieneColumna(const QStringList& columnas, const QString& nombre) {
  return columnas.contains(nombre, Qt::CaseInsensitive);
}

void agregarColumna(QStringList& columnas, const QString& nombre) {
  if (tieneColumna(columnas, nombre)) return;
  ErrorTrap trap;
  QString inicial = QStringLiteral("?");
  trap.run([&] {
    if (foundation::CrearTablaCampo(false, kSecSeg, nombre, false, inicial, QString(), QString(), QString(),
                                    QString(), 1))
      columnas << nombre;
  });
}

// Mode 1.
void adaptarColumnas(Trabajo& trabajo, const QString& tag) {
  foundation::AppState& a = app();
  const int sectores = qMin(int(a.Perfil.NumSectores), foundation::kSectorSlots);
  QStringList columnas = columnasSecSeg();
  for (int s = 0; s < sectores; ++s) {
    agregarColumna(columnas, sgd(s));
    for (int t = 0; t < ApartadosDeSector(s); ++t) {
      agregarColumna(columnas, spg(s, t));
      agregarColumna(columnas, spp(s, t));
    }
    trabajo.vista.setEstado(tag + QStringLiteral(" (Sectores") + QString::number(s) + QStringLiteral(")"));
  }

  // Leftovers go by name, one scan after another, until a scan removes
  // nothing: a column that cannot be removed ends the step instead of
  // making it scan for ever.
  for (;;) {
    trabajo.vista.setEstado(tag + QStringLiteral("(Columnas)") + QStringLiteral(")"));
    bool quitada = false;
    for (const QString& nombre : columnasSecSeg()) {
      if (esClave(nombre)) continue;
      const int s = int(base::Val(base::Mid(nombre, 4, 2)));
      bool sobra = false;
      if (s >= a.Perfil.NumSectores) {
        a.SectorActual = s;
        sobra = true;
      } else if (nombre.size() > 5) {
        const int t = int(base::Val(base::Mid(nombre, 6, 2)));
        if (t >= NumeroItem(a.Perfil.DefSectores(s), 3)) {
          a.SectorActual = s;
          a.ApartadoActual = quint8(t);
          sobra = true;
        }
      }
      if (!sobra) continue;
      ErrorTrap trap;
      if (trap.run([&] { a.BaseDatos.TableDefs()[kSecSeg].Fields().Delete(nombre); })) quitada = true;
    }
    if (!quitada) break;
  }
}

// A client and its access rows are matched by the key the integrity review
// (step 10) leaves them with: quotes and bars cleaned, a company of "?"
// marked. The review repairs the client tables before the access rows, so a
// review cut between the two (a closing job of an upgrade killed, then run
// again at the next start) leaves a repaired client beside its rows still
// unrepaired; matched by their raw texts the client would look rowless and
// get a second row.
QString claveReparada(const QString& texto, bool empresa) {
  QString t = LimpiarComillasYBarras(texto);
  if (empresa && t == QLatin1String("?")) t = QStringLiteral("1Invalid name");
  return ClaveTexto(t);
}
QString claveCliente(const QString& empresa, const QString& delegacion) {
  return claveReparada(empresa, true) + QChar(1) + claveReparada(delegacion, false);
}

// Mode 3, client pass.
struct FilaAcceso {
  QByteArray marca;
  std::vector<Variant> gestores;  // SGDss per sector; Empty where the column is missing
};

// The rows of a table, counted by the database (an index of it serves):
// walking a set to its last row to count it reads every row once more,
// a second or more of a large firm with the window waiting.
long filasDe(const QString& tabla) {
  long n = 0;
  ErrorTrap trap;
  trap.run([&] {
    app().BaseDatos.ReadRows(QStringLiteral("SELECT Count(*) FROM [%1]").arg(tabla), {},
                             [&](const std::vector<Variant>& f) {
                               n = f.empty() ? 0 : long(f[0].number());
                               return false;
                             });
  });
  return n;
}

void comprobarClientes(Trabajo& trabajo, const QString& tag) {
  foundation::AppState& a = app();
  const int sectores = qMin(int(a.Perfil.NumSectores), foundation::kSectorSlots);
  ErrorTrap trap;
  db::Recordset clientes, sec;
  if (!trap.run([&] {
        clientes = a.BaseDatos.OpenRecordset(QStringLiteral("SELECT Empresa, Delegacion FROM Clientes;"),
                                             db::dbOpenDynaset);
        sec = a.BaseDatos.OpenRecordset(QStringLiteral("SELECT * FROM SecSeg;"), db::dbOpenDynaset);
      })) {
    trap.run([&] { clientes.Close(); });
    return;
  }

  // SecSeg is read once, its rows grouped by client in table order, instead
  // of one search per client over a table that has no index.
  const QStringList columnas = columnasSecSeg();
  std::vector<int> indiceSgd(size_t(sectores), -1);
  for (int s = 0; s < sectores; ++s)
    for (int i = 0; i < columnas.size(); ++i)
      if (MismoNombre(columnas[i], sgd(s))) indiceSgd[size_t(s)] = i;

  // Field handles taken once: one per read would cost more than the read.
  db::Field campoEmpresa, campoDelegacion;
  std::vector<db::Field> campoSgd(static_cast<size_t>(sectores));
  trap.run([&] {
    campoEmpresa = sec.Fields(QStringLiteral("Empresa"));
    campoDelegacion = sec.Fields(QStringLiteral("Delegacion"));
    for (int s = 0; s < sectores; ++s)
      if (indiceSgd[size_t(s)] >= 0) campoSgd[size_t(s)] = sec.Fields(indiceSgd[size_t(s)]);
  });
  std::vector<FilaAcceso> filas;
  QHash<QString, std::vector<int>> porCliente;
  while (trap.value([&] { return !sec.EOF(); }, false)) {
    trap.run([&] {
      const Variant empresa = campoEmpresa.Value();
      const Variant delegacion = campoDelegacion.Value();
      FilaAcceso fila{sec.Bookmark(), std::vector<Variant>(size_t(sectores))};
      for (int s = 0; s < sectores; ++s)
        if (indiceSgd[size_t(s)] >= 0) fila.gestores[size_t(s)] = campoSgd[size_t(s)].Value();
      filas.push_back(fila);
      // A row without company or branch is nobody's: "=" never finds Null.
      if (!empresa.isNull() && !delegacion.isNull())
        porCliente[claveCliente(empresa.text(), delegacion.text())].push_back(
            int(filas.size() - 1));
    });
    if (!trap.run([&] { sec.MoveNext(); })) break;
    // Reading a large access table takes a while: let the window repaint.
    trabajo.vista.procesarEventos();
  }

  const long cuenta = filasDe(QStringLiteral("Clientes"));
  trabajo.vista.procesarEventos();
  WalkProgress avance(cuenta);
  LoteEscritura lote(a.BaseDatos);
  double recordado = 0;
  const QString texto = tag + QStringLiteral("..Comprobar gestión de seguridad en clientes");
  while (trap.value([&] { return !clientes.EOF(); }, false)) {
    const double pos = avance.percent();
    if (pos >= recordado + 2) {
      trabajo.vista.setEstado(pos > 98 ? texto + QStringLiteral(" (un momento por favor...)")
                                       : TextoPorcentaje(texto, pos));
      recordado = pos;
    }
    Variant empresa, delegacion;
    trap.run([&] {
      empresa = clientes.Fields(0).Value();
      delegacion = clientes.Fields(1).Value();
    });
    // A client whose company or branch is empty is looked for as "".
    const QString e = empresa.text(), d = delegacion.text();
    std::vector<int>& suyas = porCliente[claveCliente(e, d)];

    if (suyas.empty()) {
      lote.antesDeEscribir();
      trap.run([&] {
        sec.AddNew();
        db::Fields campos = sec.Fields();
        for (int i = 0; i < campos.Count(); ++i) {
          const QString nombre = campos[i].Name();
          if (MismoNombre(nombre, QStringLiteral("Empresa"))) {
            campos[i].setValue(e);
          } else if (MismoNombre(nombre, QStringLiteral("Delegacion"))) {
            campos[i].setValue(d);
          } else {
            campos[i].setValue(esNivel(nombre) ? Variant(quint8(0)) : Variant(QStringLiteral("?")));
          }
        }
        sec.Update();
        FilaAcceso fila{sec.LastModified(), std::vector<Variant>(size_t(sectores))};
        for (int s = 0; s < sectores; ++s)
          if (indiceSgd[size_t(s)] >= 0) fila.gestores[size_t(s)] = Variant(QStringLiteral("?"));
        filas.push_back(fila);
        suyas.push_back(int(filas.size() - 1));
      });
      trap.run([&] {
        if (sec.EditMode() != db::dbEditNone) sec.CancelUpdate();
      });
    }

    // The manager of each sector: the last row that names one.
    std::vector<QString> gestor(static_cast<size_t>(sectores));
    for (int k : suyas)
      for (int s = 0; s < sectores; ++s) {
        const Variant& g = filas[size_t(k)].gestores[size_t(s)];
        if (g.isString() && g.stringRef() != QLatin1String("?")) gestor[size_t(s)] = g.stringRef();
      }
    for (int k : suyas) {
      FilaAcceso& fila = filas[size_t(k)];
      bool editando = false;
      trap.run([&] {
        for (int s = 0; s < sectores; ++s) {
          const Variant& g = fila.gestores[size_t(s)];
          // A Null cell is left to the null pass.
          if (gestor[size_t(s)].isEmpty() || !g.isString() || g.stringRef() == gestor[size_t(s)]) continue;
          if (!editando) {
            lote.antesDeEscribir();
            sec.setBookmark(fila.marca);
            sec.Edit();
            editando = true;
          }
          sec.Fields(indiceSgd[size_t(s)]).setValue(gestor[size_t(s)]);
          fila.gestores[size_t(s)] = Variant(gestor[size_t(s)]);
        }
        if (editando) sec.Update();
      });
      trap.run([&] {
        if (sec.EditMode() != db::dbEditNone) sec.CancelUpdate();
      });
    }
    if (trap.run([&] { clientes.MoveNext(); })) avance.moved();
    trabajo.vista.procesarEventos();
  }
  lote.terminar();
  trabajo.vista.procesarEventos();
  trap.run([&] { clientes.Close(); });
  trap.run([&] { sec.Close(); });
  trabajo.vista.procesarEventos();
  // A row of each table for every client and access row: freed a part at a
  // time, as freeing them whole on the way out took over a second of a
  // large firm with the window waiting.
  long libres = 0;
  for (auto it = porCliente.begin(); it != porCliente.end(); it = porCliente.erase(it))
    if (++libres % 4096 == 0) trabajo.vista.procesarEventos();
  while (!filas.empty()) {
    filas.pop_back();
    if (++libres % 4096 == 0) trabajo.vista.procesarEventos();
  }
  trabajo.vista.procesarEventos();
}

// Mode 3, null pass.
void rellenarNulos(Trabajo& trabajo, const QString& tag) {
  foundation::AppState& a = app();
  ErrorTrap trap;
  db::Recordset sec;
  if (!trap.run([&] { sec = a.BaseDatos.OpenRecordset(QStringLiteral("SELECT * FROM SecSeg;"), db::dbOpenDynaset); }))
    return;
  trabajo.vista.setEstado(tag + QStringLiteral("...Comporbar integridad") + QStringLiteral("(00%)"));
  const long cuenta = filasDe(kSecSeg);
  trabajo.vista.procesarEventos();
  WalkProgress avance(cuenta);
  QList<bool> nivel;
  std::vector<db::Field> campo;  // taken once, as above
  trap.run([&] {
    db::Fields campos = sec.Fields();
    for (int i = 0; i < campos.Count(); ++i) {
      nivel << esNivel(campos[i].Name());
      campo.push_back(campos[i]);
    }
  });
  LoteEscritura lote(a.BaseDatos);
  double recordado = 0;
  while (trap.value([&] { return !sec.EOF(); }, false)) {
    const double pos = avance.percent();
    if (pos >= recordado + 5) {
      trabajo.vista.setEstado(tag + QStringLiteral("...Comporbar integridad") + QStringLiteral("(") +
                              dos(int(std::lround(pos))) + QStringLiteral("%)"));
      recordado = pos;
    }
    bool editando = false;
    for (int i = 0; i < nivel.size(); ++i) {
      trap.run([&] {
        // Only whether the cell is empty matters: its value is not decoded.
        if (!campo[size_t(i)].IsNull()) return;
        if (!editando) {
          lote.antesDeEscribir();
          sec.Edit();
          editando = true;
        }
        campo[size_t(i)].setValue(nivel[i] ? Variant(quint8(0)) : Variant(QStringLiteral("?")));
      });
    }
    if (editando && !trap.run([&] { sec.Update(); })) trap.run([&] { sec.CancelUpdate(); });
    if (!trap.run([&] { sec.MoveNext(); })) break;
    avance.moved();
    trabajo.vista.procesarEventos();
  }
  lote.terminar();
  trap.run([&] { sec.Close(); });
}

}  // namespace

QString ClaveTexto(const QString& texto) {
  QString clave;
  clave.reserve(texto.size());
  for (const QChar c : texto) {
    const char16_t u = c.unicode();
    if (u < 0x80) {
      clave += (u >= 'A' && u <= 'Z') ? QChar(char16_t(u + 32)) : c;
    } else if (u == 0xD1 || u == 0xF1) {
      clave += QChar(char16_t(0xF1));
    } else {
      clave += base::foldForCompare(QString(c));
    }
  }
  return clave;
}

void PasoSeguridadApartados(Trabajo& trabajo) {
  const QString tag = trabajo.vista.etiquetaEstado();
  switch (trabajo.modo) {
    case 0: foundation::CrearSecSeg(1); break;
    case 1: adaptarColumnas(trabajo, tag); break;
    case 2:
      trabajo.vista.setEstado(tag + QStringLiteral(" (Crear y comprobar seguridad)"));
      foundation::BorrarTabla(kSecSeg);
      foundation::CrearSecSeg(1);
      break;
    case 3:
      trabajo.vista.setEstado(tag + QStringLiteral(" (Comprobar seguridad)"));
      comprobarClientes(trabajo, tag);
      rellenarNulos(trabajo, tag);
      break;
    default: break;
  }
}

}  // namespace schema
