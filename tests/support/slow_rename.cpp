// Preloaded into a program under test, makes every rename of it take
// VELNARIS_RENAME_MS milliseconds (20 unless set) before it happens, as on a
// network share, so that whatever lies between a program's check and its
// rename is wide open.
#include <dlfcn.h>
#include <cstdlib>
#include <ctime>

extern "C" {

static void slow() {
  const char* ms = getenv("VELNARIS_RENAME_MS");
  const long n = ms ? atol(ms) : 20;
  timespec t = {n / 1000, (n % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0) {
  }
}

int rename(const char* from, const char* to) {
  static int (*real)(const char*, const char*);
  if (!real) real = reinterpret_cast<int (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "rename"));
  slow();
  return real(from, to);
}

int renameat(int fromdir, const char* from, int todir, const char* to) {
  static int (*real)(int, const char*, int, const char*);
  if (!real) real = reinterpret_cast<int (*)(int, const char*, int, const char*)>(dlsym(RTLD_NEXT, "renameat"));
  slow();
  return real(fromdir, from, todir, to);
}

int renameat2(int fromdir, const char* from, int todir, const char* to, unsigned int flags) {
  static int (*real)(int, const char*, int, const char*, unsigned int);
  if (!real) real = reinterpret_cast<int (*)(int, const char*, int, const char*, unsigned int)>(dlsym(RTLD_NEXT, "renameat2"));
  slow();
  return real(fromdir, from, todir, to, flags);
}

}  // extern "C"
