// The whole process's heap: its top given back to the system only once
// several megabytes are free, not at every statement's free.
#include "platform/base/heap.h"

#include <malloc.h>

namespace base {

void keepHeapTop() { mallopt(M_TRIM_THRESHOLD, 4 * 1024 * 1024); }

}  // namespace base
