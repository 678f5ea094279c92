// Checking and storing one edited value (GuardarDato), the tax identifier
// check, client numbers and the key rename. A value that fails a check is
// refused with its message; a write that fails is a failure too: the caller
// puts the old text back. The writes themselves are the store jobs'
// (clientstore.h); the window shows what they report.
#include "clientwindow/comun.h"
#include "clientwindow/datos.h"
#include "clientwindow/vcliente.h"

#include "designer/editorescelda.h"
#include "foundation/descriptores.h"
#include "foundation/mensaje.h"
#include "foundation/names.h"
#include "foundation/windowtable.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/ui/dialogs.h"

#include <algorithm>

namespace clientwindow {

namespace {

using namespace comun;
using foundation::readItem;

constexpr int kLargoTexto = 255;
constexpr int kLargoMemo = 65000;

const char* const kMensajes[] = {
    "",
    "El formato de fecha es incorrecto.",
    "El texto es demasiado largo, limitelo a 255 Caracteres",
    "Este campo no admite simbolos especiales como \\/:*?<>|",
    "El texto es demasiado largo,limitelo a 65000 Carácteres",
    "La Direccion de correo no es valida",
    "La Direccion de Internet no es valida",
    "El numero introducido, no es valido.",
    "Nombre Duplicado",
    "No se guardo el dato",
};

QString mensaje(int n) { return QString::fromUtf8(kMensajes[n]); }

QString comoTexto(const base::Variant& v) { return v.isNull() || v.isEmpty() ? QString() : v.text(); }

bool conSaltoDeLinea(const QString& texto) {
  return texto.contains(QLatin1Char('\n')) || texto.contains(QLatin1Char('\r'));
}

}  // namespace

// --- The tax identifier ----------------------------------------------------------

// The Spanish tax identifiers, as published: a company's (a letter of the
// organisation kinds, seven digits, a control digit or letter), a person's
// (eight digits and the letter of their remainder by 23), a foreigner's (X, Y
// or Z standing for 0, 1 or 2 in front of seven digits, then that letter),
// and the personal identifiers without an identity card (K, L, M: the letter
// of the seven digits). A separator may follow the first character.
bool VCliente::fVerificar_CIF(QString& cValor) {
  static const QString kLetrasDni = QStringLiteral("TRWAGMYFPDXBNJZSQVHLCKE");
  static const QString kLetrasCif = QStringLiteral("JABCDEFGHI");
  cValor = cValor.trimmed().toUpper();
  if (cValor.size() < 9) {
    ui::MsgBox(QStringLiteral("El Valor Introducido no corresponde a un CIF"));
    return false;
  }
  const auto digito = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
  // A digit in the second place (0 included) is the nine-character layout.
  const bool nueve = digito(cValor.at(1));
  const QString cuerpo = nueve ? cValor.mid(1, 7) : cValor.mid(2, 7);
  const QString control = nueve ? cValor.mid(8) : cValor.mid(9);
  for (const QChar c : cuerpo)
    if (!digito(c)) {
      ui::MsgBox(QStringLiteral("El Valor Introducido no es valido"));
      return false;
    }
  const QChar letra = cValor.at(0);
  const auto letraPersonal = [&](const QString& numero) { return QString(kLetrasDni.at(int(numero.toLongLong() % 23))); };
  QStringList esperados;
  if (digito(letra)) {
    esperados << letraPersonal(letra + cuerpo);
  } else if (const qsizetype x = QStringLiteral("XYZ").indexOf(letra); x >= 0) {
    esperados << letraPersonal(QString::number(x) + cuerpo);
  } else if (QStringLiteral("KLM").contains(letra)) {
    esperados << letraPersonal(cuerpo);
  } else if (QStringLiteral("ABCDEFGHJNPQRSUVW").contains(letra)) {
    int suma = 0;
    for (int i = 0; i < 7; ++i) {
      const int d = cuerpo.at(i).digitValue();
      suma += i % 2 == 0 ? (2 * d) / 10 + (2 * d) % 10 : d;
    }
    const int c = (10 - suma % 10) % 10;
    // Some kinds end in a letter, some in a digit, the rest in either.
    if (!QStringLiteral("NPQRSW").contains(letra)) esperados << QString::number(c);
    if (!QStringLiteral("ABEH").contains(letra)) esperados << QString(kLetrasCif.at(c));
  } else {
    ui::MsgBox(QStringLiteral("La Letra Introducida no corresponde a un CIF"));
    return false;
  }
  if (!esperados.contains(control)) {
    ui::MsgBox(QString::fromUtf8("El CIF no es correcto, el Dígito de Control no coincide"));
    return false;
  }
  return true;
}

// --- Client numbers --------------------------------------------------------------

QString VCliente::NuevoNrCliente(const QString& nrCliente) { return FreeClientNumber(nrCliente); }

// --- Storing a value ---------------------------------------------------------------

bool VCliente::GuardarDato(int fila, bool esG2, const QString& texto) {
  rechazo_ = Rechazo::Ninguno;
  ui::Grid& grid = *GridActivo;
  QString lwite;
  base::ErrorTrap trap;
  if (!trap.run([&] {
        lwite = grid.CellText(fila, NumColLWite);
        foundation::LeerDato(lwite, 9);
      }) ||
      lwite.isEmpty())
    return false;
  if (readItem(lwite, 13) == QLatin1String("1")) return false;
  // Rights are checked where the value is stored, whatever opened the editor.
  if (!PuedeEditar()) return false;
  const int tipo = numero(readItem(lwite, 9));
  int error = 0;

  if (esG2 && numero(readItem(lwite, 2)) == 0) {
    const ui::Node n = T1.SelectedItem();
    if (!n.isNull() && texto != n.Text() && grid.CellText(editRow_, editCol_) == n.Text() &&
        T1.contains(readItem(lwite, 3) + texto))
      error = 8;
  }
  const QString valor = TextoEditor();
  const bool esClave = readItem(lwite, 5) == QLatin1String("1") || readItem(lwite, 4) == QLatin1String("1");
  bool renombrado = false;
  std::optional<base::Currency> numeroLeido;  // a number field's value as read, every digit
  if (!error) {
    switch (tipo) {
      case 0:
      case 6:
        if (EditorActivo != &DF && !base::IsDate(base::Variant(valor))) error = 1;
        break;
      case 1: case 30: case 31: case 32: case 7: case 8:
        if (valor.size() > kLargoTexto) {
          error = 2;
        } else if (conSaltoDeLinea(valor)) {
          // A one-line field keeps no line break, however it got into the
          // editor (a paste from the menu, a drop): refused, as a paste is.
          ui::MsgBox(designer::PegadoQueNoCabe(valor, true), ui::vbOKOnly + ui::vbExclamation);
          return false;
        } else if (esClave) {
          // The key's reserved signs have the card's own message; a line
          // break or another control character, which that message does not
          // name, the names' rule's reason.
          if (const QString motivo = foundation::nameRefusal(valor, QString()); !motivo.isEmpty()) {
            ui::MsgBox(motivo, ui::vbOKOnly + ui::vbExclamation);
            return false;
          }
          for (const QChar c : foundation::reservedSigns(foundation::NameKind::ClientKey))
            if (valor.contains(c)) {
              error = 3;
              break;
            }
          if (!error) {
            const auto visto = Vistos(grid).constFind(fila);
            const bool leido = visto != Vistos(grid).constEnd() && visto->leido;
            if (!CambioEmpODeleg(lwite, valor, leido ? std::optional<base::Variant>(visto->valor) : std::nullopt))
              return false;
            renombrado = true;
          }
        } else if (tipo == 7 && valor != QLatin1String("?") && !valor.contains(QLatin1Char('@'))) {
          error = 5;
        } else if (tipo == 8 && valor != QLatin1String("?") && !valor.contains(QLatin1Char('.'))) {
          error = 6;
        } else if (tipo == 1 && readItem(lwite, 10) == QLatin1String("Cif") &&
                   st().PreferenciasBase.CCIF == 1) {
          QString copia = valor;
          if (!fVerificar_CIF(copia)) error = 9;
        }
        break;
      case 2:
        if (valor.size() > kLargoMemo) error = 4;
        break;
      case 5: {
        // The whole text is checked, once the unit the cell shows is taken
        // off, by the record editor's reading of a number: a decimal the
        // field cannot keep, or a number too large for it, would be stored
        // as another number, so it is refused instead.
        QString n = valor.trimmed();
        const QString unidad = readItem(lwite, 14);
        if (!unidad.isEmpty() && n.endsWith(unidad)) n = n.left(n.size() - unidad.size()).trimmed();
        base::Currency leido;
        if (n.isEmpty()) {
          RT.setText(QStringLiteral("0"));
          numeroLeido = base::Currency{};
        } else if (!designer::LeerNumero(n, leido)) {
          error = 7;
        } else {
          RT.setText(n);
          numeroLeido = leido;
        }
        break;
      }
      default:
        break;
    }
  }
  if (error) {
    ui::MsgBox(mensaje(error));
    return false;
  }
  if (renombrado) return true;  // the rename stored the key everywhere

  // A branch, and the other side of a relation, are clients of their own:
  // asked again as they are written, since another workstation may have
  // given them to another manager since they showed.
  if (esG2 && (readItem(lwite, 3) == QLatin1String("9") || readItem(lwite, 3) == QLatin1String("8"))) {
    const ui::Node n = T1.SelectedItem();
    if (n.isNull()) return false;
    const auto [empresa, delegacion] =
        readItem(lwite, 3) == QLatin1String("9") ? std::pair(EmpresaActual(), n.Text()) : otroLado(n.Text());
    if (ClienteAjeno(empresa, delegacion)) return false;
  }

  // The managers group: the collaborator's level on the row's tab.
  if (readItem(lwite, 3) == QLatin1String("6")) {
    const ui::ComboBox* box = comboActivo();
    const ui::Node n = T1.SelectedItem();
    if (!box || box->ListIndex() == -1 || n.isNull()) return true;
    const int sector = numero(readItem(n.Tag(), 1));
    const int tab = fila - 1;
    const int nivel = box->ListIndex();
    const auto vistoIt = Vistos(grid).find(fila);
    Visto* visto = vistoIt != Vistos(grid).end() && vistoIt->leido ? &*vistoIt : nullptr;
    AccessLevelInput in;
    in.empresa = EmpresaActual();
    in.delegacion = DelegacionActual();
    in.descriptor = lwite;
    in.sector = sector;
    in.tab = tab;
    in.person = n.Text();
    in.level = nivel;
    if (visto) in.seen = visto->valor;
    return mostrarGuardado(AccessLevelStore(std::move(in)).run(), visto);
  }

  // Any other group: the client's row, or the entry shown in G2 (a branch's
  // own row for the branches group).
  const bool filaCliente = readItem(lwite, 11) == QLatin1String("Clientes") && readItem(lwite, 3) != QLatin1String("9");
  QString escrito = TextoEditor();
  if (tipo == 30 || tipo == 32) {
    if (ui::ComboBox* box = comboActivo(); box && escrito.isEmpty()) {
      box->AddItem(QStringLiteral("?"), 0);
      box->setListIndex(0);
      escrito = QStringLiteral("?");
    }
  } else if (tipo != 0 && tipo != 4 && tipo != 6 && escrito.isEmpty()) {
    RT.setText(QStringLiteral("?"));
    escrito = QStringLiteral("?");
  }
  const QString columna = readItem(lwite, 10);
  const auto vistoIt = Vistos(grid).find(fila);
  Visto* visto = vistoIt != Vistos(grid).end() && vistoIt->leido ? &*vistoIt : nullptr;
  ValueStoreInput in;
  in.table = filaCliente ? QStringLiteral("Clientes") : tablaSegmento_;
  in.column = columna;
  in.row = filaCliente ? st().RsClientes : RsSegmento;
  in.cloneRow = !filaCliente;
  // A number goes as the number read, never as a text the database would
  // read again its own way.
  in.value = tipo == 0 || tipo == 6 || tipo == 4 ? ValorEditor()
             : numeroLeido                       ? base::Variant(*numeroLeido)
                                                 : base::Variant(escrito);
  if (visto) in.seen = visto->valor;
  // The card's row is the client the window shows only while it holds that
  // client's key, and G2's entry only while it holds what the group found it
  // by: a row number SQLite gave another row meanwhile is not it.
  if (filaCliente)
    in.rowKey = {{QStringLiteral("Empresa"), EmpresaActual()}, {QStringLiteral("Delegacion"), DelegacionActual()}};
  else
    in.rowKey = claveSegmento_;
  // What tells a rename elsewhere from another client on a reused row.
  in.clientRow = filaClienteVista_;
  in.renamesSeen = renombresVistos_;
  in.clientNumber = !esG2 && tipo != 0 && tipo != 4 && tipo != 5 && tipo != 6 &&
                    columna == QLatin1String("NrCliente") && st().PreferenciasBase.CodigoCliente == 1;
  in.typedNumber = texto;
  in.defaultContact = esG2 && tipo == 4 && columna == QLatin1String("Default") &&
                      readItem(lwite, 1) == QLatin1String("2") && readItem(lwite, 3) == QLatin1String("2");
  in.empresa = EmpresaActual();
  in.delegacion = DelegacionActual();
  in.storedNumber = visto ? comoTexto(visto->valor) : textoAntes_;
  const StoreResult r = ValueStore(std::move(in)).run();
  // A key column of the entry written anew is what the entry holds now.
  if (!filaCliente && r.outcome == StoreOutcome::Done)
    for (auto& [c, v] : claveSegmento_)
      if (c.compare(columna, Qt::CaseInsensitive) == 0) v = comoTexto(r.now);
  return mostrarGuardado(r, visto);
}

bool VCliente::mostrarGuardado(const StoreResult& r, Visto* visto) {
  switch (r.outcome) {
    case StoreOutcome::Done:
    case StoreOutcome::Unchanged:
      if (visto) visto->valor = r.now;
      return true;
    case StoreOutcome::ChangedElsewhere:
    case StoreOutcome::DeletedElsewhere:
      rechazo_ = Rechazo::OtroPuesto;
      break;
    case StoreOutcome::Refused:
      if (r.systemMessage) rechazo_ = Rechazo::Numero;
      break;
    case StoreOutcome::Failed:
      break;
  }
  if (r.systemMessage) foundation::Mensaje(r.systemMessage);
  else ui::MsgBox(r.message);
  return false;
}

// --- The key rename --------------------------------------------------------------

bool VCliente::CambioEmpODeleg(const QString& LwiteID, const QString& NuevoNomb, std::optional<base::Variant> visto) {
  ui::doEvents();
  KeyRenameInput in;
  in.empresa = EmpresaActual();
  in.delegacion = DelegacionActual();
  in.column = readItem(LwiteID, 10);
  in.newName = NuevoNomb;
  in.seen = std::move(visto);
  // While the tables change, the window waits with the info line saying so.
  bool esperando = false;
  QString textoInfo;
  int colorInfo = 0;
  KeyProgress progreso;
  progreso.begin = [&] {
    esperando = true;
    Ocupado = true;
    textoInfo = Info.Text();
    colorInfo = Info.ForeColor();
    Info.setValue(0);
    Info.setText(QStringLiteral("Aplicando cambios, un momento por favor..."));
    Info.setForeColor(8454143);
    Info.setFontBold(true);
    setEnabled(false);
  };
  progreso.table = [this](const QString& tabla) {
    if (PasoRenombre) PasoRenombre(tabla);
  };
  progreso.done = [this](int porcentaje) { Info.setValue(porcentaje); };
  progreso.calendar = [this] {
    Info.setText(QStringLiteral("Actualizando Outlook con nuevos datos , un momento por favor..."));
  };
  const KeyRenameResult r = KeyRename(std::move(in)).run(progreso);
  if (esperando) {
    Info.setValue(100);
    Info.setForeColor(colorInfo);
    Info.setText(textoInfo);
    Info.setValue(0);
    Info.setFontBold(false);
    setEnabled(true);
    GridActivo = &G1;
    Ocupado = false;
  }
  // The rename is stored even when the card cannot follow it.
  if (r.notReopened) ui::MsgBox(r.message);
  return mostrarGuardado(r, nullptr);
}

}  // namespace clientwindow
