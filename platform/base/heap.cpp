#include "platform/base/heap.h"

#include <malloc.h>

namespace base {

void keepHeapTop() { mallopt(M_TRIM_THRESHOLD, 4 * 1024 * 1024); }

}  // namespace base
