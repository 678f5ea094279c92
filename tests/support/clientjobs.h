// Another workstation that works on clients through the client window's own
// jobs (clientwindow/clientstore.h): a new client made as "Añadir Nuevo"
// makes it, a key renamed, a client deleted. Each runs in a process of its
// own with its own connection to the firm's database, and is gone when the
// call returns; a job that did not do what it was asked fails the running
// test with its words. For test programs that link the client window.
#pragma once

#include "clientwindow/clientstore.h"
#include "foundation/appstate.h"
#include "foundation/perfil.h"
#include "tests/support/otropuesto.h"

#include <cstdio>
#include <functional>

namespace testsupport {

// One step of the other workstation: a job on its own connection to the
// database of the shared state, with RsClientes on the client it names.
struct ClientJob {
  enum Kind { Make, Rename, RenameBranch, Delete } kind;
  QString empresa, delegacion;  // the client (Make: the branch the new company takes)
  QString name;                 // Make: the new company; Rename(Branch): the new name
};

// For a profile without card fields: the company and branch fields the
// new-client job takes a client's key and its default branch from, in the
// profile's first two field slots.
inline void giveKeyFields(foundation::Perfil& perfil, const QString& defaultBranch) {
  const auto campo = [](const QString& columna, const QString& defecto) {
    // Items counted from the right: 3 the group, 9 the type (text), 10 the
    // column, 11 the table, 12 the caption, 14 the default.
    QStringList items(14);
    items[14 - 3] = QStringLiteral("0");
    items[14 - 9] = QStringLiteral("1");
    items[14 - 10] = columna;
    items[14 - 11] = QStringLiteral("Clientes");
    items[14 - 12] = columna;
    items[14 - 14] = defecto;
    return items.join(QLatin1Char(','));
  };
  perfil.DefCampos(0) = campo(QStringLiteral("Empresa"), QStringLiteral("?"));
  perfil.DefCampos(1) = campo(QStringLiteral("Delegacion"), defaultBranch);
}

inline void runClientJobsElsewhere(const QList<ClientJob>& jobs) {
  OtroPuesto otro([&](OtroPuesto&) {
    foundation::AppState& s = foundation::app();
    s.BaseDatos = db::OpenDatabase(s.RutaBase);
    for (const ClientJob& j : jobs) {
      s.RsClientes = s.BaseDatos.OpenRecordset("SELECT * FROM Clientes WHERE Empresa = ? AND Delegacion = ?",
                                               db::dbOpenDynaset, {j.empresa, j.delegacion});
      clientwindow::StoreResult r;
      switch (j.kind) {
        case ClientJob::Make: {
          clientwindow::NewClientInput in;
          in.company = true;
          in.name = j.name;
          in.empresa = j.empresa;
          in.delegacion = j.delegacion;
          in.manager = QStringLiteral("?");
          r = clientwindow::NewClient(in).run();
          break;
        }
        case ClientJob::Rename:
        case ClientJob::RenameBranch:
          r = clientwindow::KeyRename({j.empresa, j.delegacion,
                                       j.kind == ClientJob::Rename ? QStringLiteral("Empresa")
                                                                   : QStringLiteral("Delegacion"),
                                       j.name, std::nullopt})
                  .run();
          break;
        case ClientJob::Delete: {
          QString tabla;
          clientwindow::ClientDeletion(j.empresa, j.delegacion).deleteRows({}, tabla);
          r.outcome = clientwindow::StoreOutcome::Done;
          break;
        }
      }
      if (r.outcome != clientwindow::StoreOutcome::Done) {
        std::fprintf(stderr, "client job %d on %s failed: %s\n", int(j.kind), qPrintable(j.empresa),
                     qPrintable(r.message));
        return 1;
      }
    }
    return 0;
  });
  EXPECT_EQ(otro.terminar(), 0) << "another workstation could not do its client jobs";
}

}  // namespace testsupport
