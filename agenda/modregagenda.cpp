// The personal note editor ModRegAgenda: a note's time, text and done mark,
// stored in NotaAgenda.
#include "agenda/modregagenda.h"

#include "agenda/agendastore.h"
#include "platform/db/transaction.h"

#include "agenda/fagenda.h"
#include "foundation/appstate.h"
#include "foundation/textosventanas.h"
#include "foundation/windowtable.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/db/db.h"
#include "platform/db/transaction.h"
#include "platform/ui/dialogs.h"

#include <cmath>

namespace agenda {

namespace {

const QString kPrivat = QStringLiteral("PRIVAT");
const QString kNada = QStringLiteral("?");

// The editor treats "?" as a stored "no value", so a text of just "?" counts as empty here and is
// never written as if it were content.
bool conValor(const QString& t) { return !t.isEmpty() && t != kNada; }

// What the concept field holds (its size in the table; 255 when it cannot
// be read).
int largoConcepto() {
  base::ErrorTrap trap;
  const int largo = trap.value(
      [] {
        return foundation::app().BaseDatos.TableDefs()[QStringLiteral("NotaAgenda")].Fields()[QStringLiteral(
            "Producto")].Size();
      },
      0);
  // A failed read arrives as 0, and a size of 0 or less would let nothing be typed, so both fall
  // back to 255.
  return largo > 0 ? largo : 255;
}

// The text after an edit that made it longer than maximo: the part the edit
// put in is cut so that the whole fits, as a box with a length limit does
// (what was there before stays). The cursor's place after it in *cursor.
QString recortado(const QString& antes, const QString& ahora, int maximo, int* cursor) {
  // The edit is located by comparison: the longest common start, then the longest common end, and
  // what lies between was put in. With maximo 5, "abcd" changed to "abXYZcd" gives prefijo 2,
  // sufijo 2 and puesto "XYZ"; cabe is 1, so the result is "abXcd" with the cursor at 3.
  qsizetype prefijo = 0;
  while (prefijo < antes.size() && prefijo < ahora.size() && antes[prefijo] == ahora[prefijo]) ++prefijo;
  qsizetype sufijo = 0;
  // Subtracting prefijo keeps the two parts from overlapping when letters repeat: from "aa" to
  // "aaa" the prefix takes 2 and the suffix must stay 0.
  while (sufijo < antes.size() - prefijo && sufijo < ahora.size() - prefijo &&
         antes[antes.size() - 1 - sufijo] == ahora[ahora.size() - 1 - sufijo])
    ++sufijo;
  const QString puesto = ahora.mid(prefijo, ahora.size() - prefijo - sufijo);
  const qsizetype cabe = qMax<qsizetype>(0, maximo - prefijo - sufijo);
  QString resultado = ahora.left(prefijo) + puesto.left(cabe) + ahora.right(sufijo);
  if (resultado.size() > maximo) resultado = resultado.left(maximo);  // what was there was too long already
  *cursor = int(qMin<qsizetype>(prefijo + qMin(cabe, puesto.size()), resultado.size()));
  return resultado;
}
// Val reads the leading number and gives 0 for a text without one, so a blank hour or minute cell
// counts as 0.
int numero(const QString& t) { return int(std::lround(base::Val(t))); }

}  // namespace

ModRegAgenda::ModRegAgenda(FAgenda& agenda) : Form("ModRegAgenda"), agenda_(agenda) {
  setBorderStyle(ui::vbFixedDialog);
  setControlBox(false);
  setStartUpPosition(ui::vbStartUpOwner);
  setFont(ui::Font{QStringLiteral("Tahoma"), 8.25});
  Move(0, 0, 6600, 5900);
  setCaption(QStringLiteral("Tarea"));
  TEmpresa.Move(120, 120, 4200, 255);
  TEmpresa.setFontBold(true);
  TEmpresa.setCaption(QStringLiteral("Empresa"));
  TDelegacion.Move(4320, 120, 2000, 255);
  TDelegacion.setCaption(QStringLiteral("Delegacion"));
  TSector.Move(120, 420, 4200, 255);
  TSector.setCaption(QStringLiteral("Sector"));
  Label1.Move(4320, 420, 2000, 255);
  Label1.setCaption(QStringLiteral("Fecha nota"));
  FNota.Move(4320, 700, 2000, 255);
  Frame2.Move(120, 1020, 6240, 4380);
  Frame2.setCaption(QStringLiteral("Datos de Tarea"));
  Label2.Move(120, 300, 3000, 255);
  Label2.setCaption(QStringLiteral("Contacto"));
  TContacto.Move(120, 560, 5980, 315);
  TContacto.setMaxLength(200);
  Label3.Move(120, 960, 3000, 255);
  Label3.setCaption(QStringLiteral("Concepto"));
  TConcepto.Move(120, 1220, 5980, 615);
  LDescripcion.Move(120, 1920, 3000, 255);
  LDescripcion.setCaption(QStringLiteral("Descripción"));
  TDescripcion.Move(120, 2180, 5980, 1500);
  BAceptar.Move(3400, 3820, 1300, 375);
  BAceptar.setCaption(QStringLiteral("Aceptar"));
  BAceptar.setDefault(true);
  BCancelar.Move(4800, 3820, 1300, 375);
  BCancelar.setCaption(QStringLiteral("Cancelar"));
  BCancelar.setCancel(true);

  BAceptar.Click = [this] { BAceptar_Click(); };
  BCancelar.Click = [this] { BCancelar_Click(); };
  // Form_Load's setText on this box also relies on this handler, which keeps concepto_ in step
  // with the box.
  TConcepto.Change = [this] { TConcepto_Change(); };
}

// The agenda's current row decides the mode: a row with text is an existing note (Tag "0"), an
// empty one a new note (Tag "1"). BAceptar_Click reads the Tag to choose between editing and
// adding, and reuses fila_, nota_ and fechaNota_ as set here.
void ModRegAgenda::Form_Load() {
  base::ErrorTrap trap;
  trap.run([&] { foundation::TextosModRegAgenda(*this); });
  ui::RecordGrid& g = agenda_.GHoras;
  fila_ = g.Row();
  if (!g.TextMatrix(fila_, kColTexto).isEmpty()) {
    setTag(QStringLiteral("0"));
    TConcepto.setText(g.TextMatrix(fila_, kColTexto));
    // An error while looking the note up is trapped and leaves nota_ closed, which the next test
    // handles like a note that is gone.
    trap.run([&] { nota_ = RegistroDeFila(g, fila_, agenda_.CGestor.Text()); });
    if (!nota_.isOpen()) {
      // Deleted or changed at another workstation meanwhile.
      Unload();
      return;
    }
    trap.run([&] {
      fechaNota_ = nota_[QStringLiteral("Fecha")].Value();
      FNota.setCaption(fechaNota_.isNull() ? QString() : fechaNota_.toDate().general());
      TContacto.setText(nota_[QStringLiteral("P_Contacto")].Value().text());
      TDescripcion.setText(nota_[QStringLiteral("Info")].Value().text());
      TEmpresa.setCaption(QStringLiteral("Nota para el Gestor ") + nota_[QStringLiteral("Gestor")].Value().text());
    });
  } else {
    TEmpresa.setCaption(QStringLiteral("Nota para el Gestor : ") + agenda_.CGestor.Text());
    TDelegacion.setCaption(QString());
    TDelegacion.setLeft(TEmpresa.Left() + TEmpresa.Width());
    TSector.setCaption(QString());
    TConcepto.setText(QString());
    TDescripcion.setText(QString());
    const base::Date ahora = base::Date::now();
    // The creation moment is taken once, when the window opens; saving writes this same value to
    // Fecha however long the typing takes.
    fechaNota_ = base::Variant(ahora);
    FNota.setCaption(ahora.general());
    setTag(QStringLiteral("1"));
  }
  // Sets the button's first state explicitly, since a new note starts with an empty concept and
  // Aceptar must wait for text.
  BAceptar.setEnabled(!TConcepto.Text().isEmpty());
}

// concepto_ is the last text accepted and serves as the "before" when a longer one has to be cut.
// The setText in the cut branch re-enters this method with a text that fits; that inner call
// updates concepto_ and the button, so the outer one just places the cursor and returns.
void ModRegAgenda::TConcepto_Change() {
  // The box takes no more than the field holds.
  const int maximo = largoConcepto();
  if (TConcepto.Text().size() > maximo) {
    int cursor = 0;
    const QString cabe = recortado(concepto_, TConcepto.Text(), maximo, &cursor);
    TConcepto.setText(cabe);  // changes the text again, within the limit
    TConcepto.setSelStart(cursor);
    return;
  }
  concepto_ = TConcepto.Text();
  BAceptar.setEnabled(!TConcepto.Text().isEmpty());
}

void ModRegAgenda::BCancelar_Click() { Unload(); }

// Saves in three stages: the table inside a transaction, then the calendar, then the agenda's row.
// A failure in the first returns before the other two, with the window still open and the typed
// texts kept.
void ModRegAgenda::BAceptar_Click() {
  foundation::AppState& s = foundation::app();
  const QString concepto = TConcepto.Text();
  const QString contacto = TContacto.Text();
  if (concepto.isEmpty() || contacto.isEmpty()) {
    ui::MsgBox(QStringLiteral("Debe rellenar al menos los campos <Concepto> y <Contacto>"), ui::vbOKOnly);
    return;
  }
  QString descripcion = TDescripcion.Text();
  if (descripcion.isEmpty()) descripcion = kNada;
  ui::RecordGrid& g = agenda_.GHoras;
  const base::Date dia = agenda_.Meses.Value().datePart();
  const int hora = numero(g.TextMatrix(fila_, kColHora));
  const int minuto = numero(g.TextMatrix(fila_, kColMinutos));
  // The due time is the day chosen in the agenda plus the row's slot: hour 10 and minute 30 add
  // 37800 seconds, giving 10:30:00.
  base::Date vence = dia.addSeconds(hora * 3600 + minuto * 60);
  const bool nueva = Tag() == QLatin1String("1");
  base::Variant anterior;
  QString gestorAnterior;
  if (!nueva) {
    // The old manager and due time are taken before the write, because the calendar call below
    // needs them once the record holds the new ones.
    gestorAnterior = nota_[QStringLiteral("Gestor")].Value().text();
    // Still in its slot of that day: the note keeps its time to the second.
    anterior = nota_[QStringLiteral("FechaV")].Value();
    if (anterior.type() == base::VarType::Date) {
      const base::Date a = anterior.toDate();
      // Slots are half hours, so minutes are compared by half. A note due at 10:42:15 opened from
      // the 10:30 slot keeps 10:42:15; with the 11:00 slot it would become 11:00:00.
      if (a.datePart() == dia && a.hour() == hora && (a.minute() >= 30) == (minuto >= 30)) vence = a;
    }
  }
  base::ErrorTrap trap;
  qint64 clave = -1;
  // An edited note is written only while it is still the note the agenda
  // showed: another workstation may have changed or deleted it since, and
  // given its row number to another note.
  bool cambiada = false;
  const bool guardado = trap.run([&] {
    // The guard undoes the work unless commit is reached, so an error or early return in between
    // leaves the table as it was.
    db::TransactionGuard transaccion(s.BaseDatos);
    // The rowid = -1 condition is there to open an empty set that serves just for adding.
    db::Recordset rs = nueva ? s.BaseDatos.OpenRecordset(QStringLiteral("SELECT * FROM NotaAgenda WHERE rowid = -1"),
                                                         db::dbOpenDynaset)
                             : EntradaMostrada(s.BaseDatos, EntradaDeFila(g, fila_, agenda_.CGestor.Text()));
    if (!rs.isOpen()) {
      cambiada = true;
      return;  // rolled back: nothing written
    }
    if (nueva) {
      rs.AddNew();
      // The "?" marks come first because the conValor tests below skip fields without a value,
      // which would otherwise stay unset in a new record.
      rs[QStringLiteral("P_Contacto")].setValue(base::Variant(kNada));
      rs[QStringLiteral("Info")].setValue(base::Variant(kNada));
      rs[QStringLiteral("Producto")].setValue(base::Variant(kNada));
    } else {
      rs.Edit();
    }
    if (conValor(contacto)) rs[QStringLiteral("P_Contacto")].setValue(base::Variant(contacto));
    if (conValor(descripcion)) rs[QStringLiteral("Info")].setValue(base::Variant(descripcion));
    rs[QStringLiteral("Empresa")].setValue(base::Variant(kPrivat));
    rs[QStringLiteral("Delegacion")].setValue(base::Variant(kPrivat));
    rs[QStringLiteral("Producto")].setValue(base::Variant(kNada));
    if (conValor(concepto)) rs[QStringLiteral("Producto")].setValue(base::Variant(concepto));
    rs[QStringLiteral("FechaV")].setValue(base::Variant(vence));
    rs[QStringLiteral("Gestor")].setValue(base::Variant(agenda_.CGestor.Text()));
    rs[QStringLiteral("Fecha")].setValue(fechaNota_);
    rs.Update();
    if (nueva) {
      // After Update the added record is not the current one; going to LastModified makes RowId
      // answer the new note's number.
      rs.setBookmark(rs.LastModified());
      clave = rs.RowId();
    } else {
      clave = rs.RowId();
    }
    transaccion.commit();
  });
  // This comes before the guardado test: leaving the lambda early raises no error, so guardado
  // alone would not reveal that nothing was written.
  if (cambiada) {
    ui::MsgBox(QString::fromUtf8("Otro puesto ha cambiado o borrado este apunte mientras usted lo editaba; no se ha "
                                 "guardado su cambio."),
               ui::vbOKOnly + ui::vbExclamation);
    return;
  }
  if (!guardado) {
    ui::MsgBox(QStringLiteral("No se ha podido guardar el apunte: ") + trap.description(),
               ui::vbOKOnly + ui::vbExclamation);
    return;
  }
  // The calendar follows a note that moved.
  if (!nueva && !(anterior.type() == base::VarType::Date && anterior.toDate() == vence)) {
    foundation::AvisoOutlook aviso;
    aviso.modo = 0;
    // 255 for sector and tab matches the "255|255|" with which MarcaNota begins a note's marker.
    aviso.sector = 255;
    aviso.apartado = 255;
    aviso.nuevaFecha = base::Variant(vence);
    aviso.vencimiento = anterior;
    aviso.nuevaFechaRegistro = fechaNota_;
    aviso.fechaRegistro = fechaNota_;
    aviso.empresa = aviso.delegacion = aviso.nuevaEmpresa = aviso.nuevaDelegacion = kPrivat;
    aviso.gestor = gestorAnterior;
    foundation::ModificarAvisoOutlook(aviso);
  }
  g.setTextMatrix(fila_, kColTexto, conValor(concepto) ? concepto : kNada);
  g.setTextMatrix(fila_, kColVence, vence.general());
  g.setTextMatrix(fila_, kColPosicion, kPrivat);
  g.setTextMatrix(fila_, kColFecha, QString());
  // The row's key is rebuilt from the row number just saved, so a slot that was empty now refers
  // to its new note.
  g.setTextMatrix(fila_, kColClave, ClaveRegistro(QStringLiteral("NotaAgenda"), clave));
  agenda_.PrivDetalles(fila_);
  nota_ = db::Recordset();
  Unload();
}

}  // namespace agenda
