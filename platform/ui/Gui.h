// The GUI thread: posting work to it from any thread, and window-message numbers.
//
// Only the GUI thread touches widgets. A worker that wants something shown hands a
// function to PostToGui (or writes through the control and log sinks, which do so).
// Functions posted from one thread run in the order they were posted.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace vesko {

// Runs fn on the GUI thread, later (never inside this call, even on the GUI thread).
// Safe from any thread. Dropped when no application object exists. A function that
// uses an object must make sure the object still lives when it runs: prefer capturing
// ids (dialog, control) and looking them up, as the control and log sinks do.
void PostToGui(std::function<void()> fn);

// While one lives on a thread, what the thread posts is held back, and it is handed to
// the GUI thread as one when the outermost ends: the GUI thread then runs all of it in
// one turn of its loop (and so paints once for it), never only a first part. Nothing
// posted inside may be waited for inside: it cannot run before the batch ends.
class GuiPostBatch {
 public:
  GuiPostBatch();
  ~GuiPostBatch();
  GuiPostBatch(const GuiPostBatch&) = delete;
  GuiPostBatch& operator=(const GuiPostBatch&) = delete;
};

// To be called on the GUI thread just before a modal loop starts (a message box, a file
// dialog, a modal dialog). Posted work that opens one holds up the work taken with it in
// the same turn, which would then wait for the loop to end while later work ran inside
// it: that work is handed back to the queue, ahead of what was posted since, and the
// loop takes it first.
void ModalLoopStarting();

// Runs fn on the GUI thread once the posted work it is running now is done, before the
// event loop goes on: called from posted work, at the end of that drain (once however
// often it is asked for); called elsewhere, as posted work of its own. A modal loop that
// posted work opens counts as elsewhere; posted work that turns the event loop by hand
// (processEvents, which the program never does) holds fn back until it returns or more
// posted work has run. GUI thread only.
void AfterPostedWork(void (*fn)());

// True on the thread that runs the application's event loop.
bool IsGuiThread();

// Window messages a dialog can be posted (see Dialog::OnMessage / PostMessage).
inline constexpr unsigned kWmUser = 0x0400;
// The scan thread's message to the main dialog, kWmScanData, is in protocol/ScanRecord.h.

// Gives every distinct name its own message number (0xC000 upwards), the same number
// for the same name for the life of the process. Safe from any thread. An empty name
// gives 0, which no dialog handles.
unsigned RegisterWindowMessage(std::string_view name);

}  // namespace vesko
