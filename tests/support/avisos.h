// What a test expected the program to show: the first or last message box
// prompt, box or shown item the driver recorded. The driver's lists are read
// through these alone: when nothing was shown the test fails at the line
// that read it, saying what it expected, and goes on with an empty value
// instead of reading past the end of the list.
//
//   EXPECT_EQ(testsupport::ultimoAviso(driver), "Ya existe");
//   EXPECT_EQ(testsupport::lastOf(driver.boxes()).style, ui::vbOKOnly);
//
// Likewise any other list a test reads what the program did from (a fake
// desktop's or window's record, the rows a query found): an entry it does
// not have fails the test with the list's length.
//
//   EXPECT_EQ(testsupport::lastEntry(escritorio.documents), ruta);
//   EXPECT_EQ(testsupport::entryOf(filas, 2), "Clientes:3");
#pragma once

#include "platform/ui/testing/driver.h"

#include <QList>
#include <QString>
#include <gtest/gtest.h>
#include <iterator>
#include <source_location>
#include <type_traits>

namespace testsupport {

namespace detail {
template <class T>
T endOf(const QList<T>& lista, bool ultimo, const char* que, const std::source_location& at) {
  if (lista.isEmpty()) {
    ADD_FAILURE_AT(at.file_name(), int(at.line()))
        << "expected the " << (ultimo ? "last " : "first ") << que << " shown, but none was shown";
    return T();
  }
  return ultimo ? lista.last() : lista.first();
}
}  // namespace detail

// The first or last of a driver's list: boxes(), shown(), prompts().
template <class T>
T firstOf(const QList<T>& lista, std::source_location at = std::source_location::current()) {
  return detail::endOf(lista, false, "box, dialog or menu", at);
}
template <class T>
T lastOf(const QList<T>& lista, std::source_location at = std::source_location::current()) {
  return detail::endOf(lista, true, "box, dialog or menu", at);
}

// The first or last message box prompt.
inline QString primerAviso(const ui::testing::Driver& driver,
                           std::source_location at = std::source_location::current()) {
  return detail::endOf(driver.prompts(), false, "message box", at);
}
inline QString ultimoAviso(const ui::testing::Driver& driver,
                           std::source_location at = std::source_location::current()) {
  return detail::endOf(driver.prompts(), true, "message box", at);
}

// Entry i (from 0) of a list, its first and its last entry.
template <class L>
auto entryOf(const L& lista, qsizetype i, std::source_location at = std::source_location::current())
    -> std::decay_t<decltype(*std::begin(lista))> {
  const qsizetype n = qsizetype(std::size(lista));
  if (i < 0 || i >= n) {
    ADD_FAILURE_AT(at.file_name(), int(at.line())) << "expected entry " << i << " of a list, but it holds " << n;
    return {};
  }
  return *std::next(std::begin(lista), i);
}
template <class L>
auto firstEntry(const L& lista, std::source_location at = std::source_location::current()) {
  if (std::size(lista) == 0) {
    ADD_FAILURE_AT(at.file_name(), int(at.line())) << "expected the first entry of a list, but it is empty";
    return std::decay_t<decltype(*std::begin(lista))>{};
  }
  return entryOf(lista, 0, at);
}
template <class L>
auto lastEntry(const L& lista, std::source_location at = std::source_location::current()) {
  if (std::size(lista) == 0) {
    ADD_FAILURE_AT(at.file_name(), int(at.line())) << "expected the last entry of a list, but it is empty";
    return std::decay_t<decltype(*std::begin(lista))>{};
  }
  return entryOf(lista, qsizetype(std::size(lista)) - 1, at);
}

}  // namespace testsupport
