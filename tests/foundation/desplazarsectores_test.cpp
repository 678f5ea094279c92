// Sector and tab removal in the profile: what moves, what is emptied, the
// counts, and the profile left alone when the call is not active.
#include "foundation/desplazarsectores.h"

#include "foundation/descriptores.h"
#include "tests/foundation/accesos_fixture.h"
#include "tests/support/avisos.h"

using namespace accesos;
using namespace foundation;

namespace {

// Every slot of a small profile carries a value naming its place, so a moved
// value says where it came from: sectors 0..2 with 2, 3 and 1 tabs; each tab
// t of sector s has t + 1 columns, and its column slots beyond the count
// hold leftovers ("x") that a sector move must not carry.
class Desplazar : public ::testing::Test {
protected:
  void SetUp() override {
    Perfil& p = state->Perfil;
    for (int s = 0; s < kSectorSlots; ++s) p.DefSectores(s) = "255";
    const int tabs[] = {2, 3, 1};
    for (int s = 0; s < 3; ++s) {
      p.DefSectores(s) = defSector(QString("S%1").arg(s), QString::number(tabs[s]));
      for (int t = 0; t < tabs[s]; ++t) {
        p.DefApartados(s, t) = defApartado(QString("A%1%2").arg(s).arg(t), t + 1);
        for (int c = 0; c < kColumnSlots; ++c) {
          const QString id = c <= t ? QString("%1%2%3").arg(s).arg(t).arg(c) : QString("x");
          p.DefColumnas(s, t, c) = "D" + id;
          p.ParamColumnas(s, t, c) = "P" + id;
          p.NombreColumnas(s, t, c) = "N" + id;
          p.TipoColumnas(s, t, c) = quint8(10 + c);
        }
      }
    }
    p.NumSectores = 3;
  }

  // A tab as "descriptor:columns" with each column slot "D|P|N|type", the
  // empty slots left out; "" for an empty tab with empty columns.
  QString apartado(int s, int t) {
    const Perfil& p = state->Perfil;
    QStringList cols;
    for (int c = 0; c < kColumnSlots; ++c) {
      if (p.DefColumnas(s, t, c).isEmpty() && p.ParamColumnas(s, t, c).isEmpty() &&
          p.NombreColumnas(s, t, c).isEmpty() && p.TipoColumnas(s, t, c) == 0)
        continue;
      cols << QString("%1:%2|%3|%4|%5")
                  .arg(c)
                  .arg(p.DefColumnas(s, t, c), p.ParamColumnas(s, t, c), p.NombreColumnas(s, t, c))
                  .arg(p.TipoColumnas(s, t, c));
    }
    if (p.DefApartados(s, t).isEmpty() && cols.isEmpty()) return QString();
    return LeerDato(p.DefApartados(s, t), 4) + "=" + cols.join(",");
  }
  QStringList apartados(int s) {
    QStringList out;
    for (int t = 0; t < kTabSlots; ++t) out << apartado(s, t);
    while (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
    return out;
  }
  // The tab as SetUp made it, with only its first `columnas` columns (or all
  // twenty slots, leftovers included, when todas).
  static QString original(int s, int t, bool todas) {
    QStringList cols;
    for (int c = 0; c < kColumnSlots; ++c) {
      if (c > t && !todas) break;
      const QString id = c <= t ? QString("%1%2%3").arg(s).arg(t).arg(c) : QString("x");
      cols << QString("%1:D%2|P%2|N%2|%3").arg(c).arg(id).arg(10 + c);
    }
    return QString("A%1%2=").arg(s).arg(t) + cols.join(",");
  }

  testsupport::TestDir dir;
  ScopedAppState state;
};

TEST_F(Desplazar, InactiveChangesNothing) {
  const auto antes = std::make_unique<Perfil>(state->Perfil);
  for (bool sector : {true, false}) {
    DesplazarSectores(0, sector, 0);
    EXPECT_EQ(state->Perfil.DefSectores.flat, antes->DefSectores.flat);
    EXPECT_EQ(state->Perfil.DefApartados.flat, antes->DefApartados.flat);
    EXPECT_EQ(state->Perfil.DefColumnas.flat, antes->DefColumnas.flat);
    EXPECT_EQ(state->Perfil.TipoColumnas.flat, antes->TipoColumnas.flat);
    EXPECT_EQ(state->Perfil.NumSectores, 3);
  }
}

TEST_F(Desplazar, RemovingTheFirstSectorMovesTheOthersDown) {
  DesplazarSectores(0, true, 1);
  const Perfil& p = state->Perfil;
  EXPECT_EQ(p.NumSectores, 2);
  EXPECT_EQ(p.DefSectores(0), defSector("S1", "3"));
  EXPECT_EQ(p.DefSectores(1), defSector("S2", "1"));
  for (int s = 2; s < kSectorSlots; ++s) EXPECT_EQ(p.DefSectores(s), "255");
  // Moved tabs keep only their first column-count columns: the leftovers of
  // the source and whatever the destination held are gone.
  EXPECT_EQ(apartados(0), QStringList({original(1, 0, false), original(1, 1, false), original(1, 2, false)}));
  EXPECT_EQ(apartados(1), QStringList({original(2, 0, false)}));
  EXPECT_TRUE(apartados(2).isEmpty());
}

TEST_F(Desplazar, RemovingTheLastSlotEmptiesIt) {
  Perfil& p = state->Perfil;
  p.DefSectores(10) = defSector("S10", "1");
  p.DefApartados(10, 0) = defApartado("A100", 1);
  p.DefColumnas(10, 0, 0) = "D";
  p.TipoColumnas(10, 0, 0) = 7;
  DesplazarSectores(10, true, 1);
  EXPECT_EQ(p.DefSectores(10), "255");
  EXPECT_TRUE(apartados(10).isEmpty());
  EXPECT_EQ(p.NumSectores, 2);
  EXPECT_EQ(testsupport::entryOf(apartados(0), 1), original(0, 1, true));  // earlier sectors untouched

  // The last sector in use: slot 2 becomes free, nothing else moves.
  DesplazarSectores(2, true, 1);
  EXPECT_EQ(p.DefSectores(2), "255");
  EXPECT_TRUE(apartados(2).isEmpty());
  EXPECT_EQ(p.DefSectores(1), defSector("S1", "3"));
  EXPECT_EQ(p.NumSectores, 1);
}

TEST_F(Desplazar, SectorCountZeroOverflowsAfterTheMove) {
  state->Perfil.NumSectores = 0;
  EXPECT_EQ(errorOf([] { DesplazarSectores(0, true, 1); }), 6);
  EXPECT_EQ(state->Perfil.DefSectores(0), defSector("S1", "3"));
}

TEST_F(Desplazar, RemovingTabs) {
  Perfil& p = state->Perfil;
  state->SectorActual = 1;
  // Tab 0 of three: the later tabs move with all twenty column slots.
  DesplazarSectores(0, false, 1);
  EXPECT_EQ(apartados(1), QStringList({original(1, 1, true), original(1, 2, true)}));
  EXPECT_EQ(p.DefSectores(1), defSector("S1", "2"));
  EXPECT_EQ(apartados(0).size(), 2);  // other sectors untouched
  // The last tab: only its slot is emptied.
  DesplazarSectores(1, false, 1);
  EXPECT_EQ(apartados(1), QStringList({original(1, 1, true)}));
  EXPECT_EQ(p.DefSectores(1), defSector("S1", "1"));
  EXPECT_EQ(p.NumSectores, 3);
}

TEST_F(Desplazar, ATabCountWithABlankIsReadAndWrittenPlain) {
  state->Perfil.DefSectores(0) = "S0, 2,1,1";
  state->SectorActual = 0;
  DesplazarSectores(1, false, 1);
  EXPECT_EQ(state->Perfil.DefSectores(0), "S0,1,1,1");
  EXPECT_EQ(apartados(0), QStringList({original(0, 0, true)}));
}

TEST_F(Desplazar, ASectorOutsideTheSlotsRaises) {
  state->SectorActual = 11;
  EXPECT_EQ(errorOf([] { DesplazarSectores(0, false, 1); }), 9);
}

}  // namespace
