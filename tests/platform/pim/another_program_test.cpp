// A calendar program writing our calendar file while we write it: it takes
// no lock, saves at any moment and in any of the ways such programs save
// (a new file renamed over ours, the file rewritten in place, an event
// written in before the calendar's end). Nothing it wrote may be lost,
// whether our renames are quick or slow (a network share; a preloaded
// library slows them in the test).
#include "tests/support/lectores.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr int kEventos = 25;

struct Resultado {
  QSet<QString> escritos;   // the uids the other program wrote
  QSet<QString> presentes;  // the uids of the file at the end
  QSet<QString> nuestros;   // the markers of our items at the end
  int lotes = 0;            // the batches we wrote meanwhile
  int codigo = -1;
};

Resultado ambosEscriben(const QString& archivo, bool renombradoLento, int semilla) {
  Resultado r;
  const QString parar = archivo + QStringLiteral(".parar");
  QProcess nuestro;
  if (renombradoLento) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(SLOW_RENAME));
    nuestro.setProcessEnvironment(env);
  }
  nuestro.start(QStringLiteral(CALENDAR_CHURN), {archivo, parar});
  if (!nuestro.waitForStarted()) return r;
  QProcess otro;
  otro.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral(CALENDAR_WRITER), archivo, QString::number(kEventos), QStringLiteral("otro"),
              QStringLiteral("20"), QStringLiteral("120"), QString::number(semilla)});
  otro.waitForFinished(300000);
  if (otro.exitCode() != 0) qWarning("writer: %s", otro.readAllStandardError().constData());
  for (const QString& uid : QString::fromUtf8(otro.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
    r.escritos.insert(uid.trimmed());
  QFile(parar).open(QIODevice::WriteOnly);
  nuestro.waitForFinished(300000);
  r.codigo = nuestro.exitCode();
  if (r.codigo != 0) qWarning("churn: %s", nuestro.readAllStandardError().constData());
  r.lotes = QString::fromUtf8(nuestro.readAllStandardOutput()).trimmed().toInt();
  for (const QJsonValue& v : testsupport::LeerCalendario(archivo)) {
    const QJsonObject o = v.toObject();
    r.presentes.insert(o.value(QLatin1String("uid")).toString());
    const QString marca = o.value(QLatin1String("registro")).toString();
    if (!marca.isEmpty()) r.nuestros.insert(marca);
  }
  return r;
}

TEST(AnotherProgramTest, NoEventItSavesIsLostWhileWeWriteTheFile) {
  for (const bool lento : {false, true}) {
    SCOPED_TRACE(lento ? "renames of 20 ms" : "quick renames");
    QTemporaryDir dir;
    const QString archivo = dir.filePath(QStringLiteral("Ana.ics"));
    const Resultado r = ambosEscriben(archivo, lento, lento ? 7 : 3);
    ASSERT_EQ(r.codigo, 0) << "our writer failed";
    ASSERT_EQ(r.escritos.size(), kEventos) << "the other program did not write all its events";
    ASSERT_GE(r.lotes, 2) << "we did not write the file while the other program did";
    QStringList perdidos;
    for (const QString& uid : r.escritos)
      if (!r.presentes.contains(uid)) perdidos << uid;
    EXPECT_TRUE(perdidos.isEmpty()) << perdidos.size() << " lost: " << qPrintable(perdidos.join(QLatin1Char(' ')));
    // Our own items are there too, one per marker.
    EXPECT_EQ(r.nuestros.size(), 40);
  }
}

}  // namespace
