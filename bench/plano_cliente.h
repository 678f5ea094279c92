// The plain side of the benchmarks that show a client: what a program
// written straight on SQLite's C API and the same widgets does to show one
// client in the main window's panes, with the same queries as the program.
//
// What it knows of the profile (which fields the card shows, which groups
// the overview tree has, which tabs the activity tree reads) it reads once,
// when it is made, as a program written for that profile would have it
// built in; each showing then runs the queries and fills the widgets:
//   - the card (G1): a row per shown field with a value, the caption and the
//     value with the same texts, fonts, colours and pictures, each row as
//     high as its texts need (measured with QFontMetrics, as a plain Qt
//     program measures wrapped text);
//   - the overview tree (T1): the group nodes, the client's values under
//     theirs, the rows of the table-backed groups (one query each) with
//     their values, the managers' node when the profile shows it;
//   - the activity tree (Tree): one query on each tab table (the client's
//     rows of the last days), day, sector and record nodes with the same
//     keys, texts, tags and marks, yielding to the event loop after each
//     tab and sector as the program does; its header in the info box;
//   - the sector tree (T2): a node per shown sector and tab.
#pragma once

#include "foundation/perfil.h"
#include "platform/ui/control.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/grid.h"
#include "platform/ui/picture.h"
#include "platform/ui/richtext.h"
#include "platform/ui/tree.h"

#include <QByteArray>
#include <QFont>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <sqlite3.h>

#include <functional>
#include <utility>
#include <vector>

namespace mainwindow {
class VPrincipal;
}

namespace ui {
class ComboBox;
class Grid;
class ImageList;
class ProgressBar;
class RichTextBox;
class TreeView;
}  // namespace ui

namespace benchdatos {

// A connection of its own to the file (a host path), without the engine's
// mutex, with the layer's collation and functions (the file's text columns
// need them; its like takes the dialect's patterns: * and ?).
class ConexionPlana {
public:
  // cacheKiB: the page cache, as the program's connection has it for the
  // same work; 0 for the file's size (what it has while a sorted set is
  // open).
  explicit ConexionPlana(const QString& fichero, qint64 cacheKiB = 0);
  ~ConexionPlana();
  ConexionPlana(const ConexionPlana&) = delete;
  ConexionPlana& operator=(const ConexionPlana&) = delete;

  // Prepares sql, binds the values (texts, numbers), calls fila for each row.
  void paso(const QByteArray& sql, const QVariantList& valores, const std::function<void(sqlite3_stmt*)>& fila);
  sqlite3* h = nullptr;
};

// The text of a column as QString.
QString textoColumna(sqlite3_stmt* st, int i);

// The panes a client is shown in.
struct PanelesCliente {
  ui::Grid& G1;
  ui::TreeView& T1;
  ui::TreeView& T2;
  ui::TreeView& Tree;
  ui::RichTextBox& info;
  ui::ProgressBar& InfoBar;
  ui::ImageList* ITree = nullptr;
};

// What a user sees of the panes: the card's cells (texts, fonts, colours)
// and row heights, every tree's keys, texts, pictures and bold marks.
QStringList VistaPaneles(const PanelesCliente& p);
// Whether both show the same; the first lines that differ go to stderr.
bool MismosPaneles(const PanelesCliente& nuestros, const PanelesCliente& planos);

// A value as the card and the overview tree show it: the plain text, a
// number with its unit, or a link (mail or web).
struct ValorPlano {
  int tipo = 0;      // the field's type code
  QString unidad;    // item 14, after a number
  bool fecha = false;
};

class ClientePlano {
public:
  // The profile's plan; the activity counts historicos days back.
  ClientePlano(ConexionPlana& conexion, const foundation::Perfil& perfil, int historicos);

  // The client in the row of Clientes with that id, shown in every pane.
  void Mostrar(PanelesCliente& p, qint64 fila);
  // The same from a row already stepped (of SELECT * FROM Clientes).
  void Mostrar(PanelesCliente& p, sqlite3_stmt* fila);

  void Ficha(ui::Grid& G1, ui::ImageList* imagenes, sqlite3_stmt* fila);
  void Resumen(ui::TreeView& T1, ui::ImageList* imagenes, sqlite3_stmt* fila);
  void Actividad(ui::TreeView& Tree, ui::RichTextBox& info, ui::ProgressBar& InfoBar, const QString& empresa,
                 const QString& delegacion);
  void Apartados(ui::TreeView& T2, ui::ImageList* imagenes);

  // The company's rows (exact key, the branch listing's query), their
  // branches into C2 in order; the first row's id.
  qint64 Delegaciones(ui::ComboBox& C2, const QString& empresa);

  struct CampoFicha {
    QString rotulo, columna, descriptor;
    ValorPlano valor;
    ui::Font fuenteRotulo, fuenteDato;
    QFont medidaRotulo, medidaDato;  // the same fonts, to measure the texts
    int color = -1, alto = 19;
  };
  struct CampoResumen {
    QString grupo, columna, rotulo, descriptor;
    ValorPlano valor;
  };
  struct GrupoResumen {
    QString clave, texto, tag;
    int imagen = -1;
  };
  // One step of the overview tree's fill, in the profile's field order: a
  // value of the client's row under its group, or a group's table rows.
  struct PasoResumen {
    CampoResumen campo;  // the value, or the key field of the rows
    bool filas = false;
    int grupo = 0;
    QString tabla;
    int imagenFila = -1;
    std::vector<CampoResumen> valores;  // shown under each row
  };
  struct ApartadoActividad {
    int sector = 0, apartado = 0;
    QByteArray sql;
    QString nombreSector, nombre;
    QStringList resumen;  // up to three columns, by name
  };
  struct SectorApartados {
    QString clave, texto, tag;
    bool oculto = false;
    struct Pestana {
      QString clave, texto, tag;
      bool oculta = false;
    };
    std::vector<Pestana> pestanas;
  };

private:
  // The column's value as shown (a date in its general form, a number with
  // its unit); columnas keeps the indices of one statement's columns.
  QString texto(sqlite3_stmt* st, const QString& columna, const ValorPlano& v,
                QHash<QString, int>* columnas = nullptr) const;
  void valorResumen(ui::TreeView& T1, const QString& padre, const CampoResumen& c, const QString& valor);
  void filasResumen(ui::TreeView& T1, const PasoResumen& paso, const QString& E, const QString& D);

  ConexionPlana& c_;
  int historicos_;
  int sectores_ = 0;
  std::vector<CampoFicha> ficha_;
  std::vector<GrupoResumen> grupos_;   // the group nodes, in their order
  std::vector<PasoResumen> pasos_;
  bool gestores_ = false;                    // the managers' group is shown
  std::vector<std::pair<QString, QString>> columnasGestor_;  // sector name, its column in SecSeg
  std::vector<ApartadoActividad> actividad_;
  std::vector<SectorApartados> apartados_;
  int fondo_ = 0;
  QString textoRaiz_, textoUltima_;
  QHash<QString, int> columnasClientes_;  // SELECT * FROM Clientes
};

// The panes of the main window a client is shown in, in a window of their
// own for the plain side, placed and sized as the main window's.
struct PanelesPlanos {
  explicit PanelesPlanos(mainwindow::VPrincipal& v);
  // Whether, for each branch in v's C2 (filas: their rows' ids in C2's
  // order), the main window and these panes show the same (C2 is left on
  // the last one).
  bool MismosQueLaVentana(mainwindow::VPrincipal& v, ClientePlano& cliente, const QList<qint64>& filas);
  ui::Form form{"Plano"};
  ui::ImageList ITree{&form, "ITree"};
  ui::Grid G1{&form, "G1"};
  ui::TreeView T1{&form, "T1"};
  ui::TreeView T2{&form, "T2"};
  ui::TreeView Tree{&form, "Tree"};
  ui::RichTextBox info{&form, "info"};
  ui::ProgressBar InfoBar{&form, "InfoBar"};
  PanelesCliente paneles{G1, T1, T2, Tree, info, InfoBar, &ITree};
};

}  // namespace benchdatos
