// What a test expected the program to show: the first or last message box
// prompt, box or shown item the driver recorded. The driver's lists are read
// through these alone: when nothing was shown the test fails at the line
// that read it, saying what it expected, and goes on with an empty value
// instead of reading past the end of the list.
//
//   EXPECT_EQ(testsupport::ultimoAviso(driver), "Ya existe");
//   EXPECT_EQ(testsupport::lastOf(driver.boxes()).style, ui::vbOKOnly);
#pragma once

#include "platform/ui/testing/driver.h"

#include <QList>
#include <QString>
#include <gtest/gtest.h>
#include <source_location>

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

}  // namespace testsupport
