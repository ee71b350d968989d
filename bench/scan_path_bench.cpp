// The whole scan path of the program, measured as the operator runs it: the test sensor
// (a child process, so its work is not counted) streams scan frames at 50 Hz on the data
// port; the program's network link receives them, the scan thread decodes them, the
// main window takes the newest from its mailbox and the chart draws it.
//
// The scans move as a real sensor's do (the test sensor's room, swaying slowly, with
// +-2 cm of noise on every point by default), so the chart has something new to draw in
// every scan. Cases: 541 and 1081 points with "扫描数据" (the text dump) unticked and
// ticked; connected with no data flowing (idle; over TCP, and with the serial port open
// on a pseudo-terminal); 541 points with "极速" ticked (scans taken, the chart left
// alone: the floor under the first case); and 541 points that repeat (the same scan
// every time: after the first the chart has nothing to repaint). For each it reports
// the program's CPU time as a share of one core: several runs each, minimum, median and
// maximum, the GUI thread's part of it and, on an X display, the X server's CPU
// meanwhile and the two together (how the program draws moves work to the server and
// back). The load average before and after is printed beside the figures.
//
// It measures offscreen and on an X display: for the latter it starts its own Xvfb
// (when one is installed) and draws into it through the xcb platform.
//
//   scan_path_bench [--seconds S] [--runs N] [--display offscreen|x|both] [--case K]
//                   [--noise CM] [--events]
//     --seconds  measured time of one run of one case (5 by default)
//     --runs     runs of each case, interleaved (5 by default)
//     --display  where the window draws (both by default; "x" needs Xvfb)
//     --case     only the K-th case of the table (from 0), e.g. under a profiler
//     --noise    the moving scans' noise per point, cm (2 by default)
//     --events   also print the GUI thread's CPU time per event it handled, by receiver
//                and event type (where a scan's time goes, without a profiler's cost)
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <map>
#include <vector>

#include "console/ChartViews.h"
#include "console/VeskoDlg.h"
#include "link/LinkActions.h"
#include "link/LinkState.h"
#include "platform/Controls.h"
#include "platform/ui/AppFont.h"
#include "platform/ui/ChartWidget.h"
#include "platform/ui/UiLog.h"
#include "tests/sensor/TestSensor.h"

namespace {

constexpr double kRate = 50;

struct Settings {
  double seconds = 5;
  int runs = 5;
  std::string display = "both";
  int only = -1;  // one case alone (0-7, in the order of the table), for a profiler
  int noise = 2;
  bool events = false;  // the GUI thread's time per event, printed at the end
};

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of this thread (the GUI thread, where it is called). From the thread's
// clock: the kernel brings a running thread's time up to date for it, where the
// thread's usage figures stand still until the next tick or switch (a short event would
// read as nothing at all).
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// ---- children: the test sensors and the X server ----

struct Sensor {
  pid_t pid = -1;
  int debugPort = 0, dataPort = 0;
  std::string ptyPath;  // the serial side of the pseudo-terminal pair
  int control = -1;  // closing it ends the child
};

std::vector<int>& ParentControlFds() {
  static std::vector<int> fds;
  return fds;
}

// The child serves the ports and, for points > 0, streams until the parent closes the
// pipe; with points 0 it only holds the connections (the idle case).
Sensor StartSensor(int points, vesko::sensor::ScanMotion motion = {}) {
  int ports[2], control[2];
  if (pipe(ports) != 0 || pipe(control) != 0) std::exit(1);
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_NAME, "test-sensor");  // told apart from the program in a profile
    close(ports[0]);
    close(control[1]);
    // The control pipes of sensors forked earlier are the parent's alone: a copy held
    // here would keep them from ever seeing their end.
    for (int fd : ParentControlFds()) close(fd);
    vesko::sensor::TestSensor s;
    if (!s.StartTcp() || !s.StartPty()) _exit(1);
    const int p[2] = {s.DebugPort(), s.DataPort()};
    char path[256] = {};
    std::snprintf(path, sizeof path, "%s", s.PtyPath().c_str());
    if (write(ports[1], p, sizeof p) != ssize_t(sizeof p) || write(ports[1], path, sizeof path) != ssize_t(sizeof path))
      _exit(1);
    if (points > 0) s.Stream(vesko::sensor::Channel::Data, vesko::sensor::StreamKind::Own, kRate, points, motion);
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
  char path[256] = {};
  if (read(ports[0], p, sizeof p) != ssize_t(sizeof p) || read(ports[0], path, sizeof path) != ssize_t(sizeof path))
    std::exit(1);
  close(ports[0]);
  s.debugPort = p[0];
  s.dataPort = p[1];
  path[sizeof path - 1] = 0;
  s.ptyPath = path;
  return s;
}

void StopSensor(Sensor& s) {
  close(s.control);
  waitpid(s.pid, nullptr, 0);
}

bool XvfbInstalled() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t from = 0;
  while (from <= dirs.size()) {
    const std::size_t to = std::min(dirs.find(':', from), dirs.size());
    if (access((dirs.substr(from, to - from) + "/Xvfb").c_str(), X_OK) == 0) return true;
    from = to + 1;
  }
  return false;
}

// Starts Xvfb on a display number of its own choosing (it writes the number to a
// pipe); returns its pid and sets DISPLAY, or -1.
pid_t StartXvfb() {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // It goes with us however we end, and keeps none of our output or the sensors'
    // control pipes open.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    for (int fd : ParentControlFds()) close(fd);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  setenv("DISPLAY", (":" + number).c_str(), 1);
  return pid;
}

// ---- the measurement ----

// CPU seconds a process has used so far, all its threads (0 when it cannot be read).
std::string LoadAverage() {
  char buf[64] = {};
  FILE* f = std::fopen("/proc/loadavg", "r");
  if (!f) return "?";
  const bool read = std::fgets(buf, sizeof buf, f) != nullptr;
  std::fclose(f);
  if (!read) return "?";
  std::string s(buf);
  // The 1-, 5- and 15-minute averages.
  std::size_t end = 0;
  for (int i = 0; i < 3 && end != std::string::npos; ++i) end = s.find(' ', end + (i ? 1 : 0));
  return s.substr(0, end);
}

double ProcessCpuSeconds(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
  FILE* f = std::fopen(path, "r");
  if (!f) return 0;
  char buf[1024] = {};
  const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = 0;
  // Fields after the command's closing parenthesis: state is the 3rd, utime the 14th.
  const char* p = std::strrchr(buf, ')');
  unsigned long long utime = 0, stime = 0;
  if (!p || std::sscanf(p + 2, "%*c %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %llu %llu", &utime, &stime) != 2) return 0;
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Runs the event loop for the duration, as the program's modal loop would.
void RunFor(double seconds) {
  QEventLoop loop;
  QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
  loop.exec();
}

struct Case {
  const char* name;
  int sensor;  // index into the sensors
  bool dump;
  bool serial = false;  // the sensor's serial port opened instead of connecting
  bool fast = false;    // "极速" ticked: scans are taken and counted, the chart left alone
};

struct Sample {
  double cpuPercent;
  double guiPercent;  // the GUI thread's part
  double drawnPerSecond;
  double serverPercent;  // the X server's CPU meanwhile (on an X display)
};

// The name padded to a column of 30 on a terminal: a CJK character takes two columns.
std::string Padded(const char* name) {
  std::string s = name;
  int columns = 0;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char lead = static_cast<unsigned char>(s[i]);
    const std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    columns += len >= 3 ? 2 : 1;
    i += len;
  }
  if (columns < 30) s.append(std::size_t(30 - columns), ' ');
  return s;
}

template <class T>
T Pick(std::vector<T> v, double q) {
  std::sort(v.begin(), v.end());
  return v[std::size_t(q * double(v.size() - 1) + 0.5)];
}

// The GUI thread's CPU time per event it handles, by receiver class, object name and
// event type, nested events with their depth (--events): where a scan's time goes in
// the running window, where a profiler's sampling would change what it measures.
class EventTimingApp : public QApplication {
 public:
  EventTimingApp(int& argc, char** argv, bool on) : QApplication(argc, argv), on_(on) {}
  ~EventTimingApp() override {
    if (!on_) return;
    std::printf("\nGUI thread CPU per event (depth, receiver, name, event type): total, count, per event\n");
    for (const auto& [key, t] : times_)
      if (t.seconds >= 0.001)
        std::printf("%-60s %8.1f ms %7ld %8.1f us\n", key.c_str(), t.seconds * 1e3, t.count, t.seconds * 1e6 / double(t.count));
  }
  bool notify(QObject* receiver, QEvent* event) override {
    if (!on_) return QApplication::notify(receiver, event);
    ++depth_;
    // Taken first: the event may delete its receiver.
    const std::string key = std::to_string(depth_) + " " + receiver->metaObject()->className() + " " +
                            receiver->objectName().toStdString() + " " + std::to_string(int(event->type()));
    const double t0 = ThreadCpuSeconds();
    const bool done = QApplication::notify(receiver, event);
    Timing& t = times_[key];
    t.seconds += ThreadCpuSeconds() - t0;
    ++t.count;
    --depth_;
    return done;
  }

 private:
  struct Timing {
    double seconds = 0;
    long count = 0;
  };
  bool on_;
  int depth_ = 0;
  std::map<std::string, Timing> times_;
};

int RunOnDisplay(const Settings& set, const std::string& display, char* argv0) {
  // The sensors are forked before any thread of ours exists.
  const vesko::sensor::ScanMotion moving{true, set.noise};
  Sensor sensors[] = {StartSensor(541, moving), StartSensor(1081, moving), StartSensor(0), StartSensor(541)};
  pid_t xvfb = -1;
  if (display == "x") {
    xvfb = StartXvfb();
    if (xvfb < 0) {
      std::printf("x: Xvfb did not start\n");
      std::fflush(stdout);
      for (Sensor& s : sensors) StopSensor(s);
      return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
  } else {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  int status = 0;
  {
    // Our options are not Qt's ("-display" is one of its own).
    int qtArgc = 1;
    char* qtArgv[] = {argv0, nullptr};
    EventTimingApp app(qtArgc, qtArgv, set.events);
    vesko::ApplyAppFont(app);
    vesko::CVeskoDlg dlg;
    dlg.Create();
    dlg.show();
    RunFor(0.5);  // mapped and first painted

    const Case cases[] = {
        {"541 points, dump unticked", 0, false}, {"541 points, dump ticked", 0, true},
        {"1081 points, dump unticked", 1, false}, {"1081 points, dump ticked", 1, true},
        {"idle: connected, no data", 2, false},
        {"idle: serial open, no data", 2, false, true},
        // What a scan costs the program apart from drawing it: the floor under the first row.
        {"541 points, 极速 (no chart)", 0, false, false, true},
        // The same scan every time: the chart has nothing new to draw after the first.
        {"541 points, repeating", 3, false},
    };
    constexpr int kCases = sizeof cases / sizeof cases[0];
    std::vector<Sample> samples[kCases];
    const std::string loadBefore = LoadAverage();
    for (int run = 0; run < set.runs; ++run) {
      for (int k = 0; k < kCases; ++k) {
        if (set.only >= 0 && k != set.only) continue;
        const Case& c = cases[k];
        const Sensor& s = sensors[c.sensor];
        dlg.SetCheck(vesko::kCheckScanDump, c.dump);
        dlg.SetCheck(vesko::kCheckFast, c.fast);
        if (c.serial) {
          vesko::PanelOpenSerial(s.ptyPath + " #pty", "115200");
        } else {
          vesko::g_nDebugPort.store(s.debugPort);
          vesko::PanelConnect(0x7F000001, std::to_string(s.dataPort), true, true);
        }
        RunFor(1.0);  // connected and streaming
        const uint64_t drawn0 = dlg.ScansDrawn();
        const double cpu0 = CpuSeconds(), gui0 = ThreadCpuSeconds(), server0 = xvfb > 0 ? ProcessCpuSeconds(xvfb) : 0;
        const auto wall0 = std::chrono::steady_clock::now();
        RunFor(set.seconds);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        const double cpu = CpuSeconds() - cpu0, gui = ThreadCpuSeconds() - gui0;
        const double server = xvfb > 0 ? ProcessCpuSeconds(xvfb) - server0 : 0;
        const uint64_t drawn = dlg.ScansDrawn() - drawn0;
        if (c.serial)
          vesko::PanelCloseSerial();
        else
          vesko::PanelDisconnect();
        dlg.SetCheck(vesko::kCheckScanDump, false);
        dlg.SetCheck(vesko::kCheckFast, false);
        RunFor(0.3);
        vesko::ClearLogPane(vesko::kMainDlg, vesko::kMainLogPane);
        samples[k].push_back({100.0 * cpu / wall, 100.0 * gui / wall, double(drawn) / wall, 100.0 * server / wall});
      }
    }

    std::printf("\n%s (%s), %d runs of %.1f s each, noise +-%d cm, process CPU as %% of one core"
                " (load average %s before, %s after)\n",
                display == "x" ? "X display" : "offscreen", qPrintable(QGuiApplication::platformName()), set.runs,
                set.seconds, set.noise, loadBefore.c_str(), LoadAverage().c_str());
    // The X server's share (in clock ticks, so coarse over a short run): what the
    // program's way of drawing costs the server, which the program's figure leaves out.
    std::printf("%-30s %8s %8s %8s %12s %14s%s\n", "case", "min", "median", "max", "GUI (med)", "drawn/s (med)",
                xvfb > 0 ? "   Xvfb (med)   both: min / median / max" : "");
    for (int k = 0; k < kCases; ++k) {
      if (samples[k].empty()) continue;
      std::vector<double> cpu, gui, drawn, server, both;
      for (const Sample& s : samples[k]) {
        cpu.push_back(s.cpuPercent);
        gui.push_back(s.guiPercent);
        drawn.push_back(s.drawnPerSecond);
        server.push_back(s.serverPercent);
        both.push_back(s.cpuPercent + s.serverPercent);
      }
      std::printf("%s %7.2f%% %7.2f%% %7.2f%% %11.2f%% %14.1f", Padded(cases[k].name).c_str(), Pick(cpu, 0),
                  Pick(cpu, 0.5), Pick(cpu, 1), Pick(gui, 0.5), Pick(drawn, 0.5));
      if (xvfb > 0)
        std::printf(" %11.2f%%   %6.2f%% %6.2f%% %6.2f%%", Pick(server, 0.5), Pick(both, 0), Pick(both, 0.5),
                    Pick(both, 1));
      std::printf("\n");
    }
    std::fflush(stdout);
    dlg.Shutdown();
  }
  if (xvfb > 0) {
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
  }
  for (Sensor& s : sensors) StopSensor(s);
  return status;
}

// Runs this program again for one display, waiting for it.
int RunChild(const char* self, const Settings& set, const std::string& display) {
  const std::string seconds = std::to_string(set.seconds), runs = std::to_string(set.runs);
  const pid_t pid = fork();
  if (pid == 0) {
    const std::string only = std::to_string(set.only), noise = std::to_string(set.noise);
    execl(self, self, "--seconds", seconds.c_str(), "--runs", runs.c_str(), "--display", display.c_str(), "--case",
          only.c_str(), "--noise", noise.c_str(), set.events ? "--events" : static_cast<char*>(nullptr),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Settings set;
  for (int i = 1; i < argc; i += 2) {
    const std::string opt = argv[i];
    if (opt == "--events") {
      set.events = true;
      --i;
    } else if (i + 1 >= argc) {
      std::fprintf(stderr, "%s: a value is missing\n", opt.c_str());
      return 2;
    } else if (opt == "--seconds")
      set.seconds = std::max(0.5, std::atof(argv[i + 1]));
    else if (opt == "--runs")
      set.runs = std::max(1, std::atoi(argv[i + 1]));
    else if (opt == "--display")
      set.display = argv[i + 1];
    else if (opt == "--case")
      set.only = std::atoi(argv[i + 1]);
    else if (opt == "--noise")
      set.noise = std::clamp(std::atoi(argv[i + 1]), 0, 1000);
    else {
      std::fprintf(stderr, "usage: %s [--seconds S] [--runs N] [--display offscreen|x|both] [--case K] [--noise CM] [--events]\n", argv[0]);
      return 2;
    }
  }
  if (set.display == "offscreen" || set.display == "x") return RunOnDisplay(set, set.display, argv[0]);
  if (set.display != "both") {
    std::fprintf(stderr, "--display: offscreen, x or both\n");
    return 2;
  }
  std::fflush(stdout);
  int status = RunChild("/proc/self/exe", set, "offscreen");
  if (XvfbInstalled())
    status |= RunChild("/proc/self/exe", set, "x");
  else
    std::printf("\nX display: Xvfb is not installed, not measured\n");
  return status;
}
