// The whole scan path of the program, measured: the test sensor (a child process, so
// its work is not counted) streams scan frames at 50 Hz on the data port; the program's
// network link receives them, the scan thread decodes them, the main window takes the
// newest from its mailbox and the chart draws it (offscreen). For each scan size it
// reports the program's CPU time as a share of one core, the scans drawn and the time
// the chart takes to draw one frame.
//
//   scan_path_bench [SECONDS]     (10 by default, per scan size)
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "console/VeskoDlg.h"
#include "link/LinkActions.h"
#include "link/LinkState.h"
#include "platform/ui/AppFont.h"
#include "platform/ui/ChartWidget.h"
#include "tests/sensor/TestSensor.h"

namespace {

constexpr double kRate = 50;

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Sensor {
  pid_t pid = -1;
  int debugPort = 0, dataPort = 0;
  int control = -1;  // closing it ends the child
};

std::vector<int>& ParentControlFds() {
  static std::vector<int> fds;
  return fds;
}

// The child serves the ports and streams until the parent closes the pipe.
Sensor StartSensor(int points) {
  int ports[2], control[2];
  if (pipe(ports) != 0 || pipe(control) != 0) std::exit(1);
  const pid_t pid = fork();
  if (pid == 0) {
    close(ports[0]);
    close(control[1]);
    // The control pipes of sensors forked earlier are the parent's alone: a copy held
    // here would keep them from ever seeing their end.
    for (int fd : ParentControlFds()) close(fd);
    vesko::sensor::TestSensor s;
    if (!s.StartTcp()) _exit(1);
    const int p[2] = {s.DebugPort(), s.DataPort()};
    if (write(ports[1], p, sizeof p) != ssize_t(sizeof p)) _exit(1);
    s.Stream(vesko::sensor::Channel::Data, vesko::sensor::StreamKind::Own, kRate, points);
    char c;
    while (read(control[0], &c, 1) > 0) {
    }
    s.Stop();
    _exit(0);
  }
  close(ports[1]);
  close(control[0]);
  ParentControlFds().push_back(control[1]);
  Sensor s;
  s.pid = pid;
  s.control = control[1];
  int p[2] = {0, 0};
  if (read(ports[0], p, sizeof p) != ssize_t(sizeof p)) std::exit(1);
  close(ports[0]);
  s.debugPort = p[0];
  s.dataPort = p[1];
  return s;
}

void StopSensor(Sensor& s) {
  close(s.control);
  waitpid(s.pid, nullptr, 0);
}

// Runs the event loop for the duration, as the program's modal loop would.
void RunFor(double seconds) {
  QEventLoop loop;
  QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
  loop.exec();
}

double DrawMicros(vesko::ChartWidget& chart) {
  QImage image(chart.size(), QImage::Format_RGB32);
  constexpr int kFrames = 200;
  QElapsedTimer t;
  t.start();
  for (int i = 0; i < kFrames; ++i) {
    QPainter p(&image);
    chart.Render(p, image.size());
  }
  return double(t.nsecsElapsed()) / 1e3 / kFrames;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  // The sensors are forked before any thread of ours exists.
  Sensor sensors[] = {StartSensor(1081), StartSensor(1621)};
  const int pointsOf[] = {1081, 1621};

  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  vesko::ApplyAppFont(app);
  vesko::CVeskoDlg dlg;
  dlg.Create();
  dlg.show();

  std::printf("%-7s %9s %8s %9s %10s %12s\n", "points", "seconds", "drawn", "cpu %", "cpu/scan", "draw frame");
  for (int k = 0; k < 2; ++k) {
    Sensor& s = sensors[k];
    vesko::g_nDebugPort.store(s.debugPort);
    vesko::PanelConnect(0x7F000001, std::to_string(s.dataPort), true, true);
    RunFor(1.0);  // connected and streaming
    const uint64_t drawn0 = dlg.ScansDrawn();
    const double cpu0 = CpuSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    RunFor(seconds);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    const double cpu = CpuSeconds() - cpu0;
    const uint64_t drawn = dlg.ScansDrawn() - drawn0;
    vesko::PanelDisconnect();
    const double drawUs = DrawMicros(dlg.Chart());
    std::printf("%-7d %9.1f %8llu %8.2f%% %8.0f us %9.0f us\n", pointsOf[k], wall, (unsigned long long)drawn,
                100.0 * cpu / wall, drawn ? 1e6 * cpu / double(drawn) : 0.0, drawUs);
    std::fflush(stdout);
  }
  dlg.Shutdown();
  for (Sensor& s : sensors) StopSensor(s);
  return 0;
}
