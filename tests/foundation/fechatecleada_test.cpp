// A run of keys typed into a date picker, read part by part: the date's
// separators "/", "-" and "." alike, with and without a time, two-digit
// years, and the old value never kept in part without a word, nor the
// empty date taken for one typed.
#include "foundation/fechatecleada.h"

#include <gtest/gtest.h>

namespace {

using foundation::PartesFecha;
using foundation::TecleoFecha;

// Types `texto` into a picker standing on part `parte` of `antes` and ends
// the run; answers what it read.
PartesFecha leer(const char* texto, int partes, PartesFecha antes, int parte = 0, bool anual = false) {
  TecleoFecha t;
  t.empezar();
  for (const char* c = texto; *c; ++c) EXPECT_TRUE(t.tecla(*c, parte, antes)) << texto << ": '" << *c << "'";
  PartesFecha p;
  EXPECT_TRUE(t.cerrar(partes, p, anual)) << texto;
  return p;
}

TEST(TecleoFecha, ReadsTheSeparatorsOfADateAlikeWithAndWithoutTime) {
  const PartesFecha antes{16, 12, 2020, 10, 30};
  struct Caso {
    const char* tecleado;
    int parte;  // where the picker's cursor stood
    PartesFecha leido;
  };
  const Caso casos[] = {
      {"21/12/2026", 0, {21, 12, 2026, 10, 30}},     {"21-12-2026", 0, {21, 12, 2026, 10, 30}},
      {"21.12.2026", 0, {21, 12, 2026, 10, 30}},     {"21/12/2026 11:15", 0, {21, 12, 2026, 11, 15}},
      {"21-12-2026 11:15", 0, {21, 12, 2026, 11, 15}}, {"21.12.2026 11:15", 0, {21, 12, 2026, 11, 15}},
      {"21-12-26", 0, {21, 12, 2026, 10, 30}},       {"21.12.26 11:15", 0, {21, 12, 2026, 11, 15}},
      {"05-03-95", 0, {5, 3, 1995, 10, 30}},         {"05-03-2021", 0, {5, 3, 2021, 10, 30}},
      // Two digits name this century up to 29 and the last from 30; one
      // digit, once ended, names this century too.
      {"21-12-29", 0, {21, 12, 2029, 10, 30}},       {"21-12-30", 0, {21, 12, 1930, 10, 30}},
      {"1-1-7", 0, {1, 1, 2007, 10, 30}},
      // After End (the cursor in the minutes) a whole date with its
      // separators is still a whole date.
      {"21-12-2026 11:15", 4, {21, 12, 2026, 11, 15}}, {"21.12.2026", 4, {21, 12, 2026, 10, 30}},
      {"21-12-26", 2, {21, 12, 2026, 10, 30}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tecleado);
    const PartesFecha p = leer(c.tecleado, 5, antes, c.parte);
    EXPECT_EQ(p.dia, c.leido.dia);
    EXPECT_EQ(p.mes, c.leido.mes);
    EXPECT_EQ(p.ano, c.leido.ano);
    EXPECT_EQ(p.hora, c.leido.hora);
    EXPECT_EQ(p.minuto, c.leido.minuto);
  }
}

TEST(TecleoFecha, AYearlyDateTakesItsDayAndMonthWithAnySeparator) {
  const PartesFecha antes{1, 1, 2000, 0, 0};
  for (const char* tecleado : {"29/02", "29-02", "29.02"}) {
    const PartesFecha p = leer(tecleado, 2, antes, 0, true);
    EXPECT_EQ(p.dia, 29) << tecleado;
    EXPECT_EQ(p.mes, 2) << tecleado;
  }
}

TEST(TecleoFecha, WhatNamesNoDateIsNeverAnotherDate) {
  const PartesFecha antes{16, 12, 2020, 10, 30};
  // 1 January 2200 is how no date is stored: typed, at any time of the day,
  // it is no date a field can hold; the days around it are.
  for (const char* tecleado : {"31-04-2026", "29.02.2025", "21-12-2026 25:00", "2112202611150", "01/01/2200",
                               "01/01/2200 10:15", "01012200", "1-1-2200 00:00"}) {
    SCOPED_TRACE(tecleado);
    EXPECT_FALSE(foundation::PartesExisten(leer(tecleado, 5, antes)));
  }
  for (const char* tecleado : {"31/12/2199 23:59", "02/01/2200", "01/02/2200", "01/01/2201"}) {
    SCOPED_TRACE(tecleado);
    EXPECT_TRUE(foundation::PartesExisten(leer(tecleado, 5, antes)));
  }
  // Another sign ends the run: the caller reads what came before it.
  TecleoFecha t;
  t.empezar();
  EXPECT_FALSE(t.tecla('x', 0, antes));
  EXPECT_FALSE(t.tecla(',', 0, antes));
}

}  // namespace
