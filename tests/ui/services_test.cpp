// Message boxes and file dialogs: the scripted stand-in and the filter translation.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/Gui.h"
#include "platform/ui/UiServices.h"
#include "tests/ui/UiTestUtil.h"
#include "tests/ui/WindowSystem.h"

namespace vesko {
namespace {

TEST(ScriptedUi, AnswersFromItsQueuesRecordsQuestionsAndNeverBlocks) {
  ScriptedUi ui;
  ui.QueueAnswer(MsgResult::Yes);
  ui.QueuePath("/tmp/a.kpt");
  ui.QueuePaths({"/tmp/1.kpt", "/tmp/2.kpt"});
  EXPECT_EQ(ui.MessageBox("覆盖吗？", "", MsgButtons::YesNo), MsgResult::Yes);
  // Nothing queued: the box's own default, from any thread.
  MsgResult fromWorker = MsgResult::Ok;
  std::thread([&] { fromWorker = ui.MessageBox("请首先连接设备\n", "", MsgButtons::OkCancel); }).join();
  EXPECT_EQ(fromWorker, MsgResult::Cancel);
  EXPECT_EQ(ui.MessageBox("请首先连接设备\n"), MsgResult::Ok);
  EXPECT_EQ(ui.OpenFile({"(*.bin)|*.bin||", "升级", "", ""}), "/tmp/a.kpt");
  EXPECT_EQ(ui.SaveFile({}), "");
  EXPECT_EQ(ui.OpenFiles({}), (std::vector<std::string>{"/tmp/1.kpt", "/tmp/2.kpt"}));
  EXPECT_TRUE(ui.OpenFiles({}).empty());

  auto asked = ui.Asked();
  ASSERT_EQ(asked.size(), 7u);
  EXPECT_EQ(asked[1].kind, "message");
  EXPECT_EQ(asked[1].text, "请首先连接设备\n");
  EXPECT_EQ(asked[1].buttons, MsgButtons::OkCancel);
  EXPECT_EQ(asked[3].kind, "open");
  EXPECT_EQ(asked[3].text, "升级");
  EXPECT_EQ(asked[3].caption, "(*.bin)|*.bin||");
  EXPECT_EQ(asked[4].kind, "save");
  EXPECT_EQ(asked[5].kind, "openMany");
}

TEST(QtFileFilter, DesktopFiltersBecomeQtFilters) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"All Files(*.*)|*.*|(*.kpt)|*.kpt||", "All Files(*.*) (*);;(*.kpt) (*.kpt)"},
      {"所有文件 (*.*)|*.*||", "所有文件 (*.*) (*)"},
      {"数据|*.kpt;*.dat||", "数据 (*.kpt *.dat)"},
      {"", ""},
      {"no pattern", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(QtFileFilter(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace vesko

namespace vesko {
namespace {

QMessageBox* ShownBox() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
  return nullptr;
}

TEST(QtUiServices, AWorkersBoxIsShownOnTheGuiThreadAndShutdownReleasesTheWorker) {
  std::atomic<int> answer{-1};
  // The box runs its own loop; an "operator" timer answers it from inside that loop.
  QString shownText;
  QTimer operatorHand;
  QObject::connect(&operatorHand, &QTimer::timeout, [&] {
    if (QMessageBox* box = ShownBox()) {
      shownText = box->text();
      box->button(QMessageBox::Ok)->click();
    }
  });
  operatorHand.start(5);
  std::thread worker([&] { answer = int(QtUi().MessageBox("请首先连接设备\n", "", MsgButtons::OkCancel)); });
  ASSERT_TRUE(test::ProcessUntil([&] { return answer != -1; }));
  operatorHand.stop();
  EXPECT_EQ(shownText, QString::fromUtf8("请首先连接设备\n"));
  worker.join();
  EXPECT_EQ(answer, int(MsgResult::Ok));

  // At the end of the program a worker waiting for the GUI is let go with Cancel,
  // before the GUI has even looked at its box.
  answer = -1;
  std::thread waiting([&] { answer = int(QtUi().MessageBox("?", "", MsgButtons::YesNoCancel)); });
  while (answer == -1) {
    QtUi().Shutdown();
    std::this_thread::yield();
  }
  waiting.join();
  EXPECT_EQ(answer, int(MsgResult::Cancel));
  test::ProcessPending();
  EXPECT_EQ(ShownBox(), nullptr);
  QtUi().Resume();
}


// A box that posted work opens (a zone reply's "此区域未设置") runs a loop of its own. The
// work posted before it, waiting behind it in the same turn, runs inside that loop and
// ahead of what is posted once the box shows: the panes, the chart and the displays go
// on while the box is up, and one thread's work keeps its order.
TEST(QtUiServices, WorkWaitingBehindABoxOfPostedWorkRunsInsideItsLoopInOrder) {
  std::vector<std::string> ran, whileShown;
  PostToGui([&] {
    QtUi().MessageBox("此区域未设置");
    ran.push_back("box closed");
  });
  std::thread([&] { PostToGui([&] { ran.push_back("posted before"); }); }).join();
  bool answered = false;
  QTimer operatorHand;
  QObject::connect(&operatorHand, &QTimer::timeout, [&] {
    QMessageBox* box = ShownBox();
    if (!box || answered) return;
    answered = true;
    std::thread([&] { PostToGui([&] { ran.push_back("posted while shown"); }); }).join();
    test::ProcessPending();
    whileShown = ran;
    box->button(QMessageBox::Ok)->click();
  });
  operatorHand.start(5);
  ASSERT_TRUE(test::ProcessUntil([&] { return ran.size() == 3; }));
  EXPECT_EQ(whileShown, (std::vector<std::string>{"posted before", "posted while shown"}));
  EXPECT_EQ(ran, (std::vector<std::string>{"posted before", "posted while shown", "box closed"}));
}

// A worker's box (an upgrade pass's failure, a zone reply's "此区域未设置") comes up while
// a modal dialog runs. It belongs to that dialog whichever window has the desktop's focus
// at the time, one the operator has gone to in another program included. An ownerless
// box would show apart from the program, free to fall behind its windows, while every
// one of them waits for it.
TEST(QtUiServices, AWorkersBoxBelongsToTheModalDialogWhateverWindowIsActive) {
  struct Case {
    const char* what;
    bool elsewhere;
  } cases[] = {
      {"the dialog is active", false},
      {"another program's window is active", true},
  };
  for (const Case& c : cases) {
    QDialog main;
    main.resize(600, 400);
    main.show();
    QDialog dialog(&main);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    ASSERT_TRUE(test::ProcessUntil([&] { return QApplication::activeWindow() == &dialog; })) << c.what;
    if (c.elsewhere) {
      QWindowSystemInterface::handleWindowActivated(nullptr);
      ASSERT_TRUE(test::ProcessUntil([&] { return QApplication::activeWindow() == nullptr; })) << c.what;
    }
    QWidget* owner = &main;
    QWindow* transientFor = nullptr;
    std::atomic<int> answer{-1};
    QTimer operatorHand;
    QObject::connect(&operatorHand, &QTimer::timeout, [&] {
      QMessageBox* box = ShownBox();
      if (!box) box = dialog.findChild<QMessageBox*>();
      if (!box || !box->isVisible()) return;
      owner = box->parentWidget();
      transientFor = box->windowHandle()->transientParent();
      QTest::keyClick(box->windowHandle(), Qt::Key_Return);
    });
    operatorHand.start(5);
    std::thread worker([&] { answer = int(QtUi().MessageBox("更新程序失败，NO_RS_DATA\n")); });
    ASSERT_TRUE(test::ProcessUntil([&] { return answer != -1; })) << c.what;
    worker.join();
    EXPECT_EQ(owner, &dialog) << c.what;
    EXPECT_EQ(transientFor, dialog.windowHandle()) << c.what;
  }
}

}  // namespace
}  // namespace vesko
