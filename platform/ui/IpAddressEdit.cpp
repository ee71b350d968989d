/*
 * Builds a sunken frame holding four line edits with dot labels between them, each field held to
 * 0..255 by its validator. The address is packed from the fields, first field highest, and a blank
 * field reads as 0. Focus moves on from a field after three typed digits or a typed dot, and moves
 * back on Backspace in an empty field, through the event filter installed on each field. The paint
 * event only draws the frame, shifted onto whole device pixels.
 */
#include "platform/ui/IpAddressEdit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStringList>
#include <QValidator>
#include <cmath>

namespace vesko {

namespace {

// One field: up to three digits that make at most 255. A key that would make more is
// not taken (an integer validator lets "999" stand as unfinished input, and the
// address would then carry its low byte).
class ByteFieldValidator : public QValidator {
 public:
  using QValidator::QValidator;
  // An empty field is Intermediate, so the operator can clear it. "256" or a fourth digit is
  // Invalid, so that key is refused outright and the field keeps its last good text.
  State validate(QString& input, int&) const override {
    if (input.isEmpty()) return Intermediate;
    if (input.size() > 3) return Invalid;
    for (QChar c : input)
      if (c < QLatin1Char('0') || c > QLatin1Char('9')) return Invalid;
    return input.toUInt() <= 255 ? Acceptable : Invalid;
  }
};

}  // namespace

IpAddressEdit::IpAddressEdit(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 1, 2, 1);
  layout->setSpacing(0);
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      auto* dot = new QLabel(QStringLiteral("."), this);
      dot->setAlignment(Qt::AlignCenter);
      layout->addWidget(dot);
    }
    auto* field = new QLineEdit(this);
    field->setValidator(new ByteFieldValidator(field));
    field->setMaxLength(3);
    field->setAlignment(Qt::AlignCenter);
    field->setFrame(false);
    field->installEventFilter(this);
    layout->addWidget(field, 1);
    fields_[i] = field;
    connect(field, &QLineEdit::textChanged, this, &IpAddressEdit::Changed);
    // Only typing emits textEdited, not setText, so SetAddress and SetText never move the focus.
    // The last field (i == 3) has nowhere to move on to.
    connect(field, &QLineEdit::textEdited, this, [this, i](const QString& t) {
      if (t.size() == 3 && i < 3) {
        fields_[i + 1]->setFocus();
        fields_[i + 1]->selectAll();
      }
    });
  }
  // Focusing the control focuses the first field.
  setFocusProxy(fields_[0]);
  // The gaps around the dot labels are filled with the Base colour, so the row reads as one edit.
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
}

uint32_t IpAddressEdit::Address() const {
  uint32_t address = 0;
  // For example, 192, 168, 0 and 111 pack to 0xC0A8006F. A blank field's toUInt gives 0.
  for (QLineEdit* f : fields_) address = (address << 8) | uint32_t(f->text().toUInt() & 0xFF);
  return address;
}

void IpAddressEdit::SetAddress(uint32_t address) {
  // With i = 0 the shift is 24, which takes the top byte into the first field.
  for (int i = 0; i < 4; ++i) fields_[i]->setText(QString::number((address >> (24 - 8 * i)) & 0xFF));
}

bool IpAddressEdit::IsBlank() const {
  for (QLineEdit* f : fields_)
    if (!f->text().isEmpty()) return false;
  return true;
}

void IpAddressEdit::Clear() {
  for (QLineEdit* f : fields_) f->clear();
}

QString IpAddressEdit::Text() const {
  if (IsBlank()) return {};
  QStringList parts;
  for (QLineEdit* f : fields_) parts << f->text();
  return parts.join(QLatin1Char('.'));
}

bool IpAddressEdit::Accepts(const QString& text, bool blankFields) {
  if (text.isEmpty()) return blankFields;
  const QStringList parts = text.trimmed().split(QLatin1Char('.'));
  if (parts.size() != 4) return false;
  for (const QString& p : parts) {
    bool ok = false;
    unsigned v = p.toUInt(&ok);
    // An empty part passes only with blankFields, so "1..2.3" is taken by default. A non-number
    // part or one over 255 is refused.
    if (p.isEmpty() ? !blankFields : (!ok || v > 255)) return false;
  }
  return true;
}

bool IpAddressEdit::SetText(const QString& text) {
  if (text.isEmpty()) {
    Clear();
    return true;
  }
  if (!Accepts(text)) return false;
  const QStringList parts = text.trimmed().split(QLatin1Char('.'));
  // Reformatting through toUInt drops leading zeros: "010" shows as "10".
  for (int i = 0; i < 4; ++i) fields_[i]->setText(parts[i].isEmpty() ? QString() : QString::number(parts[i].toUInt()));
  return true;
}

void IpAddressEdit::SetReadOnly(bool readOnly) {
  for (QLineEdit* f : fields_) f->setReadOnly(readOnly);
}

void IpAddressEdit::paintEvent(QPaintEvent*) {
  // On a screen that scales by a fraction the control may start part-way into a screen
  // pixel, which is not the control's to paint: the frame's left or top line drawn there
  // would not show. The frame moves on to the control's first whole pixel.
  QPainter p(this);
  const QPointF origin = p.deviceTransform().map(QPointF(0, 0));
  const qreal ratio = devicePixelRatioF();
  // For example, at ratio 1.5 a device x of 10.5 gives (11 - 10.5) / 1.5, about 0.33 logical
  // pixels. The 1e-6 keeps an origin already on a whole pixel from moving a full pixel by rounding
  // noise.
  const auto onto = [ratio](qreal at) { return (std::ceil(at - 1e-6) - at) / ratio; };
  p.translate(onto(origin.x()), onto(origin.y()));
  drawFrame(&p);
}

bool IpAddressEdit::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(e);
  for (int i = 0; i < 4; ++i) {
    if (watched != fields_[i]) continue;
    // In the first three fields a dot is always swallowed, and it moves on only when the field has
    // text. In the last field it reaches the validator, which refuses it.
    if ((key->key() == Qt::Key_Period || key->text() == QLatin1String(".")) && i < 3) {
      if (!fields_[i]->text().isEmpty()) {
        fields_[i + 1]->setFocus();
        fields_[i + 1]->selectAll();
      }
      return true;
    }
    // Moves back without deleting, leaving the cursor at the end of the previous field.
    if (key->key() == Qt::Key_Backspace && fields_[i]->text().isEmpty() && i > 0) {
      fields_[i - 1]->setFocus();
      fields_[i - 1]->end(false);
      return true;
    }
  }
  return false;
}

}  // namespace vesko
