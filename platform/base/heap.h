// The heap of the whole process.
//
// SQLite takes a buffer of some tens of kilobytes for each statement that
// opens a transaction and frees it when the statement ends. At the heap's
// top the C library gave that memory back to the system at every free and
// took it again at the next statement: two system calls a statement, each
// (in a process with threads) a flush of the address caches of every
// processor it runs on, up to a millisecond on a virtual machine; 5,000
// writes spent seconds in it. The top is now given back only once several
// megabytes of it are free. Every host of the program's code calls this at
// its start.
#pragma once

namespace base {

void keepHeapTop();

}  // namespace base
