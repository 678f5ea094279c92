// Binary record files.
//
// A record type lists its members once, in declaration order:
//
//   struct RegBloqueo {
//     QString Quien;
//     base::Date Cuando;
//     template <class V> void members(V& v) { v(Quien); v(Cuando); }
//   };
//
// and one writer and one reader walk that list. The encoding: 8-bit unsigned
// byte; 16-bit and 32-bit signed little-endian integers; Single and Double as
// little-endian IEEE; Date as an 8-byte double; a variable string as a 16-bit
// count followed by that many Windows-1252 bytes; a FixedString<N> as N bytes
// padded with blanks; a Variant as a 16-bit type code followed by its value;
// std::array elements one after another (a multi-dimensional array is stored
// flat, first index fastest); no padding anywhere.
//
// Writing never shortens a file: bytes of an earlier, longer record stay after
// the new one and are never read. Reading first clears every string of the
// record, then reads members from the start; when the data ends before a
// member, that member and all later ones keep their values (a truncated string
// stays cleared). A date that is not a number or lies outside the years 100
// to 9999 leaves its member as it was and the reading goes on. A variant whose
// type code is none of the kinds above ends the reading there. Reading never
// allocates more than the data holds, and a file is read no further than the
// longest record of its type could reach.
//
// A variable string holds at most 65535 characters: writing a longer one
// raises 6 (overflow) before anything is written.
#pragma once

#include "platform/base/cp1252.h"
#include "platform/base/date.h"
#include "platform/base/errors.h"
#include "platform/base/variant.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace files {

static_assert(std::endian::native == std::endian::little,
              "record files are copied to and from memory as little-endian");

// A fixed-length string member of N characters. The value is kept as given;
// the writer pads it with blanks or cuts it to N; the reader gives N characters.
template <int N>
struct FixedString {
  QString value;
  static constexpr int size = N;
  FixedString() = default;
  FixedString(const QString& v) : value(v) {}
  FixedString& operator=(const QString& v) { value = v; return *this; }
  operator const QString&() const { return value; }
};

class RecordWriter {
public:
  const QByteArray& bytes() const { return out_; }

  void operator()(quint8& v) { out_.append(char(v)); }
  void operator()(qint16& v) { putLE(v); }
  void operator()(qint32& v) { putLE(v); }
  void operator()(float& v) { putLE(v); }
  void operator()(double& v) { putLE(v); }
  void operator()(base::Date& v) { double d = v.serial(); putLE(d); }
  void operator()(QString& v);
  template <int N>
  void operator()(FixedString<N>& v) { putFixed(v.value, N); }
  void operator()(base::Variant& v);
  template <class T, std::size_t N>
  void operator()(std::array<T, N>& a) {
    for (auto& e : a) (*this)(e);
  }

private:
  template <class T>
  void putLE(T v) {
    char buf[sizeof(T)];
    std::memcpy(buf, &v, sizeof(T));
    out_.append(buf, sizeof(T));
  }
  void putFixed(const QString& v, int n);
  QByteArray out_;
};

class RecordReader {
public:
  explicit RecordReader(const QByteArray& data) : data_(data) {}
  // True once a member did not fit in the data; later members are left alone.
  bool ended() const { return ended_; }
  qsizetype position() const { return pos_; }

  void operator()(quint8& v) { getLE(v); }
  void operator()(qint16& v) { getLE(v); }
  void operator()(qint32& v) { getLE(v); }
  void operator()(float& v) { getLE(v); }
  void operator()(double& v) { getLE(v); }
  void operator()(base::Date& v);
  void operator()(QString& v);
  template <int N>
  void operator()(FixedString<N>& v) { getFixed(v.value, N); }
  void operator()(base::Variant& v);
  template <class T, std::size_t N>
  void operator()(std::array<T, N>& a) {
    for (auto& e : a) (*this)(e);
  }

private:
  template <class T>
  bool getLE(T& v) {
    if (ended_ || pos_ + qsizetype(sizeof(T)) > data_.size()) {
      ended_ = true;
      return false;
    }
    std::memcpy(&v, data_.constData() + pos_, sizeof(T));
    pos_ += sizeof(T);
    return true;
  }
  void getFixed(QString& v, int n);
  const QByteArray& data_;
  qsizetype pos_ = 0;
  bool ended_ = false;
};

// Clears every string member of a record (variable and fixed).
class StringClearer {
public:
  template <class T>
  void operator()(T&) {}
  void operator()(QString& v) { v.clear(); }
  template <int N>
  void operator()(FixedString<N>& v) { v.value.clear(); }
  void operator()(base::Variant& v) { if (v.isString()) v = base::Variant(QString()); }
  template <class T, std::size_t N>
  void operator()(std::array<T, N>& a) {
    for (auto& e : a) (*this)(e);
  }
};

// The most bytes a record of the type can take on disk: every variable
// string and variant at its longest.
class SizeBound {
public:
  qint64 total() const { return total_; }
  void operator()(quint8&) { total_ += 1; }
  void operator()(qint16&) { total_ += 2; }
  void operator()(qint32&) { total_ += 4; }
  void operator()(float&) { total_ += 4; }
  void operator()(double&) { total_ += 8; }
  void operator()(base::Date&) { total_ += 8; }
  void operator()(QString&) { total_ += 2 + 65535; }
  template <int N>
  void operator()(FixedString<N>&) { total_ += N; }
  void operator()(base::Variant&) { total_ += 2 + 2 + 65535; }
  template <class T, std::size_t N>
  void operator()(std::array<T, N>& a) {
    for (auto& e : a) (*this)(e);
  }

private:
  qint64 total_ = 0;
};

template <class R>
qint64 maxRecordSize(R& record) {
  SizeBound b;
  record.members(b);
  return b.total();
}

template <class R>
QByteArray encodeRecord(R& record) {
  RecordWriter w;
  record.members(w);
  return w.bytes();
}

// Decodes a record from bytes as a read from a file does; answers false when
// the data ended before the last member.
template <class R>
bool decodeRecord(const QByteArray& data, R& record) {
  StringClearer c;
  record.members(c);
  RecordReader r(data);
  record.members(r);
  return !r.ended();
}

// Writes the record at byte 1 of the file (creating it; never shortening it).
// Raises 76 for a missing folder, 75 for a read-only file, 70 when held open.
template <class R>
void writeRecordFile(const QString& path, R& record);
// Reads the record from byte 1. Raises 53 when the file is missing, 75 when it
// cannot be read. Answers false when the file was shorter than the record.
template <class R>
bool readRecordFile(const QString& path, R& record);

// How a record file held its record.
enum class RecordFit {
  Whole,      // every member was read
  EndsEarly,  // the data ended before the last member (the members read stay)
  TooLong,    // longer than the longest record of its type could be
};

// Reads the record from byte 1 and says how the file held it. A file longer
// than the longest record of its type is not read at all (the record stays
// as it was), so memory stays bounded by the largest valid file. With exact
// true, bytes left after the last member also count as TooLong (for files
// that are always written whole); the record is then read. Raises 53 when
// the file is missing, 75 when it cannot be read or is not a regular file.
template <class R>
RecordFit readRecordFileChecked(const QString& path, R& record, bool exact = false);

// Fixed-length records addressed by number (from 1) in one file, as the
// security file keeps them. A record shorter than the length is padded with
// zero bytes; a longer one raises 59 (bad record length), as does a length
// below 1. A number below 1 raises 63 (bad record number). Writing a record
// past the end lengthens the file (the gap reads as zero bytes); the rest of
// the file stays as it was. The file is opened for each call and closed again.
class RandomAccessFile {
public:
  RandomAccessFile(const QString& path, int recordLength) : path_(path), length_(recordLength) {}
  // Number of whole or partial records in the file (0 for a missing file).
  int count() const;
  template <class R>
  void write(int number, R& record) {
    QByteArray bytes = encodeRecord(record);
    if (bytes.size() > length_) base::raise(59);
    bytes.append(QByteArray(length_ - bytes.size(), '\0'));
    writeBytes(number, bytes);
  }
  // Reads record number n; answers false when the file ends before its last
  // member (a record past the end leaves every member as it was but strings cleared).
  template <class R>
  bool read(int number, R& record) {
    return decodeRecord(readBytes(number), record);
  }
  // The bytes of record n: fewer than the length (or none) past the end of
  // the file or when the file is missing; 75 when it cannot be read.
  QByteArray readBytes(int number) const;
  // Writes at most one record's bytes at record n (59 when longer); raises as
  // writeRecordFile does.
  void writeBytes(int number, const QByteArray& bytes);

private:
  QString path_;
  int length_;
};

// Untemplated file access behind the record templates.
qint64 fileLength(const QString& path);  // from fileops.h

namespace detail {
void writeRecordBytes(const QString& path, const QByteArray& bytes);
// At most limit bytes from the start of the file.
QByteArray readRecordBytes(const QString& path, qint64 limit);
}  // namespace detail

template <class R>
void writeRecordFile(const QString& path, R& record) {
  detail::writeRecordBytes(path, encodeRecord(record));
}

template <class R>
bool readRecordFile(const QString& path, R& record) {
  return decodeRecord(detail::readRecordBytes(path, maxRecordSize(record)), record);
}

template <class R>
RecordFit readRecordFileChecked(const QString& path, R& record, bool exact) {
  const qint64 limit = maxRecordSize(record);
  if (fileLength(path) > limit) return RecordFit::TooLong;
  const QByteArray data = detail::readRecordBytes(path, limit + 1);
  if (data.size() > limit) return RecordFit::TooLong;
  StringClearer c;
  record.members(c);
  RecordReader r(data);
  record.members(r);
  if (r.ended()) return RecordFit::EndsEarly;
  return exact && r.position() != data.size() ? RecordFit::TooLong : RecordFit::Whole;
}

}  // namespace files
