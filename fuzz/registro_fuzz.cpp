// Fuzz target of one record decoder (the type comes from the build): any
// bytes decode without a crash, never reading past the data, and a record
// that decodes whole encodes again to no more bytes than it was read from.
#include FUZZ_CABECERA
#include "platform/files/records.h"

#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  auto registro = std::make_unique<FUZZ_TIPO>();
  if (qint64(size) > files::maxRecordSize(*registro)) return 0;
  if (files::decodeRecord(bytes, *registro)) {
    try {
      const QByteArray otra = files::encodeRecord(*registro);
      if (otra.size() > bytes.size()) std::abort();
    } catch (const base::RuntimeError&) {
      // A text that the code page widens past a string's limit: refused, as a write refuses it.
    }
  }
  return 0;
}
