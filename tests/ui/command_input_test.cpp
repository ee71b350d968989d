// Commands read from a pipe while the program runs: carried out in order on the GUI
// thread, also from a modal dialog's loop; what is no command, or names nothing open,
// gets one error line and the lines after it still run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "console/CommandInput.h"
#include "platform/ui/Dialog.h"
#include "tests/ui/UiTestUtil.h"

namespace vesko {
namespace {

using test::ProcessUntil;

constexpr int kMainId = 901, kChildId = 902;
constexpr int kHidden = 11, kOpenChild = 12, kChildButton = 21, kNoHandler = 13, kEnd = 14;

DialogTemplate Tpl(int id) {
  DialogTemplate t;
  t.id = id;
  t.width = 100;
  t.height = 60;
  return t;
}

TEST(ParseCommandLine, Lines) {
  struct Row {
    const char* line;
    bool command;
    int dialog, control;
  } rows[] = {
      {"click 1095", true, 0, 1095},
      {"  click\t138  1322 \r", true, 138, 1322},
      {"click 65535", true, 0, 65535},
      {"click", false, 0, 0},
      {"click 0", false, 0, 0},
      {"click 65536", false, 0, 0},
      {"click -5", false, 0, 0},
      {"click +5", false, 0, 0},
      {"click 0x10", false, 0, 0},
      {"click 12a", false, 0, 0},
      {"click 1 2 3", false, 0, 0},
      {"click 0 1322", false, 0, 0},
      {"Click 1095", false, 0, 0},
      {"press 1095", false, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    bool blank = true;
    const auto command = ParseCommandLine(r.line, &blank);
    EXPECT_FALSE(blank);
    ASSERT_EQ(command.has_value(), r.command);
    if (!command) continue;
    EXPECT_EQ(command->dialog, r.dialog);
    EXPECT_EQ(command->control, r.control);
  }
  bool blank = false;
  EXPECT_FALSE(ParseCommandLine(" \t\r", &blank).has_value());
  EXPECT_TRUE(blank);
}

// A main window with a hidden, disabled button and one that opens a modal child; the
// commands come through a pipe.
class CommandInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DialogTemplate t = Tpl(kMainId);
    ControlTemplate& hidden = t.Add(kHidden, ControlKind::Button, "x", {5, 5, 20, 10});
    hidden.visible = false;
    hidden.enabled = false;
    t.Add(kOpenChild, ControlKind::Button, "y", {5, 20, 20, 10});
    t.Add(kNoHandler, ControlKind::Button, "z", {5, 35, 20, 10});
    t.Add(kEnd, ControlKind::Button, "e", {30, 5, 20, 10});
    main = std::make_unique<Dialog>(t);
    child = std::make_unique<Dialog>([] {
      DialogTemplate c = Tpl(kChildId);
      c.Add(kChildButton, ControlKind::Button, "c", {5, 5, 20, 10});
      return c;
    }());
    main->Map(Event::Clicked, kHidden, [this] { done.push_back("hidden"); });
    main->Map(Event::Clicked, kOpenChild, [this] {
      done.push_back("child opens");
      child->DoModal();
      done.push_back("child closed");
    });
    main->Map(Event::Clicked, kEnd, [this] {
      done.push_back("end");
      main->EndDialog(kIdCancel);
    });
    child->Map(Event::Clicked, kChildButton, [this] {
      done.push_back("child button");
      child->EndDialog(kIdOk);
    });
    ASSERT_TRUE(main->Create());
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    readEnd = fds[0];
    writeEnd = fds[1];
    input = std::make_unique<CommandInput>(*main, readEnd, [this](const std::string& text) {
      done.push_back("error: " + text);
    });
  }
  void TearDown() override {
    input.reset();
    if (writeEnd >= 0) ::close(writeEnd);
    ::close(readEnd);
    child->EndDialog(kIdCancel);
    main->EndDialog(kIdCancel);
  }
  void Write(const std::string& bytes) {
    ASSERT_EQ(::write(writeEnd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  void CloseInput() {
    ::close(writeEnd);
    writeEnd = -1;
  }
  bool Done(std::size_t n) {
    return ProcessUntil([&] { return done.size() >= n; });
  }

  std::unique_ptr<Dialog> main, child;
  std::unique_ptr<CommandInput> input;
  int readEnd = -1, writeEnd = -1;
  std::vector<std::string> done;
};

TEST_F(CommandInputTest, LinesRunInOrderAndFaultyOnesSayWhyOnce) {
  // Split across writes, a blank line, CR LF endings.
  Write("cli");
  Write("ck 11\r\n\n  \nclick 902 21\nclack 11\nclick 13\n");
  Write("click 901 11\r\nclick 77\nclick " + std::string(CommandInput::kMaxLine, '1') + "\nclick 11\n");
  ASSERT_TRUE(Done(8));
  test::ProcessPending();
  EXPECT_EQ(done, (std::vector<std::string>{
                      "hidden",
                      "error: vesko: no dialog 902 is open",
                      "error: vesko: not a command: \"clack 11\" (click ID, or click DIALOG ID)",
                      "error: vesko: nothing answers a click on 13",
                      "hidden",
                      "error: vesko: nothing answers a click on 77",
                      "error: vesko: a command line longer than 1024 bytes is not read",
                      "hidden",
                  }));
  EXPECT_TRUE(input->Watching());
}

TEST_F(CommandInputTest, ALineReachesTheModalDialogAnEarlierLineOpened) {
  // Both lines arrive at once: the second is carried out from the child's own loop.
  Write("click 12\nclick 902 21\n");
  ASSERT_TRUE(Done(3));
  test::ProcessPending();
  EXPECT_EQ(done, (std::vector<std::string>{"child opens", "child button", "child closed"}));
}

TEST_F(CommandInputTest, ALineAfterOneThatClosesTheModalDialogRunsOnceItsLoopHasEnded) {
  // Closed and opened again in one write: the second opening must not be carried out
  // from the loop of the showing being closed, which is still on the stack then.
  Write("click 12\nclick 902 21\nclick 12\nclick 902 21\nclick 11\n");
  ASSERT_TRUE(Done(7));
  test::ProcessPending();
  EXPECT_EQ(done, (std::vector<std::string>{"child opens", "child button", "child closed", "child opens",
                                            "child button", "child closed", "hidden"}));
}

TEST_F(CommandInputTest, TheEndOfInputCarriesOutALastLineAndChangesNothing) {
  Write("click 11\nclick 11");
  ASSERT_TRUE(Done(1));
  EXPECT_TRUE(input->Watching());
  CloseInput();
  ASSERT_TRUE(Done(2));
  ASSERT_TRUE(ProcessUntil([&] { return !input->Watching(); }));
  test::ProcessPending();
  EXPECT_EQ(done, (std::vector<std::string>{"hidden", "hidden"}));
  EXPECT_TRUE(main->IsOpen());
}

TEST_F(CommandInputTest, LinesBehindTheOneThatEndsTheMainWindowAreDropped) {
  // Read in one go, so the lines behind the end are queued already when it comes: none
  // of them may act on the ended window (one opening a modal dialog would keep the
  // program from ending), and the input is read no more.
  Write("click 14\nclick 11\nclick 902 21\nclick 77\n");
  ASSERT_TRUE(ProcessUntil([&] { return !input->Watching(); }));
  test::ProcessPending();
  EXPECT_EQ(done, std::vector<std::string>{"end"});
}

TEST(CommandInput, NoInputToReadSaysSoOnce) {
  Dialog main(Tpl(kMainId));
  std::vector<std::string> errors;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  ::close(fds[1]);
  CommandInput input(main, fds[0], [&](const std::string& text) { errors.push_back(text); });
  EXPECT_FALSE(input.Watching());
  EXPECT_EQ(errors, std::vector<std::string>{"vesko: there is no input to read commands from"});
}

}  // namespace
}  // namespace vesko
