// Runs the program with "--commands", linked to the test sensor, and drives it through
// its standard input as a test stand would: capture on (1094), a scan frame recorded,
// capture off (1095) with a line that is no command and one for a dialog that is not
// open in between, then "退出" (1004). Each step is known to be done when the version
// query (1160) sent after it reaches the sensor, since the lines are carried out in order.
// Then "退出" over each modal window a line can open, and last the ways a desktop
// session ends the program while it records: SIGTERM, SIGINT, SIGHUP, its X server going
// away; and a SIGHUP the program was started with ignored.
//
//   commands_check PROGRAM
//
// The program runs from a folder of its own (a link to it, or a copy), so its recordings
// go there and are removed with it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/sensor/ScanFrames.h"
#include "tests/sensor/TestSensor.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vesko::sensor::Bytes;

namespace {

int g_failures = 0;

void Fail(const std::string& what) {
  std::fprintf(stderr, "commands_check: %s\n", what.c_str());
  ++g_failures;
}

// Waits until pred holds, at most `limit`; pred()'s last value.
bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds limit = 20s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// This process's environment with the given NAME=value entries in place of their names.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('=') + 1);
    bool changed = false;
    for (const std::string& c : changes) changed = changed || c.rfind(name, 0) == 0;
    if (!changed) env.push_back(entry);
  }
  env.insert(env.end(), changes.begin(), changes.end());
  return env;
}

class Program {
 public:
  // env: NAME=value entries that replace those of this process's environment; ignored:
  // signals the program is started with ignored (as nohup starts it with SIGHUP);
  // terminal: started from a terminal of its own (a pseudo-terminal, its standard input,
  // output and error, the program leading its session), which HangUp closes.
  Program(const std::string& path, const std::vector<std::string>& args, const std::vector<std::string>& env = {},
          const std::vector<int>& ignored = {}, bool terminal = false) {
    // Made before the fork: the child only calls async-signal-safe functions.
    const std::vector<std::string> environment = EnvironmentWith(env);
    std::vector<char*> envp;
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (terminal) {
      StartInTerminal(path, argv, envp, ignored);
      return;
    }
    int in[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the check
      for (int s : ignored) ::signal(s, SIG_IGN);
      ::dup2(in[0], STDIN_FILENO);
      ::dup2(err[1], STDERR_FILENO);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDOUT_FILENO);
      ::execve(path.c_str(), argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(err[1]);
    in_ = in[1];
    const int errFd = err[0];
    reader_ = std::thread([this, errFd] {
      char buf[4096];
      ssize_t n;
      while ((n = ::read(errFd, buf, sizeof buf)) > 0) {
        std::lock_guard lock(m_);
        err_.append(buf, std::size_t(n));
      }
      ::close(errFd);
    });
  }
  ~Program() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      Wait(10s);
    }
    if (terminal_) HangUp();
    if (in_ >= 0) ::close(in_);
    if (reader_.joinable()) reader_.join();
  }
  // Closes the program's terminal, as closing its window does: the system sends the
  // session's leader SIGHUP, and the program's reads and writes on it fail from then on.
  void HangUp() {
    if (!terminal_) return;
    terminal_ = false;
    const char wake = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_[1], &wake, 1);
    if (reader_.joinable()) reader_.join();  // it closes the terminal's side of ours
    for (int& fd : wake_) ::close(std::exchange(fd, -1));
    in_ = -1;
  }
  bool Started() const { return pid_ > 0 && in_ >= 0; }
  pid_t Pid() const { return pid_; }
  void Write(const std::string& lines) {
    if (::write(in_, lines.data(), lines.size()) != ssize_t(lines.size())) Fail("could not write to the program");
  }
  // The exit status, or -1 when it has not ended within the limit.
  int Wait(std::chrono::milliseconds limit) {
    int status = 0;
    if (!WaitFor([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, limit)) return -1;
    exited_ = true;
    return status;
  }
  // Everything the program wrote to stderr; complete once it has ended.
  std::string Errors() {
    if (exited_ && !terminal_ && reader_.joinable()) reader_.join();
    std::lock_guard lock(m_);
    return err_;
  }

 private:
  void StartInTerminal(const std::string& path, std::vector<char*>& argv, std::vector<char*>& envp,
                       const std::vector<int>& ignored) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
    const char* name = ::ptsname(master);
    if (!name) return;
    const std::string slave = name;
    if (::pipe2(wake_, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      for (int s : ignored) ::signal(s, SIG_IGN);
      ::setsid();
      const int tty = ::open(slave.c_str(), O_RDWR);  // the session's controlling terminal
      if (tty < 0) ::_exit(127);
      for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(tty, fd);
      ::execve(path.c_str(), argv.data(), envp.data());
      ::_exit(127);
    }
    terminal_ = true;
    in_ = master;
    // Reads what the program writes until it has ended (EIO), and keeps the terminal open
    // until HangUp wakes it.
    reader_ = std::thread([this, master] {
      char buf[4096];
      bool reading = true;
      for (;;) {
        pollfd p[2] = {{wake_[0], POLLIN, 0}, {reading ? master : -1, POLLIN, 0}};
        if (::poll(p, 2, -1) < 0 && errno != EINTR) break;
        if (p[0].revents != 0) break;
        if (p[1].revents == 0) continue;
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) {
          reading = false;
          continue;
        }
        std::lock_guard lock(m_);
        err_.append(buf, std::size_t(n));
      }
      ::close(master);
    });
  }

  pid_t pid_ = -1;
  int in_ = -1;
  bool terminal_ = false;
  int wake_[2] = {-1, -1};  // HangUp's wake for the terminal's reader
  bool exited_ = false;
  std::thread reader_;
  std::mutex m_;
  std::string err_;
};

std::size_t VersionQueries(const vesko::sensor::TestSensor& sensor) {
  std::size_t n = 0;
  for (const Bytes& f : sensor.Received())
    if (f.size() >= 15 && f[4] == 0xA2 && f[5] == 16) ++n;
  return n;
}

// The program holds the file open.
bool HoldsOpen(pid_t pid, const fs::path& file) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::error_code linkEc;
    if (fs::read_symlink(entry.path(), linkEc) == file) return true;
  }
  return false;
}

// The process has a handler of its own for the signal (the mask "SigCgt" of its status).
bool Catches(pid_t pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
  return false;
}

std::vector<fs::path> Recordings(const fs::path& dir) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec))
    if (entry.path().extension() == ".kpt") out.push_back(entry.path());
  return out;
}

Bytes ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> ProgramLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("vesko: ", 0) == 0) lines.push_back(line);
  return lines;
}

// The program with "--commands", linked to the sensor; null (and a failure) when it did
// not start or connect.
std::unique_ptr<Program> StartLinked(const fs::path& program, vesko::sensor::TestSensor& sensor,
                                     const std::vector<std::string>& env = {}, const std::vector<int>& ignored = {},
                                     bool terminal = false) {
  if (!sensor.StartTcp()) {
    Fail("the test sensor cannot listen");
    return nullptr;
  }
  auto run = std::make_unique<Program>(
      program.string(),
      std::vector<std::string>{"--connect", "127.0.0.1", "--debug-port", std::to_string(sensor.DebugPort()),
                               "--data-port", std::to_string(sensor.DataPort()), "--commands"},
      env, ignored, terminal);
  if (!run->Started()) {
    Fail("the program did not start");
    return nullptr;
  }
  if (!sensor.WaitForConnections(true, true, 30s)) {
    Fail("the program did not connect:\n" + run->Errors());
    return nullptr;
  }
  return run;
}

void Check(const fs::path& program, const fs::path& home) {
  vesko::sensor::TestSensor sensor;
  const std::unique_ptr<Program> started = StartLinked(program, sensor);
  if (!started) return;
  Program& run = *started;

  run.Write("click 1094\nclick 1160\n");
  if (!WaitFor([&] { return VersionQueries(sensor) == 1; })) return Fail("capture start not carried out");
  const Bytes frame = vesko::sensor::OwnScanFrame(-4500, 0, vesko::sensor::SampleDistances(40));
  sensor.Send(vesko::sensor::Channel::Data, frame);
  const fs::path folder = home / "data" / "原始";
  if (!WaitFor([&] {
        const auto files = Recordings(folder);
        return files.size() == 1 && fs::file_size(files[0]) == frame.size();
      }))
    return Fail("no recording of the frame in " + folder.string());
  const fs::path recording = Recordings(folder)[0];
  if (!HoldsOpen(run.Pid(), recording)) Fail("the recording is not open while capture is on");

  run.Write("clack 1095\nclick 138 1322\nclick 1095\nclick 1160\n");
  if (!WaitFor([&] { return VersionQueries(sensor) == 2; })) return Fail("the lines after a faulty one not carried out");
  if (HoldsOpen(run.Pid(), recording)) Fail("capture stop did not close the recording");
  if (ReadFile(recording) != frame) Fail("the recording is not the frame sent");

  // A line that comes with "退出" is not carried out once the window has gone: the zone
  // editor it would open would keep the program running.
  run.Write("click 1004\nclick 1419\n");
  const int status = run.Wait(60s);
  if (status == -1) return Fail("the program did not end at \"退出\"");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail("the program ended with status " + std::to_string(status));
  const std::string errors = run.Errors();
  const std::vector<std::string> expected = {
      "vesko: not a command: \"clack 1095\" (click ID, or click DIALOG ID)",
      "vesko: no dialog 138 is open",
  };
  if (ProgramLines(errors) != expected) Fail("stderr is not one line for each faulty line:\n" + errors);
}

// "退出" while a modal window shows over the main window (a child dialog, the playback
// file dialog) ends the program: the modal window's own loop must not keep it running.
// A line for the modal window that nothing answers, carried out from its loop, shows it
// is open before "退出" is sent.
void CheckExitOverModal(const fs::path& program) {
  struct Case {
    const char* opens;
    bool linkDown;  // the file dialog is refused while a link is up
    const char* probe;
    const char* probeAnswer;
  } cases[] = {
      {"click 1272", false, "click 136 9999", "vesko: nothing answers a click on 9999 in dialog 136"},
      {"click 1305", false, "click 138 9999", "vesko: nothing answers a click on 9999 in dialog 138"},
      {"click 1419", false, "click 140 9999", "vesko: nothing answers a click on 9999 in dialog 140"},
      {"click 1096", true, "click 9999", "vesko: nothing answers a click on 9999"},
  };
  for (const Case& c : cases) {
    vesko::sensor::TestSensor sensor;
    const std::unique_ptr<Program> started = StartLinked(program, sensor);
    if (!started) return;
    Program& run = *started;
    run.Write(std::string(c.linkDown ? "click 1174\n" : "") + c.opens + "\n" + c.probe + "\n");
    if (!WaitFor([&] { return run.Errors().find(c.probeAnswer) != std::string::npos; })) {
      Fail(std::string("no modal window open after \"") + c.opens + "\":\n" + run.Errors());
      continue;
    }
    run.Write("click 1004\n");
    const int status = run.Wait(30s);
    if (status == -1) {
      Fail(std::string("the program did not end at \"退出\" over the window of \"") + c.opens + "\"");
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      Fail(std::string("over the window of \"") + c.opens + "\" the program ended with status " +
           std::to_string(status) + ":\n" + run.Errors());
    }
  }
}

// An X server of our own (Xvfb, which picks a free display), ended at will; null when
// there is no Xvfb or it did not start.
class XServer {
 public:
  static std::unique_ptr<XServer> Start() {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return nullptr;
    const std::string fd = std::to_string(ready[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1280x1024x24", nullptr};
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      ::fcntl(ready[1], F_SETFD, 0);  // the display number comes back through it
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
      ::execvp("Xvfb", const_cast<char**>(argv));
      ::_exit(127);
    }
    ::close(ready[1]);
    auto x = std::unique_ptr<XServer>(new XServer(pid));
    std::string number;
    pollfd p{ready[0], POLLIN, 0};
    char c = 0;
    while (pid > 0 && ::poll(&p, 1, 20000) == 1 && ::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(ready[0]);
    if (number.empty()) return nullptr;
    x->display_ = ":" + number;
    return x;
  }
  ~XServer() { Stop(); }
  const std::string& Display() const { return display_; }
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  explicit XServer(pid_t pid) : pid_(pid) {}
  pid_t pid_;
  std::string display_;
};

// Whatever ends the desktop session under the program while it records a 50 Hz stream:
// SIGTERM (a logout), SIGINT (Ctrl+C in its terminal), SIGHUP (sent, or by the system as
// the terminal it runs in closes, after which its input and output on it fail), or its X
// server going away (the toolkit then ends the process itself, with exit code 1). The
// program ends within the bound, a signal's way as before, and the recording holds whole
// frames only, the same frame over and over (the stream repeats its scan).
void CheckSessionEnds(const fs::path& program, const fs::path& home) {
  struct Case {
    const char* name;
    int signal;             // sent to the program; 0: its X server is ended instead
    bool terminal = false;  // the program runs in a terminal, which is closed instead
  } cases[] = {{"SIGTERM", SIGTERM},
               {"SIGINT", SIGINT},
               {"SIGHUP", SIGHUP},
               {"its terminal closed", SIGHUP, true},
               {"the X server gone", 0}};
  for (const Case& c : cases) {
    const std::string name = c.name;
    std::unique_ptr<XServer> x;
    std::vector<std::string> env;
    if (c.signal == 0) {
      x = XServer::Start();
      if (!x) {
        std::printf("commands_check: no X server (Xvfb) to end: \"%s\" not checked\n", c.name);
        continue;
      }
      // The keyboard map library of the X platform hands strndup a counted text with no
      // end after it, which AddressSanitizer's strict string checks take for an overflow.
      const char* asan = std::getenv("ASAN_OPTIONS");
      env = {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + x->Display(),
             std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":strict_string_checks=0"};
    }
    vesko::sensor::TestSensor sensor;
    const std::unique_ptr<Program> started = StartLinked(program, sensor, env, {}, c.terminal);
    if (!started) return;
    Program& run = *started;
    const fs::path folder = home / "data" / "原始";
    const std::size_t before = Recordings(folder).size();
    run.Write("click 1094\nclick 1160\n");
    if (!WaitFor([&] { return VersionQueries(sensor) == 1; })) return Fail(name + ": capture start not carried out");
    sensor.Stream(vesko::sensor::Channel::Data, vesko::sensor::StreamKind::Own, 50, 541);
    const Bytes frame = vesko::sensor::OwnScanFrame(-4500, vesko::sensor::OwnStepCodeFor(541), vesko::sensor::SampleDistances(541));
    fs::path recording;
    if (!WaitFor([&] {
          const auto files = Recordings(folder);
          if (files.size() != before + 1) return false;
          for (const fs::path& f : files)
            if (HoldsOpen(run.Pid(), f)) recording = f;
          return !recording.empty() && fs::file_size(recording) >= 10 * frame.size();
        }))
      return Fail(name + ": no recording of the stream in " + folder.string());
    // Its default action would end the program where it stands, whatever the outcome here
    // shows: a firmware pass uncancelled, workers unjoined.
    if (c.signal != 0 && !Catches(run.Pid(), c.signal)) Fail(name + ": the program does not take its way out at it");
    if (c.terminal) {
      run.HangUp();
    } else if (c.signal != 0) {
      ::kill(run.Pid(), c.signal);
    } else {
      x->Stop();
    }
    const int status = run.Wait(30s);
    sensor.Stream(vesko::sensor::Channel::Data, vesko::sensor::StreamKind::Own, 0);
    if (status == -1) return Fail("the program did not end at " + name);
    const bool asExpected = c.signal != 0 ? WIFSIGNALED(status) && WTERMSIG(status) == c.signal : WIFEXITED(status);
    if (!asExpected) Fail("at " + name + " the program ended with status " + std::to_string(status) + ":\n" + run.Errors());
    const Bytes bytes = ReadFile(recording);
    bool whole = !bytes.empty() && bytes.size() % frame.size() == 0;
    for (std::size_t at = 0; whole && at < bytes.size(); at += frame.size())
      whole = std::equal(frame.begin(), frame.end(), bytes.begin() + long(at));
    if (!whole) Fail(name + ": the recording is not whole frames (" + std::to_string(bytes.size()) + " bytes)");
    if (run.Errors().find("Sanitizer") != std::string::npos || run.Errors().find("runtime error") != std::string::npos)
      Fail(name + ": " + run.Errors());
  }
}

// Started with SIGHUP ignored (nohup), the program goes on as if none had come when its
// terminal closes: the next line is carried out, and "退出" ends it as usual.
void CheckIgnoredHangup(const fs::path& program) {
  vesko::sensor::TestSensor sensor;
  const std::unique_ptr<Program> started = StartLinked(program, sensor, {}, {SIGHUP});
  if (!started) return;
  Program& run = *started;
  run.Write("click 1160\n");
  if (!WaitFor([&] { return VersionQueries(sensor) == 1; })) return Fail("nohup: the first line not carried out");
  ::kill(run.Pid(), SIGHUP);
  run.Write("click 1160\n");
  if (!WaitFor([&] { return VersionQueries(sensor) == 2; })) Fail("nohup: no line carried out after SIGHUP");
  run.Write("click 1004\n");
  const int status = run.Wait(30s);
  if (status == -1) return Fail("nohup: the program did not end at \"退出\"");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    Fail("nohup: the program ended with status " + std::to_string(status) + ":\n" + run.Errors());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PROGRAM\n", argv[0]);
    return 2;
  }
  char pattern[] = "/tmp/vesko_commands.XXXXXX";
  if (!::mkdtemp(pattern)) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path home = pattern;
  const fs::path program = home / "vesko";
  std::error_code ec;
  fs::create_hard_link(argv[1], program, ec);
  if (ec) fs::copy_file(argv[1], program, ec);
  if (ec) {
    Fail("cannot place the program in " + home.string() + ": " + ec.message());
  } else {
    Check(program, home);
    CheckExitOverModal(program);
    CheckSessionEnds(program, home);
    CheckIgnoredHangup(program);
  }
  fs::remove_all(home, ec);
  if (g_failures == 0) std::printf("commands_check: passed\n");
  return g_failures == 0 ? 0 : 1;
}
