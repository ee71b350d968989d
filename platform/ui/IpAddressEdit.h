// An IPv4 address input: four fields of 0..255 separated by dots. Fields may be blank;
// a blank field counts as 0 in the address. Typing a dot, or a third digit, moves on
// to the next field; Backspace in an empty field moves back.
#pragma once

#include <QFrame>
#include <array>
#include <cstdint>

class QLineEdit;

namespace vesko {

class IpAddressEdit : public QFrame {
  Q_OBJECT

 public:
  explicit IpAddressEdit(QWidget* parent = nullptr);

  // Host order: 192.168.0.111 is 0xC0A8006F.
  uint32_t Address() const;
  void SetAddress(uint32_t address);
  // True when every field is blank.
  bool IsBlank() const;
  void Clear();
  // Dotted text, blank fields left empty; "" when every field is blank.
  QString Text() const;
  // Takes a dotted address; false (and nothing changes) when it is not one.
  bool SetText(const QString& text);
  // Whether SetText takes text ("" clears the fields, and is taken). Without
  // blankFields, every field must hold a number (and "" is refused).
  static bool Accepts(const QString& text, bool blankFields = true);
  void SetReadOnly(bool readOnly);
  QLineEdit* Field(int i) const { return fields_[i]; }

 signals:
  // Any field changed, by the operator or by a call.
  void Changed();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  std::array<QLineEdit*, 4> fields_{};
};

}  // namespace vesko
