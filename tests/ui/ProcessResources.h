// What the process holds, for the tests that repeat an operation and expect nothing to
// stay behind: its descriptors and threads, and the objects of its windows.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <map>
#include <string>

namespace vesko::test {

// The process's descriptors by what they are (socket, eventfd, a file's path) and its
// threads by name. Qt's pool threads come and go on their own (each with an eventfd of
// its own): they are left out, with their descriptors.
inline std::map<std::string, int> ProcessResources() {
  std::map<std::string, int> r;
  if (DIR* d = ::opendir("/proc/self/task")) {
    while (dirent* e = ::readdir(d)) {
      if (e->d_name[0] == '.') continue;
      std::string name;
      if (FILE* f = std::fopen(("/proc/self/task/" + std::string(e->d_name) + "/comm").c_str(), "r")) {
        char buf[64] = {};
        if (std::fgets(buf, sizeof buf, f)) name = buf;
        std::fclose(f);
      }
      if (name == "Thread (pooled)\n") {
        --r["fd anon_inode:[eventfd]"];
        continue;
      }
      ++r["thread " + name];
    }
    ::closedir(d);
  }
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (dirent* e = ::readdir(d)) {
      if (e->d_name[0] == '.') continue;
      char buf[256] = {};
      ::readlink(("/proc/self/fd/" + std::string(e->d_name)).c_str(), buf, sizeof buf - 1);
      std::string what = buf;
      if (what.rfind("socket:", 0) == 0) what = "socket";
      ++r["fd " + what];
    }
    ::closedir(d);
  }
  std::erase_if(r, [](const auto& kv) { return kv.second == 0; });
  return r;
}

// The objects each window holds (itself, its widgets, timers, models, delegates...), by
// the window's class and title.
inline std::map<std::string, int> WindowObjects() {
  std::map<std::string, int> r;
  const auto count = [](const QObject* o, const auto& self) -> int {
    int n = 1;
    for (const QObject* c : o->children()) n += self(c, self);
    return n;
  };
  for (const QWidget* w : QApplication::topLevelWidgets())
    r[std::string(w->metaObject()->className()) + " " + w->windowTitle().toStdString()] += count(w, count);
  return r;
}

}  // namespace vesko::test
