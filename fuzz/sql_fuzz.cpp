// Fuzz target of the SQL dialect translator: any text is translated or
// refused with a numbered error, never a crash, a hang or a runaway stack.
#include "platform/base/errors.h"
#include "platform/db/sqltranslate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  try {
    (void)db::sql::translate(text);
  } catch (const base::RuntimeError&) {
  }
  try {
    (void)db::sql::translateCriteria(text);
  } catch (const base::RuntimeError&) {
  }
  return 0;
}
