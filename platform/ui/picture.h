// Pictures and image lists.
#pragma once

#include "platform/ui/control.h"

#include <QList>
#include <QString>
#include <memory>

class QPixmap;
class QImage;

namespace ui {

// A picture (a value: copies share the image). A default picture is empty.
class Picture {
public:
  Picture();
  ~Picture();
  Picture(const Picture&);
  Picture& operator=(const Picture&);
  explicit Picture(const QImage& image);
  explicit Picture(const QPixmap& pixmap);

  bool isNull() const;
  int widthPixels() const;
  int heightPixels() const;
  // The pixmap (an empty one for an empty picture), for the layer.
  const QPixmap& pixmap() const;

private:
  std::shared_ptr<const QPixmap> pixmap_;
};

// LoadPicture: a picture file (PNG, BMP, JPEG, GIF, ICO) by its path in drive
// form; "" gives an empty picture. Raises 53 when the file is missing and 481
// when it holds no picture.
Picture LoadPicture(const QString& path);
// A picture compiled into the program (a Qt resource path such as ":/img/x.png");
// raises 481 when there is none.
Picture resourcePicture(const QString& resourcePath);

// A list of pictures for grids and trees. ListImages counts from 1 and a key
// finds a picture too; the grid's icon indexes count from 0 over the same list.
class ImageList : public Component {
public:
  ImageList(Container* container, const QString& name = QString());
  // Adds a picture at the end and answers its number (from 1).
  int Add(const Picture& picture, const QString& key = QString());
  int Count() const { return int(pictures_.size()); }
  // Raises 35600 ("index out of bounds") for a number outside 1..Count.
  const Picture& ListImages(int number) const;
  // The number of the picture with that key; raises 35601 when none has it.
  int IndexOf(const QString& key) const;
  void Remove(int number);
  void Clear();
  // The size pictures are shown at, in pixels (16 x 16 unless set).
  int ImageWidth() const { return width_; }
  int ImageHeight() const { return height_; }
  void setImageSize(int width, int height);

private:
  QList<Picture> pictures_;
  QList<QString> keys_;
  int width_ = 16;
  int height_ = 16;
};

}  // namespace ui
