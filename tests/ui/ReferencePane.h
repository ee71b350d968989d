// The log pane as the dialogs made it before they had their own: a read-only plain-text
// edit wrapping at its width with its vertical scroll bar always on, appended to at its
// end. The log pane's tests draw against it; its benchmark times against it.
#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QTextCursor>
#include <memory>
#include <string_view>

#include "platform/ui/LogView.h"

namespace vesko::test {

inline std::unique_ptr<QPlainTextEdit> ReferencePane() {
  auto pane = std::make_unique<QPlainTextEdit>();
  pane->setUndoRedoEnabled(false);
  pane->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  pane->setReadOnly(true);
  pane->setTabStopDistance(LogTabStop(*pane));
  return pane;
}

// UTF-8 text at the end, continuing its last line.
inline void AppendTo(QPlainTextEdit& pane, std::string_view utf8) {
  QTextCursor end(pane.document());
  end.movePosition(QTextCursor::End);
  end.insertText(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
}

}  // namespace vesko::test
