// A database folder c:\Veldb on a scratch drive, the security records and
// a context whose message and rights hooks record their calls.
#pragma once

#include "security/seguridad.h"
#include "tests/support/testdir.h"

#include <QDir>
#include <gtest/gtest.h>

#include <vector>

namespace securitytest {

using foundation::RegUsuario;
using security::ContextoSeguridad;
using security::EstadoSeguridad;
using security::FalloSeguridad;

// A manager record whose members all differ from a default one, so that a
// record changed by mistake shows in its bytes.
inline RegUsuario manager(const QString& name, quint8 admin = 0, const QString& clave = QStringLiteral("x1")) {
  RegUsuario r;
  r.Nombre = name;
  r.CambiarClave = -1;
  r.access(0, 0) = 1;
  r.access(3, 2) = 2;
  r.PermNuevo = 1;
  r.PermAgenda = 1;
  r.PermAdmin = admin;
  r.PermReservado = 9;
  r.Clave = clave;
  r.SoloPropios = 1;
  return r;
}

inline RegUsuario header(const QString& level, const QString& filler = QStringLiteral("123456")) {
  RegUsuario r;
  r.Nombre = level;
  r.Clave = filler;
  return r;
}

inline QByteArray bytesOf(RegUsuario r) { return files::encodeRecord(r); }

inline QByteArray fileOf(const std::vector<RegUsuario>& records) {
  QByteArray out;
  for (const RegUsuario& r : records) out += bytesOf(r);
  return out;
}

class SecurityFileTest : public ::testing::Test {
protected:
  SecurityFileTest() { QDir().mkpath(dir.host("Veldb")); }

  qint16 acceso(qint16 op, const QString& nombre = QString()) {
    return security::AccesoSeguridad(ctx, op, nombre, &fallo);
  }
  void writeFile(const std::vector<RegUsuario>& records) { dir.write("Veldb/VelSeg.ini", fileOf(records)); }
  QByteArray velSeg() const { return dir.read("Veldb/VelSeg.ini"); }
  QByteArray registro() const { return dir.read("Veldb/Registro.ini"); }
  // Record n (from 1) of VelSeg.ini as bytes.
  QByteArray recordBytes(int n) const { return velSeg().mid((n - 1) * RegUsuario::kLength, RegUsuario::kLength); }
  QString recordName(int n) const {
    RegUsuario r;
    files::decodeRecord(recordBytes(n), r);
    return r.Nombre.value.trimmed();
  }

  testsupport::TestDir dir;
  EstadoSeguridad estado;
  std::vector<int> mensajes;
  int aplicados = 0;
  FalloSeguridad fallo = FalloSeguridad::Ninguno;
  ContextoSeguridad ctx{estado, QStringLiteral("c:\\Veldb\\Clientes.mdb"),
                        [this](int n) { mensajes.push_back(n); }, [this] { ++aplicados; }};
};

}  // namespace securitytest
