// Pictures and image lists.
#include "platform/ui/picture.h"

#include "platform/base/errors.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/ui/impl.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPixmap>

namespace ui {

namespace {
// Lets pixmap() return a reference even for a picture that holds none: the static outlives the
// call, where a local would not.
const QPixmap& emptyPixmap() {
  static const QPixmap empty;
  return empty;
}
}  // namespace

Picture::Picture() = default;
Picture::~Picture() = default;
Picture::Picture(const Picture&) = default;
Picture& Picture::operator=(const Picture&) = default;
Picture::Picture(const QImage& image) : pixmap_(std::make_shared<const QPixmap>(QPixmap::fromImage(image))) {}
Picture::Picture(const QPixmap& pixmap) : pixmap_(std::make_shared<const QPixmap>(pixmap)) {}

// Null covers both having no pixmap and holding a null one, such as that made from a null QImage.
bool Picture::isNull() const { return !pixmap_ || pixmap_->isNull(); }
int Picture::widthPixels() const { return pixmap_ ? pixmap_->width() : 0; }
int Picture::heightPixels() const { return pixmap_ ? pixmap_->height() : 0; }
const QPixmap& Picture::pixmap() const { return pixmap_ ? *pixmap_ : emptyPixmap(); }

Picture LoadPicture(const QString& path) {
  if (path.isEmpty()) return Picture();
  const QByteArray bytes = files::readAll(path);  // 53 when missing
  QImage image;
  // Bytes no image reader can decode, an empty file's included, end here with 481.
  if (!image.loadFromData(bytes)) detail::raiseUi(481);
  return Picture(image);
}

Picture resourcePicture(const QString& resourcePath) {
  // A compiled-in picture never changes while the program runs, and the same
  // ones fill every window's picture lists: each is decoded once. Files
  // (LoadPicture) are read every time, as they may change.
  static QMutex lock;
  static QHash<QString, QImage> decoded;
  QImage image;
  {
    // The lock covers the lookup but not the decoding, so two threads may decode the same path at
    // once; the later insert then just replaces an equal image.
    QMutexLocker hold(&lock);
    image = decoded.value(resourcePath);
  }
  if (image.isNull()) {
    image = QImage(resourcePath);
    // Raised before the insert, so a failed path is not kept and the next call tries it again.
    if (image.isNull()) detail::raiseUi(481);
    QMutexLocker hold(&lock);
    decoded.insert(resourcePath, image);
  }
  return Picture(image);
}

ImageList::ImageList(Container* container, const QString& name) : Component(container, name) {}

// Both lists grow together, so one index serves both. Duplicate keys are accepted, and IndexOf
// then finds the first.
int ImageList::Add(const Picture& picture, const QString& key) {
  pictures_.append(picture);
  keys_.append(key);
  return int(pictures_.size());
}

const Picture& ImageList::ListImages(int number) const {
  if (number < 1 || number > pictures_.size()) detail::raiseUi(35600);
  return pictures_[number - 1];
}

// An empty key matches nothing, so pictures added without a key are reached by number only.
int ImageList::IndexOf(const QString& key) const {
  for (int i = 0; i < keys_.size(); ++i)
    if (!key.isEmpty() && keys_[i] == key) return i + 1;
  detail::raiseUi(35601);
}

// Later pictures move down one number: after Remove(2), the former 3 answers to 2.
void ImageList::Remove(int number) {
  if (number < 1 || number > pictures_.size()) detail::raiseUi(35600);
  pictures_.removeAt(number - 1);
  keys_.removeAt(number - 1);
}

void ImageList::Clear() {
  pictures_.clear();
  keys_.clear();
}

void ImageList::setImageSize(int width, int height) {
  width_ = width;
  height_ = height;
}

}  // namespace ui
