// How the window's pixels reach an X server. Call before the QApplication is made.
#pragma once

namespace vesko {

// The window repaints a few small areas fifty times a second while a sensor streams:
// the scan counters and the chart tiles whose points moved. Through a shared-memory
// image, Qt's X backing store asks the server for a reply before it paints an area it
// flushed last time (so the server never reads pixels half painted), which costs two
// thread wake-ups and a server wake-up per scan. Sent with the request instead, small
// areas cost less and nothing waits. An operator who set QT_XCB_NO_MITSHM keeps it.
void PrepareXDisplay();

}  // namespace vesko
