// Checking and storing one edited value (GuardarDato), the tax identifier
// check, client numbers and the key rename. A value that fails a check is
// refused with its message; a write that fails is a failure too: the caller
// puts the old text back. The key rename is one transaction over every table
// that holds the key.
#include "clientwindow/comun.h"
#include "clientwindow/datos.h"
#include "clientwindow/vcliente.h"

#include "foundation/descriptores.h"
#include "foundation/mensaje.h"
#include "foundation/windowtable.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/ui/dialogs.h"

namespace clientwindow {

namespace {

using namespace comun;
using foundation::readItem;

constexpr int kLargoTexto = 255;
constexpr int kLargoMemo = 65000;
constexpr int kMayorNumero = 999998;

const char* const kMensajes[] = {
    "",
    "El formato de fecha es incorrecto.",
    "El texto es demasiado largo, limitelo a 255 Caracteres",
    "Este campo no admite simbolos especiales como \\/:*?<>|",
    "El texto es demasiado largo,limitelo a 65000 Carácteres",
    "La Direccion de correo no es valida",
    "La Direccion de Internet no es valida",
    "El numero introducido no es valido",
    "Nombre Duplicado",
    "No se guardo el dato",
};

QString mensaje(int n) { return QString::fromUtf8(kMensajes[n]); }

// Whether two values read from one column are the same (texts with their case).
bool mismoValor(const base::Variant& a, const base::Variant& b) {
  const bool vacioA = a.isNull() || a.isEmpty(), vacioB = b.isNull() || b.isEmpty();
  if (vacioA || vacioB) return vacioA == vacioB;
  return a.compare(b) == 0;
}

QString comoTexto(const base::Variant& v) { return v.isNull() || v.isEmpty() ? QString() : v.text(); }

// The column's value of one row as the database holds it now; existe says
// whether the row is still there.
base::Variant valorGuardado(const QString& tabla, qint64 fila, const QString& columna, bool& existe) {
  db::Recordset rs = st().BaseDatos.OpenRecordset(
      QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(ColumnaSql(tabla, columna), TablaSql(tabla)),
      db::dbOpenSnapshot, {base::Variant(double(fila))});
  existe = !rs.EOF();
  return existe ? rs.Fields(0).Value() : base::Variant();
}

void avisoOtroPuesto(bool borrado, const base::Variant& ahora) {
  ui::MsgBox(borrado ? QString::fromUtf8("Otro puesto ha borrado estos datos mientras usted los editaba. No se "
                                         "guardó su cambio.")
                     : QString::fromUtf8("Otro puesto ha cambiado este dato mientras usted lo editaba; ahora es: ") +
                           comoTexto(ahora) + QString::fromUtf8(". No se guardó su cambio."));
}

// Whether the text reads whole as a number in the system's number format.
bool esNumero(const QString& texto) {
  if (texto.trimmed().isEmpty()) return false;
  double d = 0;
  return base::parseNumber(texto.trimmed(), d);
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

QString VCliente::NuevoNrCliente(const QString& nrCliente) {
  db::Database& base = st().BaseDatos;
  const auto usado = [&](const QString& n) {
    db::Recordset rs = base.OpenRecordset(QStringLiteral("SELECT [NrCliente] FROM [Clientes] WHERE [NrCliente] = ?"),
                                          db::dbOpenSnapshot, {base::Variant(n)});
    return !rs.EOF();
  };
  if (nrCliente.isEmpty() || nrCliente == QLatin1String("0")) {
    db::Recordset cuenta = base.OpenRecordset(QStringLiteral("SELECT COUNT(*) AS n FROM [Clientes]"), db::dbOpenSnapshot);
    qint64 n = qint64(cuenta.Fields(0).Value().toDouble()) + 1;
    while (n <= kMayorNumero && usado(QString::number(n))) ++n;
    return n <= kMayorNumero ? QString::number(n) : QStringLiteral("0");
  }
  if (!usado(nrCliente)) return nrCliente;
  // A client may keep or type again its own number (numbers compare as texts).
  const QString propio = TextoColumna(st().RsClientes, QStringLiteral("NrCliente"));
  return propio == nrCliente ? nrCliente : QStringLiteral("0");
}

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
  if (!error) {
    switch (tipo) {
      case 0:
      case 6:
        if (EditorActivo != &DF && !base::IsDate(base::Variant(valor))) error = 1;
        break;
      case 1: case 30: case 31: case 32: case 7: case 8:
        if (valor.size() > kLargoTexto) {
          error = 2;
        } else if (esClave) {
          for (const char* c : {"/", "\\", "*", "?", "<", ">", "|", ":"})
            if (valor.contains(QLatin1String(c))) {
              error = 3;
              break;
            }
          if (!error) {
            // The name the user saw must still be the stored one.
            const auto visto = Vistos(grid).constFind(fila);
            if (visto != Vistos(grid).constEnd() && visto->leido) {
              const base::Variant ahora = ValorColumna(st().RsClientes, readItem(lwite, 10));
              if (!mismoValor(ahora, visto->valor)) {
                avisoOtroPuesto(false, ahora);
                rechazo_ = Rechazo::OtroPuesto;
                return false;
              }
            }
            if (!CambioEmpODeleg(lwite, valor)) return false;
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
        // The whole text is checked, once the unit the cell shows is taken off.
        QString n = valor.trimmed();
        const QString unidad = readItem(lwite, 14);
        if (!unidad.isEmpty() && n.endsWith(unidad)) n = n.left(n.size() - unidad.size()).trimmed();
        if (n.isEmpty()) {
          RT.setText(QStringLiteral("0"));
        } else if (!esNumero(n)) {
          error = 7;
        } else {
          RT.setText(n);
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

  // The managers group: the collaborator's level on the row's tab.
  if (readItem(lwite, 3) == QLatin1String("6")) {
    const ui::ComboBox* box = comboActivo();
    const ui::Node n = T1.SelectedItem();
    if (!box || box->ListIndex() == -1 || n.isNull()) return true;
    const int sector = numero(readItem(n.Tag(), 1));
    const int tab = fila - 1;
    const int nivel = box->ListIndex();
    const foundation::AppState& s = st();
    // A manager grants a collaborator at most his own level on that tab.
    if (s.CabeceraSeguridad.Nombre.value.trimmed() == QLatin1String("3") && s.GestorActual.PermAdmin == 0 &&
        sector >= 0 && sector < foundation::kSectorSlots && tab >= 0 && tab < foundation::kTabSlots &&
        nivel > s.GestorActual.AccesoApartados.at(sector + 11 * tab)) {
      ui::MsgBox(QStringLiteral("No puede conceder en este apartado un acceso mayor que el suyo"));
      return false;
    }
    const QString columna = QStringLiteral("SPG%1%2").arg(sector, 2, 10, QLatin1Char('0')).arg(tab, 2, 10, QLatin1Char('0'));
    // The collaborator's level is read again inside the write: when it is no
    // longer the one the grid showed, nothing is written.
    const auto vistoIt = Vistos(grid).find(fila);
    Visto* visto = vistoIt != Vistos(grid).end() && vistoIt->leido ? &*vistoIt : nullptr;
    const QString persona = n.Text();
    const auto guardado = [&] {
      db::Recordset filas = FilasCliente(QStringLiteral("SecSeg"), EmpresaActual(), DelegacionActual());
      return NivelColaborador(filas, sector, tab, persona);
    };
    base::Variant ahora;
    const bool escrito = trap.run([&] {
      db::Database& base = st().BaseDatos;
      base.BeginTrans();
      try {
        ahora = guardado();
        if (visto && !mismoValor(ahora, visto->valor)) {
          rechazo_ = Rechazo::OtroPuesto;
          base.Rollback();
          return;
        }
        GuardarenSecSeg(columna + QLatin1Char(',') + lwite, persona, quint8(nivel));
        ahora = guardado();
        base.CommitTrans();
      } catch (const base::RuntimeError&) {
        base.Rollback();
        throw;
      }
    });
    if (rechazo_ == Rechazo::OtroPuesto) {
      avisoOtroPuesto(false, base::Variant(TextoAcceso(ahora)));
      return false;
    }
    if (!escrito) {
      ui::MsgBox(QStringLiteral("No se guardo el dato: ") + trap.description());
      return false;
    }
    if (visto) visto->valor = ahora;
    return true;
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
  // The row is read again inside the write: when its value is no longer the
  // one the user saw, nothing is written. A typed client number is checked
  // there too, so two workstations never both take it.
  const QString columna = readItem(lwite, 10);
  const QString tabla = filaCliente ? QStringLiteral("Clientes") : tablaSegmento_;
  const auto vistoIt = Vistos(grid).find(fila);
  Visto* visto = vistoIt != Vistos(grid).end() && vistoIt->leido ? &*vistoIt : nullptr;
  const bool numeroCliente = !esG2 && tipo != 0 && tipo != 4 && tipo != 5 && tipo != 6 &&
                             columna == QLatin1String("NrCliente") && st().PreferenciasBase.CodigoCliente == 1;
  bool existe = true;
  base::Variant ahora;
  const bool guardado = trap.run([&] {
    db::Recordset rs;
    if (filaCliente) {
      rs = st().RsClientes;
    } else {
      if (!RsSegmento.isOpen() || RsSegmento.EOF()) throw base::RuntimeError(3021);
      rs = RsSegmento.Clone();
      rs.setBookmark(RsSegmento.Bookmark());
    }
    const qint64 id = rs.RowId();
    db::Database& base = st().BaseDatos;
    base.BeginTrans();
    try {
      ahora = valorGuardado(tabla, id, columna, existe);
      if (!existe || (visto && !mismoValor(ahora, visto->valor))) {
        rechazo_ = Rechazo::OtroPuesto;
      } else if (numeroCliente) {
        // Checked when it is not the number stored (one "Generar un codigo de
        // cliente nuevo" wrote into the cell is checked too).
        const QString propuesto = texto.isEmpty() ? QStringLiteral("?") : texto;
        const QString numeroGuardado = visto ? comoTexto(visto->valor) : textoAntes_;
        if (propuesto != numeroGuardado && NuevoNrCliente(propuesto) == QLatin1String("0")) rechazo_ = Rechazo::Numero;
      }
      if (rechazo_ != Rechazo::Ninguno) {
        base.Rollback();
        return;
      }
      rs.Edit();
      if (tipo == 0 || tipo == 6 || tipo == 4)
        rs[columna].setValue(ValorEditor());
      else
        rs[columna].setValue(base::Variant(escrito));
      rs.Update();
      ahora = valorGuardado(tabla, id, columna, existe);
      base.CommitTrans();
    } catch (const base::RuntimeError&) {
      base.Rollback();
      throw;
    }
  });
  if (rechazo_ == Rechazo::OtroPuesto) {
    avisoOtroPuesto(!existe, ahora);
    return false;
  }
  if (rechazo_ == Rechazo::Numero) {
    foundation::Mensaje(109);
    return false;
  }
  if (!guardado) {
    ui::MsgBox(mensaje(9) + QStringLiteral(": ") + trap.description());
    return false;
  }
  if (visto) visto->valor = ahora;
  return true;
}

// --- The key rename --------------------------------------------------------------

void VCliente::enCadaLugar(QString& paso, const std::function<void(db::Database&, const LugarClave&)>& accion,
                           const std::function<void(db::Database&)>& antes) {
  db::Database& base = st().BaseDatos;
  base.BeginTrans();
  try {
    if (antes) antes(base);
    const QList<LugarClave> lugares = LugaresDeLaClave();
    for (int k = 0; k < lugares.size(); ++k) {
      paso = lugares[k].tabla;
      if (PasoRenombre) PasoRenombre(paso);
      accion(base, lugares[k]);
      Info.setValue(100 * (k + 1) / lugares.size());
    }
    base.CommitTrans();
  } catch (const base::RuntimeError&) {
    base.Rollback();
    throw;
  }
}

void AvisarOutlook(quint8 modo, const QString& empresa, const QString& delegacion, const QString& nuevaEmpresa,
                   const QString& nuevaDelegacion) {
  foundation::AvisoOutlook aviso;
  aviso.modo = modo;
  const base::Variant hoy(base::Date::today());
  aviso.nuevaFecha = aviso.vencimiento = aviso.nuevaFechaRegistro = aviso.fechaRegistro = hoy;
  aviso.empresa = empresa;
  aviso.delegacion = delegacion;
  aviso.nuevaEmpresa = nuevaEmpresa;
  aviso.nuevaDelegacion = nuevaDelegacion;
  foundation::ModificarAvisoOutlook(aviso);
}

bool VCliente::CambioEmpODeleg(const QString& LwiteID, const QString& NuevoNomb) {
  foundation::AppState& s = st();
  ui::doEvents();
  const QString viejaE = EmpresaActual(), viejaD = DelegacionActual();
  const bool empresa = readItem(LwiteID, 10) == QLatin1String("Empresa");
  const QString nuevaE = empresa ? NuevoNomb : viejaE, nuevaD = empresa ? viejaD : NuevoNomb;
  if (nuevaE == viejaE && nuevaD == viejaD) return true;

  // Keys stay unique: for a company rename no branch of the company may meet
  // a branch of the new company.
  base::ErrorTrap trap;
  const auto claveUsada = [&] {
    db::Recordset rs =
        empresa ? s.BaseDatos.OpenRecordset(
                      QStringLiteral("SELECT [Empresa] FROM [Clientes] WHERE [Empresa] = ? AND [Delegacion] IN "
                                     "(SELECT [Delegacion] FROM [Clientes] WHERE [Empresa] = ?)"),
                      db::dbOpenSnapshot, {base::Variant(nuevaE), base::Variant(viejaE)})
                : s.BaseDatos.OpenRecordset(
                      QStringLiteral("SELECT [Empresa] FROM [Clientes] WHERE [Empresa] = ? AND [Delegacion] = ?"),
                      db::dbOpenSnapshot, {base::Variant(nuevaE), base::Variant(nuevaD)});
    return !rs.EOF();
  };
  const bool existe = trap.value(claveUsada, true);
  if (existe) {
    ui::MsgBox(QStringLiteral("Ya existe el nombre : ") + NuevoNomb);
    return false;
  }

  Ocupado = true;
  const QString textoInfo = Info.Text();
  const int colorInfo = Info.ForeColor();
  Info.setValue(0);
  Info.setText(QStringLiteral("Aplicando cambios, un momento por favor..."));
  Info.setForeColor(8454143);
  Info.setFontBold(true);
  setEnabled(false);

  QString paso;
  const bool hecho = trap.run([&] {
    // Inside the write, the client still has its old key and the new one
    // is still free: another workstation may have changed either meanwhile.
    const auto comprobar = [&](db::Database&) {
      db::Recordset propio = s.BaseDatos.OpenRecordset(
          QStringLiteral("SELECT [Empresa], [Delegacion] FROM [Clientes] WHERE rowid = ?"), db::dbOpenSnapshot,
          {base::Variant(double(s.RsClientes.RowId()))});
      if (propio.EOF() || TextoColumna(propio, QStringLiteral("Empresa")) != viejaE ||
          TextoColumna(propio, QStringLiteral("Delegacion")) != viejaD)
        throw base::RuntimeError(3197, QString::fromUtf8("otro puesto ha cambiado este cliente"));
      if (claveUsada())
        throw base::RuntimeError(3022, QStringLiteral("Ya existe el nombre : ") + NuevoNomb);
    };
    // Every place of the key: the client's rows, or for a company rename
    // the rows of every branch of the company.
    enCadaLugar(paso, [&](db::Database& base, const LugarClave& l) {
      const QString t = TablaSql(l.tabla), e = ColumnaSql(l.tabla, l.colEmpresa);
      if (empresa) {
        base.Execute(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?").arg(t, e),
                     {base::Variant(nuevaE), base::Variant(viejaE)});
      } else {
        const QString d = ColumnaSql(l.tabla, l.colDelegacion);
        base.Execute(QStringLiteral("UPDATE %1 SET %3 = ? WHERE %2 = ? AND %3 = ?").arg(t, e, d),
                     {base::Variant(nuevaD), base::Variant(viejaE), base::Variant(viejaD)});
      }
    }, comprobar);
    // The current client under its new key.
    s.RsClientes = s.BaseDatos.OpenRecordset(
        QStringLiteral("SELECT * FROM [Clientes] WHERE [Empresa] = ? AND [Delegacion] = ?"), db::dbOpenDynaset,
        {base::Variant(nuevaE), base::Variant(nuevaD)});
  });

  if (hecho && !s.ModoPersonalizar) {
    Info.setText(QStringLiteral("Actualizando Outlook con nuevos datos , un momento por favor..."));
    if (s.Preferencias.AcOutlook == 1) AvisarOutlook(1, viejaE, viejaD, nuevaE, nuevaD);
  }
  Info.setValue(100);
  Info.setForeColor(colorInfo);
  Info.setText(textoInfo);
  Info.setValue(0);
  Info.setFontBold(false);
  setEnabled(true);
  GridActivo = &G1;
  Ocupado = false;
  if (!hecho) {
    ui::MsgBox(QStringLiteral("No se pudo cambiar el nombre del cliente (") + paso + QStringLiteral("): ") +
               trap.description() + QStringLiteral(". No se cambio nada."));
    return false;
  }
  return true;
}

}  // namespace clientwindow
