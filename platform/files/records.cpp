// The untemplated members of the record reader and writer, and the file
// access behind record files and fixed-length record files.
#include "platform/files/records.h"

#include "platform/files/fileops.h"

#include <cmath>

namespace files {

namespace {

// Turns record members into little-endian bytes and back, and moves those bytes to and from files.
// The writer appends each member to out_; the reader advances pos_ through data_ and sets ended_
// at the first member that does not fit, after which later members keep their values. Both variant
// operators must agree on the payload of each type code, since the data holds no other hint of its
// length. RandomAccessFile turns record numbers into byte offsets and reopens the file by path for
// each access.
constexpr qint64 kMaxStringChars = 65535;

// The platform's dates run from 1 January 100 to 31 December 9999.
bool isPlatformDate(double serial) {
  // Serial -657434 is 1 January 100 and 2958465 is 31 December 9999. The bounds lie one day
  // outside and are exclusive, so 2958465.75, 18:00 on the last day, still passes.
  return std::isfinite(serial) && serial > -657435.0 && serial < 2958466.0;
}

}  // namespace

void RecordWriter::operator()(QString& v) {
  const QByteArray bytes = base::toCp1252(v);
  // Checked before the count goes out: 65536 would wrap to 0 in 16 bits, and the reader would take
  // the text for the next members.
  if (bytes.size() > kMaxStringChars) base::raise(6);
  putLE(quint16(bytes.size()));
  out_.append(bytes);
}

void RecordWriter::putFixed(const QString& v, int n) {
  // Cut after conversion, so n counts bytes; "abc" with n = 5 becomes "abc" and two blanks. No
  // count is stored, so exactly n bytes must go out.
  QByteArray bytes = base::toCp1252(v).left(n);
  if (bytes.size() < n) bytes.append(QByteArray(n - bytes.size(), ' '));
  out_.append(bytes);
}

void RecordWriter::operator()(base::Variant& v) {
  using base::VarType;
  const VarType type = v.type();
  putLE(qint16(type));
  switch (type) {
    case VarType::Empty:
    case VarType::Null:
      break;
    case VarType::Integer:
      putLE(qint16(v.number()));
      break;
    case VarType::Long:
      putLE(qint32(v.number()));
      break;
    case VarType::Single:
      putLE(float(v.number()));
      break;
    case VarType::Double:
    case VarType::Date:
      putLE(v.number());
      break;
    case VarType::Currency:
      // The scaled integer is stored as it is, which avoids rounding through a double.
      putLE(qint64(v.toCurrency().scaled));
      break;
    case VarType::String: {
      QString s = v.stringRef();
      (*this)(s);
      break;
    }
    case VarType::Boolean:
      putLE(qint16(v.number() != 0 ? -1 : 0));
      break;
    case VarType::Byte:
      out_.append(char(quint8(v.number())));
      break;
  }
}

void RecordReader::operator()(base::Date& v) {
  double d;
  // getLE has already moved past the eight bytes when the date is tested, so a refused date leaves
  // the next member aligned.
  if (getLE(d) && isPlatformDate(d)) v = base::Date(d);
}

void RecordReader::operator()(QString& v) {
  qint16 raw;
  if (!getLE(raw)) return;
  // The count is unsigned: every 16-bit value is a length, and one that runs
  // past the end of the data ends the reading with the string left as it was.
  const qsizetype count = quint16(raw);
  if (pos_ + count > data_.size()) {
    ended_ = true;
    return;
  }
  v = base::fromCp1252(data_.constData() + pos_, count);
  pos_ += count;
}

void RecordReader::getFixed(QString& v, int n) {
  // ended_ is tested here because this read bypasses getLE; otherwise a short string could still
  // be filled after a longer member had failed.
  if (ended_ || pos_ + n > data_.size()) {
    ended_ = true;
    return;
  }
  v = base::fromCp1252(data_.constData() + pos_, n);
  pos_ += n;
}

void RecordReader::operator()(base::Variant& v) {
  using base::VarType;
  qint16 code;
  if (!getLE(code)) return;
  switch (VarType(code)) {
    case VarType::Empty:
      v = base::Variant();
      return;
    case VarType::Null:
      v = base::Variant::null();
      return;
    case VarType::Integer: {
      qint16 x;
      if (getLE(x)) v = base::Variant(x);
      return;
    }
    case VarType::Long: {
      qint32 x;
      if (getLE(x)) v = base::Variant(x);
      return;
    }
    case VarType::Single: {
      float x;
      if (getLE(x)) v = base::Variant(x);
      return;
    }
    case VarType::Double: {
      double x;
      if (getLE(x)) v = base::Variant(x);
      return;
    }
    case VarType::Currency: {
      qint64 x;
      if (getLE(x)) v = base::Variant(base::Currency{x});
      return;
    }
    case VarType::Date: {
      double x;
      if (getLE(x) && isPlatformDate(x)) v = base::Variant(base::Date(x));
      return;
    }
    case VarType::String: {
      QString s;
      (*this)(s);
      // Tells a truncated string from a stored empty one; s is empty in both cases.
      if (!ended_) v = base::Variant(s);
      return;
    }
    case VarType::Boolean: {
      qint16 x;
      if (getLE(x)) v = base::Variant(x != 0);
      return;
    }
    case VarType::Byte: {
      quint8 x;
      if (getLE(x)) v = base::Variant(x);
      return;
    }
  }
  // A type code of no known kind: its length is unknown, so nothing after it
  // can be read.
  ended_ = true;
}

int RandomAccessFile::count() const {
  if (length_ < 1) base::raise(59);
  if (!fileExists(path_)) return 0;
  const qint64 size = fileLength(path_);
  // Rounds up: 250 bytes with length 100 give 349 / 100 = 3 records, the last one partial.
  return int((size + length_ - 1) / length_);
}

QByteArray RandomAccessFile::readBytes(int number) const {
  if (length_ < 1) base::raise(59);
  if (number < 1) base::raise(63);
  if (!fileExists(path_)) return QByteArray();
  // Record 3 of length 100 starts at byte 200. Widening before the multiplication keeps a large
  // offset from overflowing int.
  return readPart(path_, qint64(number - 1) * length_, length_);
}

void RandomAccessFile::writeBytes(int number, const QByteArray& bytes) {
  // Shorter bytes are accepted and written unpadded; the zero padding is done by write().
  if (length_ < 1 || bytes.size() > length_) base::raise(59);
  if (number < 1) base::raise(63);
  writeAt(path_, bytes, qint64(number - 1) * length_);
}

namespace detail {

void writeRecordBytes(const QString& path, const QByteArray& bytes) { writeAt(path, bytes, 0); }

QByteArray readRecordBytes(const QString& path, qint64 limit) { return readPart(path, 0, limit); }

}  // namespace detail

}  // namespace files
