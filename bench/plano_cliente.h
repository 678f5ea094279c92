// The plain side of the benchmarks that show a client: what a program
// written straight on SQLite's C API and plain Qt widgets (QTableWidget,
// QTreeWidget, QTextEdit, QProgressBar) does to show one client in panes
// placed as the main window's, with the same queries as the program.
//
// What it knows of the profile (which fields the card shows, which groups
// the overview tree has, which tabs the activity tree reads) it reads once,
// when it is made, as a program written for that profile would have it
// built in; each showing then runs the queries and fills the widgets:
//   - the card (G1): a row per shown field with a value, the caption and the
//     value with the same texts, fonts and colours, each row as high as its
//     texts need (measured with QFontMetrics, as a plain Qt program
//     measures wrapped text);
//   - the overview tree (T1): the group nodes, the client's values under
//     theirs, the rows of the table-backed groups (one query each) with
//     their values, the managers' node when the profile shows it;
//   - the activity tree (Tree): one query on each tab table (the client's
//     rows of the last days), day, sector and record nodes with the same
//     texts and marks, in one pass (no yield to the event loop between
//     tabs); its header in the info box;
//   - the sector tree (T2): a node per shown sector and tab.
// Nodes are found by their keys through a hash of the plain side's own.
#pragma once

#include "foundation/perfil.h"

#include <QByteArray>
#include <QComboBox>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QProgressBar>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVariant>
#include <QWidget>
#include <sqlite3.h>

#include <functional>
#include <utility>
#include <vector>

namespace mainwindow {
class VPrincipal;
}

namespace ui {
class Grid;
class TreeView;
}  // namespace ui

namespace benchdatos {

// A connection of its own to the file (a host path), without the engine's
// mutex, with the layer's collation and functions (the file's text columns
// need them; its like takes the dialect's patterns: * and ?).
class ConexionPlana {
public:
  // cacheKiB: the page cache; 0 for SQLite's default (2,000 KiB, which is
  // also what the program's connection keeps).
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

// The plain panes a client is shown in.
struct PanelesCliente {
  QTableWidget& G1;
  QTreeWidget& T1;
  QTreeWidget& T2;
  QTreeWidget& Tree;
  QTextEdit& info;
  QProgressBar& InfoBar;
  const QList<QIcon>* iconos = nullptr;  // the overview and sector trees' pictures, by index
};

// The program's panes the plain ones are checked against.
struct PanelesNuestros {
  const ui::Grid& G1;
  const ui::TreeView& T1;
  const ui::TreeView& T2;
  const ui::TreeView& Tree;
};
PanelesNuestros PanelesDe(mainwindow::VPrincipal& v);

// What a user sees of the panes, the same lines for both: the card's rows
// (height, each cell's text, font, colours and picture), every tree's nodes
// (key, text, picture, bold).
QStringList VistaFicha(const ui::Grid& G1);
QStringList VistaFicha(const QTableWidget& G1);
QStringList VistaPaneles(const PanelesNuestros& p);
QStringList VistaPaneles(const PanelesCliente& p);
// Whether both show the same (and something); the first lines that differ
// go to stderr.
bool MismasVistas(const QStringList& nuestra, const QStringList& plana);
bool MismosPaneles(const PanelesNuestros& nuestros, const PanelesCliente& planos);

// A value as the card and the overview tree show it: the plain text, a
// number with its unit, or a link (mail or web).
struct ValorPlano {
  int tipo = 0;      // the field's type code
  QString unidad;    // item 14, after a number
};

class ClientePlano {
public:
  // The profile's plan; the activity counts historicos days back.
  ClientePlano(ConexionPlana& conexion, const foundation::Perfil& perfil, int historicos);

  // The client in the row of Clientes with that id, shown in every pane.
  void Mostrar(PanelesCliente& p, qint64 fila);
  // The same from a row already stepped (of SELECT * FROM Clientes).
  void Mostrar(PanelesCliente& p, sqlite3_stmt* fila);

  void Ficha(QTableWidget& G1, sqlite3_stmt* fila);
  void Resumen(QTreeWidget& T1, const QList<QIcon>* iconos, sqlite3_stmt* fila);
  void Actividad(QTreeWidget& Tree, QTextEdit& info, QProgressBar& InfoBar, const QString& empresa,
                 const QString& delegacion);
  void Apartados(QTreeWidget& T2, const QList<QIcon>* iconos);

  // The company's rows (exact key, the branch listing's query), their
  // branches into C2 in order; the first row's id.
  qint64 Delegaciones(QComboBox& C2, const QString& empresa);

  struct CampoFicha {
    QString rotulo, columna, descriptor;
    ValorPlano valor;
    QFont fuenteRotulo, fuenteDato;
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
    struct Pestana {
      QString clave, texto, tag;
    };
    std::vector<Pestana> pestanas;
  };

  // What the profile gave, for a plain program that has it built in: the
  // card's fields, the overview tree's groups and steps, the activity
  // tree's statements, in their order.
  const std::vector<CampoFicha>& CamposFicha() const { return ficha_; }
  const std::vector<ApartadoActividad>& ApartadosActividad() const { return actividad_; }
  const std::vector<GrupoResumen>& GruposResumen() const { return grupos_; }
  const std::vector<PasoResumen>& PasosResumen() const { return pasos_; }
  bool Gestores() const { return gestores_; }
  int Historicos() const { return historicos_; }

private:
  // A tree's nodes by key, as the plain side keeps them.
  struct Nodos {
    QHash<QString, QTreeWidgetItem*> porClave;
    int cuenta = 0;
  };
  // The column's value as shown (a date in its general form, a number with
  // its unit); columnas keeps the indices of one statement's columns.
  QString texto(sqlite3_stmt* st, const QString& columna, const ValorPlano& v,
                QHash<QString, int>* columnas = nullptr) const;
  // A new node under padre (at the top level without one): at the end, or
  // among a sorted parent's children at its text's place (ordenado).
  QTreeWidgetItem* nodo(QTreeWidget& t, Nodos& n, QTreeWidgetItem* padre, const QString& clave, const QString& texto,
                        int imagen, const QList<QIcon>* iconos, bool ordenado = false) const;
  void valorResumen(QTreeWidget& T1, const QString& padre, const CampoResumen& c, const QString& valor);
  void filasResumen(QTreeWidget& T1, const PasoResumen& paso, const QString& E, const QString& D);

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
  Nodos nodosT1_, nodosTree_;
  const QList<QIcon>* iconosT1_ = nullptr;
};

// Where the main window's panes are, in pixels inside the window: the plain
// window lays its panes out the same.
struct LugaresPaneles {
  QSize ventana;
  QRect G1, T1, T2, Tree, info, InfoBar, C2;
  static LugaresPaneles De(mainwindow::VPrincipal& v);
  // As one line of numbers, for a process of the plain side.
  QString aTexto() const;
  static LugaresPaneles DeTexto(const QString& texto);
};

// The plain window of the panes, placed and sized as the main window's, with
// a QComboBox for the branches; the trees' pictures taken once, as a plain
// program has them among its resources.
struct PanelesPlanos {
  explicit PanelesPlanos(const LugaresPaneles& lugares);
  explicit PanelesPlanos(mainwindow::VPrincipal& v) : PanelesPlanos(LugaresPaneles::De(v)) {}
  // Whether, for each branch in v's C2 (filas: their rows' ids in C2's
  // order), the main window and these panes show the same (C2 is left on
  // the last one).
  bool MismosQueLaVentana(mainwindow::VPrincipal& v, ClientePlano& cliente, const QList<qint64>& filas);
  QWidget form;
  QTableWidget G1{&form};
  QTreeWidget T1{&form};
  QTreeWidget T2{&form};
  QTreeWidget Tree{&form};
  QTextEdit info{&form};
  QProgressBar InfoBar{&form};
  QComboBox C2{&form};
  QList<QIcon> iconos;
  PanelesCliente paneles{G1, T1, T2, Tree, info, InfoBar, &iconos};
};

// A plain card table set up as the program's card grid (no headers, the
// card's font); the check of its view needs the same font.
void PrepararFichaPlana(QTableWidget& G1);

}  // namespace benchdatos
