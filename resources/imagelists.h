// The pictures of the windows' image lists.
//
// Each image list of a window is a table in resources/pictures/pictures.tsv:
// picture number -> what the picture shows -> its file in the Tango icon theme
// (or a picture the program draws, the check boxes). The files are copied into
// the build and compiled into the program, so nothing is read from the desktop
// at run time. A window fills its list at load:
//
//   pictures::fillImageList(ITree, "VPrincipal.ITree");
//
// Numbers count from 1, as ImageList::ListImages does; trees, grids and
// command bars address a picture by index from 0, which is number - 1.
#pragma once

#include <QString>
#include <QStringList>

namespace ui {
class ImageList;
class Picture;
}  // namespace ui

namespace pictures {

// The names of the tables ("VPrincipal.ITree", ...), in file order.
QStringList tables();
// Clears the list and fills it with the table's pictures: numbers 1 to the
// highest number of the table, a number the table leaves out holding an empty
// picture; the list's image size becomes the table's size. Each picture's key
// is its number as text. A table that does not exist raises 35601.
void fillImageList(ui::ImageList& list, const QString& table);
// The highest picture number of the table (raises 35601 for an unknown table).
int count(const QString& table);
// Picture `number` of the table: an empty picture for a number it leaves out
// or past its end (raises 35601 for an unknown table).
ui::Picture picture(const QString& table, int number);
// What picture `number` shows, as the table says ("" when it has none).
QString meaning(const QString& table, int number);

}  // namespace pictures
