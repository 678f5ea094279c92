#include "tests/support/modulo_prueba.h"

#include <QFile>

#include <dlfcn.h>

namespace testsupport {

namespace {

void* simbolo(const char* nombre) {
  void* h = dlopen(QFile::encodeName(moduloPrueba()).constData(), RTLD_NOW | RTLD_LOCAL);
  return h ? dlsym(h, nombre) : nullptr;
}

}  // namespace

QString registroModulo() {
  auto f = reinterpret_cast<const char* (*)()>(simbolo("ModuloPruebaRegistro"));
  return f ? QString::fromUtf8(f()) : QString();
}

void borrarRegistroModulo() {
  if (auto f = reinterpret_cast<void (*)()>(simbolo("ModuloPruebaBorrar"))) f();
}

void respuestaInforme(int respuesta) {
  if (auto f = reinterpret_cast<void (*)(int)>(simbolo("ModuloPruebaResponder"))) f(respuesta);
}

}  // namespace testsupport
