// Every text of every window is drawn whole: each static text and button caption of each
// dialog template fits its rectangle in the font the dialog draws with, so does each
// drop-down entry beside its arrow, every character the program shows (template texts,
// log lines, message boxes) has a glyph in the fonts it draws with, and a read-only edit
// looks read-only.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainterPath>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRawFont>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "console/AboutDlg.h"
#include "console/MainDialogTemplate.h"
#include "dialogs/calib/AccuracyCalibrate.h"
#include "dialogs/factory/FactoryTest.h"
#include "dialogs/param/LaserParamTemplate.h"
#include "dialogs/update/SoftUpdateTemplate.h"
#include "dialogs/wireless/DealWireConfig.h"
#include "platform/ui/AppFont.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/IpAddressEdit.h"
#include "tests/ui/EveryWindow.h"
#include "zones/ZoneDialogTemplate.h"

namespace vesko {
namespace {

using test::EveryWindow;
using test::Window;

// The part of a control its caption is drawn in, as its style lays it out; empty for a
// control that shows no caption of its own.
QRect CaptionRoom(QWidget* w) {
  QStyle* style = w->style();
  if (auto* label = qobject_cast<QLabel*>(w)) return label->contentsRect();
  if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    QStyleOptionButton o;
    o.initFrom(button);
    o.text = button->text();
    const auto part = qobject_cast<QCheckBox*>(w)      ? QStyle::SE_CheckBoxContents
                      : qobject_cast<QRadioButton*>(w) ? QStyle::SE_RadioButtonContents
                                                       : QStyle::SE_PushButtonContents;
    return style->subElementRect(part, &o, button);
  }
  if (auto* box = qobject_cast<QGroupBox*>(w)) {
    QStyleOptionGroupBox o;
    o.initFrom(box);
    o.text = box->title();
    o.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    o.textAlignment = box->alignment();
    const QRect label = style->subControlRect(QStyle::CC_GroupBox, &o, QStyle::SC_GroupBoxLabel, box);
    // The title sits on the frame's top edge, with the same margin at both ends.
    return {label.left(), label.top(), box->width() - 2 * label.left(), label.height()};
  }
  return {};
}

TEST(WindowTexts, EveryCaptionFitsItsControlInTheDialogsFont) {
  for (Window& win : EveryWindow()) {
    Dialog d(win.tpl);
    ASSERT_TRUE(d.Create()) << win.name;
    const std::vector<ControlTemplate>& controls = d.Template().controls;
    for (std::size_t i = 0; i < controls.size(); ++i) {
      const ControlTemplate& c = controls[i];
      // Created hidden and without an id, nothing can ever show it.
      if (!c.visible && (c.id < 0 || c.id == 0xFFFF)) continue;
      QWidget* w = d.ControlAt(i);
      ASSERT_NE(w, nullptr) << win.name << " " << i;
      const QRect room = CaptionRoom(w);
      if (c.caption.empty() || room.isNull()) continue;
      const QFontMetrics fm(w->font());
      const QStringList lines = QString::fromStdString(c.caption).split('\n');
      int width = 0;
      for (const QString& line : lines) width = std::max(width, fm.horizontalAdvance(line));
      const int height = int(lines.size()) * fm.height();
      EXPECT_TRUE(width <= room.width() && height <= room.height())
          << win.name << ": control " << c.id << " \"" << c.caption << "\" needs " << width << " x " << height
          << " px, its " << c.rect.w << " x " << c.rect.h << " dialog units give " << room.width() << " x "
          << room.height();
    }
    d.EndDialog(kIdCancel);
  }
}

// A drop-down shows its chosen entry in the room beside its arrow: every entry of every
// template's drop-down fits there whole, as the style draws the closed box.
TEST(WindowTexts, EveryDropDownEntryFitsBesideItsArrow) {
  for (Window& win : EveryWindow()) {
    Dialog d(win.tpl);
    ASSERT_TRUE(d.Create()) << win.name;
    const std::vector<ControlTemplate>& controls = d.Template().controls;
    for (std::size_t i = 0; i < controls.size(); ++i) {
      auto* combo = qobject_cast<QComboBox*>(d.ControlAt(i));
      if (!combo) continue;
      QStyleOptionComboBox o;
      o.initFrom(combo);
      o.editable = combo->isEditable();
      o.frame = combo->hasFrame();
      // The label is drawn a pixel in from either side of the edit field.
      const QRect room =
          combo->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, combo).adjusted(1, 0, -1, 0);
      const QFontMetrics fm(combo->font());
      for (const std::string& e : controls[i].entries) {
        const int width = fm.horizontalAdvance(QString::fromStdString(e));
        EXPECT_LE(width, room.width()) << win.name << ": drop-down " << controls[i].id << " \"" << e << "\" needs "
                                       << width << " px beside its arrow, its " << controls[i].rect.w
                                       << " dialog units leave " << room.width();
      }
    }
    d.EndDialog(kIdCancel);
  }
}

// The part of a single-line edit its text is shown in.
QRect EditTextRoom(QLineEdit* edit) {
  QStyleOptionFrame o;
  o.initFrom(edit);
  o.lineWidth = edit->hasFrame() ? 1 : 0;
  // QLineEdit keeps two pixels free at either side of its text.
  return edit->style()
      ->subElementRect(QStyle::SE_LineEditContents, &o, edit)
      .marginsRemoved(edit->textMargins())
      .adjusted(2, 0, -2, 0);
}

// What the program writes into the controls it shows while it runs, at its longest: the
// values replies can carry (signed fields at their most negative), the verdicts of an
// upgrade, the wireless addresses. Each is shown whole, in an edit's text area or a
// caption's room, except the calibration values marked too long: a 32-bit value at its
// extreme is wider than those edits, which then show the start of it, the sign and the
// leading digits, as an edit shows a text set into it. (Controls that stay hidden, such as
// the parameter window's status edits and the main window's parked ones, are left out.)
TEST(WindowTexts, EveryTextWrittenWhileRunningFitsOrShowsItsStart) {
  struct Row {
    const char* window;
    std::vector<int> ids;
    std::string text;
    bool tooLong = false;
  };
  const std::string i32 = "-2147483648", i16 = "-32768";
  const std::vector<Row> rows = {
      // Main window: basic and communication settings, the playback's counters.
      {"main", {1385, 1386}, "-327.68"},
      {"main", {1380, 1413}, i32},
      {"main", {1417}, "65535"},
      {"main", {1158, 1159}, "127"},
      // Calibration window: eight characters fit its edits; a 32-bit extreme does not.
      {"calibration", {1122, 1123, 1360, 1361, 1373, 1124, 1125, 1126, 1362, 1363}, "-2147483"},
      {"calibration", {1122, 1123, 1360, 1361, 1373, 1124, 1125, 1126, 1362, 1363}, i32, true},
      {"calibration", {1324}, "42949.67"},  // millivolts shown as volts
      {"calibration", {1324}, "4294967.29", true},
      {"calibration", {1331, 1332}, i16},
      // Wireless window: the linked device, the device picked from the list.
      {"wireless", {1477}, "dd dd dd dd dd "},
      {"wireless", {1478}, "dddddddddd"},
      // Zone editor: the coordinates read back.
      {"zone editor", {1342, 1343, 1346, 1347, 1350, 1351}, i16},
      // Upgrade window: the verdicts of a pass.
      {"upgrade", {1260}, "传输完毕，请勿断电，等待设备更新，大概40s时间。。。。。。\n"},
      {"upgrade", {1260}, "回复超时，本次更新程序可能失败~~~~(>_<)~~~~ ！！\n"},
      {"upgrade", {1260}, "本次更新传输的程序文件没有正确写入Flash！\n"},
      {"upgrade", {1260}, "本次更新程序成功，设备请重新上电O(∩_∩)O！\n"},
  };
  int cut = 0;
  for (Window& win : EveryWindow()) {
    Dialog d(win.tpl);
    ASSERT_TRUE(d.Create()) << win.name;
    d.show();
    for (const Row& row : rows) {
      if (std::string(row.window) != win.name) continue;
      for (int id : row.ids) {
        const std::string where = std::string(win.name) + ": control " + std::to_string(id) + " \"" + row.text + "\"";
        QWidget* w = d.Control(id);
        ASSERT_NE(w, nullptr) << where;
        ASSERT_TRUE(w->isVisible()) << where;
        d.SetText(id, row.text);
        auto* edit = qobject_cast<QLineEdit*>(w);
        const QRect room = edit ? EditTextRoom(edit) : CaptionRoom(w);
        // A line edit shows a line break as a blank.
        const QString shown = QString::fromStdString(row.text).trimmed();
        const QFontMetrics fm(w->font());
        const int width = fm.horizontalAdvance(shown);
        const bool fits = width <= room.width() && fm.height() <= room.height();
        EXPECT_EQ(fits, !row.tooLong) << where << " needs " << width << " x " << fm.height() << " px, has "
                                      << room.width() << " x " << room.height();
        if (!edit) continue;
        // QLineEdit scrolls as it paints: the character drawn at the left of the text area.
        w->grab();
        EXPECT_EQ(edit->cursorPositionAt(QPoint(room.left() + 1, room.center().y())), 0) << where << " is cut at its start";
        cut += !fits;
      }
    }
    d.EndDialog(kIdCancel);
  }
  EXPECT_EQ(cut, 11);
}

// Calls fn with every control of every window, each window made as it starts.
template <class Fn>
void ForEachControl(Fn fn) {
  for (const Window& win : EveryWindow()) {
    Dialog d(win.tpl);
    ASSERT_TRUE(d.Create()) << win.name;
    const std::vector<ControlTemplate>& controls = d.Template().controls;
    for (std::size_t i = 0; i < controls.size(); ++i) fn(win, controls[i], d.ControlAt(i));
    d.EndDialog(kIdCancel);
  }
}

// An address control shows each of its four numbers whole: "255" fits each field as the
// control lays its fields out in its rectangle.
TEST(WindowTexts, EveryAddressFieldShowsThreeDigits) {
  ForEachControl([](const Window& win, const ControlTemplate& c, QWidget* w) {
    auto* ip = qobject_cast<IpAddressEdit*>(w);
    if (!ip) return;
    ip->SetAddress(0xFFFFFFFF);
    ip->layout()->activate();
    for (int f = 0; f < 4; ++f) {
      QLineEdit* field = ip->Field(f);
      const QRect room = EditTextRoom(field);
      const QFontMetrics fm(field->font());
      EXPECT_TRUE(fm.horizontalAdvance(field->text()) <= room.width() && fm.height() <= field->height())
          << win.name << ": address " << c.id << " field " << f << " needs " << fm.horizontalAdvance(field->text())
          << " x " << fm.height() << " px, has " << room.width() << " x " << field->height();
    }
  });
}

// A label drawn over a group box's frame has the frame's line through its text: each
// label's text lies wholly inside or wholly outside every group box of its window.
TEST(WindowTexts, NoLabelTextLiesOnAGroupFrame) {
  for (Window& win : EveryWindow()) {
    Dialog d(win.tpl);
    ASSERT_TRUE(d.Create()) << win.name;
    const std::vector<ControlTemplate>& controls = d.Template().controls;
    std::vector<QGroupBox*> boxes;
    for (std::size_t i = 0; i < controls.size(); ++i)
      if (auto* box = qobject_cast<QGroupBox*>(d.ControlAt(i)); box && controls[i].visible) boxes.push_back(box);
    for (std::size_t i = 0; i < controls.size(); ++i) {
      auto* label = qobject_cast<QLabel*>(d.ControlAt(i));
      if (!label || !controls[i].visible || label->text().isEmpty()) continue;
      const QRect text = label->style()
                             ->itemTextRect(label->fontMetrics(), label->contentsRect(), int(label->alignment()),
                                            true, label->text())
                             .translated(label->pos());
      for (QGroupBox* box : boxes) {
        // The frame's line runs along the box's edges, the title's middle at the top.
        const QRect frame = box->geometry();
        const QRect inside = frame.adjusted(1, box->fontMetrics().height(), -1, -1);
        EXPECT_TRUE(!text.intersects(frame) || inside.contains(text))
            << win.name << ": \"" << controls[i].caption << "\" drawn at " << text.x() << "," << text.y() << " "
            << text.width() << " x " << text.height() << " lies on the frame of the group \""
            << box->title().toStdString() << "\" at " << frame.x() << "," << frame.y() << " " << frame.width()
            << " x " << frame.height();
      }
    }
    d.EndDialog(kIdCancel);
  }
}

// A group's title stands where its template puts it: in the middle of the top edge
// when the template centres it, else at the left.
TEST(WindowTexts, GroupTitlesStandWhereTheirTemplatesPutThem) {
  int centred = 0;
  ForEachControl([&](const Window& win, const ControlTemplate& c, QWidget* w) {
    auto* box = qobject_cast<QGroupBox*>(w);
    if (!box || box->title().isEmpty()) return;
    QStyleOptionGroupBox o;
    o.initFrom(box);
    o.text = box->title();
    o.textAlignment = box->alignment();
    o.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    const QRect title = box->style()->subControlRect(QStyle::CC_GroupBox, &o, QStyle::SC_GroupBoxLabel, box);
    const std::string where = std::string(win.name) + ": \"" + c.caption + "\"";
    if (c.captionCentred) {
      ++centred;
      EXPECT_LE(std::abs(title.center().x() - box->rect().center().x()), 1) << where;
    } else {
      EXPECT_LT(title.left(), box->width() / 8) << where;
    }
  });
  EXPECT_EQ(centred, 3);  // the factory test's three groups
}

// Every framed control shows its frame on all four sides, also on a screen that scales
// the window by a fraction (a control then starts part-way into a screen pixel). Run
// again at such scales (tests/CMakeLists.txt). Scrolled panes are left out: their frame
// lies under their scroll bars and page, which the toolkit lays out.
TEST(WindowTexts, EveryFramedControlShowsItsWholeFrame) {
  int framed = 0;
  for (Window& win : EveryWindow()) {
    Dialog d(win.tpl);
    ASSERT_TRUE(d.Create()) << win.name;
    const QImage shown = d.grab().toImage();
    const qreal ratio = shown.devicePixelRatio();
    const std::vector<ControlTemplate>& controls = d.Template().controls;
    for (std::size_t i = 0; i < controls.size(); ++i) {
      auto* frame = qobject_cast<QFrame*>(d.ControlAt(i));
      if (!frame || !controls[i].visible || qobject_cast<QLabel*>(frame) || qobject_cast<QAbstractScrollArea*>(frame) ||
          frame->frameWidth() == 0)
        continue;
      ++framed;
      // The frame's line is darker than the window's face and the control's ground.
      const int light = std::min(qGray(d.palette().color(QPalette::Window).rgb()),
                                 qGray(frame->palette().color(frame->backgroundRole()).rgb()));
      const QRectF box(QPointF(frame->mapTo(&d, QPoint())) * ratio, QSizeF(frame->size()) * ratio);
      const int depth = int(std::ceil(frame->frameWidth() * ratio)) + 1;  // from each edge inwards
      const int cx = int(box.center().x()), cy = int(box.center().y());
      const auto lined = [&](int from, int step, bool across) {
        for (int k = 0; k < depth; ++k) {
          const int v = from + k * step;
          if (qGray(across ? shown.pixel(v, cy) : shown.pixel(cx, v)) < light - 16) return true;
        }
        return false;
      };
      const int left = int(std::floor(box.left())), top = int(std::floor(box.top()));
      const int right = int(std::ceil(box.right())) - 1, bottom = int(std::ceil(box.bottom())) - 1;
      const bool sides[] = {lined(left, 1, true), lined(top, 1, false), lined(right, -1, true), lined(bottom, -1, false)};
      EXPECT_TRUE(sides[0] && sides[1] && sides[2] && sides[3])
          << win.name << ": control " << controls[i].id << " (" << frame->metaObject()->className() << ") at "
          << box.x() << "," << box.y() << " shows its frame left " << sides[0] << " top " << sides[1] << " right "
          << sides[2] << " bottom " << sides[3];
    }
    d.EndDialog(kIdCancel);
  }
  EXPECT_EQ(framed, 4);  // the address controls (two in the main window, one in the parameter dialog), the chart's frame
}

// A read-only edit is drawn on the window's face, as the desktop draws one, so that the
// operator tells it from the edits that take input, which keep their own ground.
TEST(WindowTexts, ReadOnlyEditsStandOnTheWindowsFace) {
  int readOnly = 0;
  ForEachControl([&](const Window& win, const ControlTemplate& c, QWidget* w) {
    if (c.kind != ControlKind::Edit || !c.visible || !c.enabled) return;
    const QRgb face = w->window()->palette().color(QPalette::Window).rgb();
    // Every edit starts empty: its middle shows the ground it is drawn on.
    const QRgb ground = w->grab().toImage().pixel(w->width() / 2, w->height() / 2);
    if (c.readOnly) {
      ++readOnly;
      EXPECT_EQ(ground, face) << win.name << ": read-only edit " << c.id << " drawn on " << QColor(ground).name().toStdString();
    } else {
      EXPECT_NE(ground, face) << win.name << ": edit " << c.id << " looks read-only";
    }
  });
  EXPECT_EQ(readOnly, 9);  // the zone editor's six read-back edits, the wireless address, the upgrade's two
}

// A multi-line edit whose template gives it a vertical scroll bar shows the bar from the
// start, its text wrapped beside it, and keeps it however short the text.
TEST(WindowTexts, MultiLineEditsShowTheScrollBarsTheirTemplatesGiveThem) {
  int edits = 0;
  ForEachControl([&](const Window& win, const ControlTemplate& c, QWidget* w) {
    auto* edit = qobject_cast<QPlainTextEdit*>(w);
    if (c.kind != ControlKind::Edit || !edit) return;
    ++edits;
    for (const char* text : {"", "D:/firmware/vesko.bin"}) {
      edit->setPlainText(QString::fromUtf8(text));
      edit->grab();  // lays the edit out as it is shown
      EXPECT_EQ(edit->verticalScrollBar()->isVisibleTo(edit), c.vScroll)
          << win.name << ": edit " << c.id << " with \"" << text << "\"";
    }
  });
  EXPECT_EQ(edits, 1);  // the upgrade's file path
}

// A push button its template makes the dialog's default is drawn as the default, unlike
// a plain button of its size and caption; every other button is drawn plain.
TEST(WindowTexts, DefaultButtonsAreDrawnAsTheDefault) {
  int defaults = 0;
  ForEachControl([&](const Window& win, const ControlTemplate& c, QWidget* w) {
    auto* button = qobject_cast<QPushButton*>(w);
    if (!button || !c.visible) return;
    QPushButton plain(button->text(), button->parentWidget());
    plain.setAutoDefault(false);
    plain.setEnabled(button->isEnabled());
    plain.setGeometry(button->geometry());
    const bool drawnPlain = button->grab().toImage() == plain.grab().toImage();
    defaults += c.defaultButton;
    EXPECT_EQ(drawnPlain, !c.defaultButton) << win.name << ": button " << c.id << " \"" << c.caption << "\"";
  });
  EXPECT_EQ(defaults, 1);  // the about box's "确定"
}

// Whether the font draws the character. Of the font's families, the first that maps the
// character draws it, as the text layout picks its face; a face that maps it to an empty
// outline shows nothing (meant only for blanks), and a family that is not installed
// plays no part.
bool Draws(const QFont& font, char32_t c) {
  const QString text = QString::fromUcs4(&c, 1);
  for (const QString& family : font.families()) {
    QFont face(font);
    face.setFamilies({family});
    const QRawFont raw = QRawFont::fromFont(face);
    if (!raw.isValid() || raw.familyName() != family || !raw.supportsCharacter(c)) continue;
    const QList<quint32> glyphs = raw.glyphIndexesForString(text);
    return !glyphs.isEmpty() && glyphs[0] != 0 && (QChar::isSpace(c) || !raw.pathForGlyph(glyphs[0]).isEmpty());
  }
  return false;
}

// The characters of the program's string literals (comments left out), from every folder
// the program is built from: its log lines, message boxes and window texts, whatever
// code writes them. Each with a place it was seen.
std::map<char32_t, std::string> ProgramTextCharacters() {
  namespace fs = std::filesystem;
  std::map<char32_t, std::string> seen;
  for (const char* folder : {"platform", "protocol", "link", "files", "zones", "dialogs", "console", "app"}) {
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(VESKO_SOURCE_DIR) / folder)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      QFile file(QString::fromStdString(entry.path().string()));
      if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << entry.path();
        continue;
      }
      const QString src = QString::fromUtf8(file.readAll());
      enum { Code, LineComment, BlockComment, String, Char } state = Code;
      for (qsizetype i = 0; i < src.size(); ++i) {
        const QChar ch = src[i];
        const QChar next = i + 1 < src.size() ? src[i + 1] : QChar();
        switch (state) {
          case Code:
            if (ch == '/' && next == '/') state = LineComment;
            else if (ch == '/' && next == '*') state = BlockComment, ++i;
            else if (ch == '"') state = String;
            else if (ch == '\'') state = Char;
            break;
          case LineComment:
            if (ch == '\n') state = Code;
            break;
          case BlockComment:
            if (ch == '*' && next == '/') state = Code, ++i;
            break;
          case String:
          case Char:
            if (ch == '\\') ++i;
            else if ((state == String && ch == '"') || (state == Char && ch == '\'') || ch == '\n') state = Code;
            else if (state == String && ch.unicode() >= 0x80) {
              char32_t c = ch.unicode();
              if (ch.isHighSurrogate() && next.isLowSurrogate()) c = QChar::surrogateToUcs4(ch, next), ++i;
              seen.try_emplace(c, entry.path().filename().string());
            }
            break;
        }
      }
    }
  }
  return seen;
}

TEST(WindowTexts, EveryCharacterShownHasAGlyph) {
  // The console's face is installed (deps.sh); without it another font would stand in.
  EXPECT_TRUE(QFontDatabase::families().contains(QString::fromUtf8(kUiFontFamily))) << kUiFontFamily;
  std::map<char32_t, std::string> chars = ProgramTextCharacters();
  // The program's texts reach here: its log lines' units among them.
  EXPECT_TRUE(chars.count(U'℃') && chars.count(U'：')) << chars.size() << " characters";
  for (char32_t c = 0x20; c < 0x7F; ++c) chars.try_emplace(c, "ASCII");
  for (const Window& win : EveryWindow())
    for (const ControlTemplate& c : win.tpl.controls) {
      std::string text = c.caption;
      for (const std::string& e : c.entries) text += e;
      for (char32_t ch : QString::fromStdString(text).toUcs4())
        if (ch != '\n') chars.try_emplace(ch, std::string(win.name) + " window");
    }
  for (int points : {kUiFontPoints, 10}) {
    const QFont font = UiFont(points);
    for (const auto& [c, where] : chars)
      EXPECT_TRUE(Draws(font, c)) << "U+" << std::hex << uint32_t(c) << " \"" << QString::fromUcs4(&c, 1).toStdString()
                                  << "\" (" << where << ") at " << std::dec << points << " pt";
  }
}

}  // namespace
}  // namespace vesko
