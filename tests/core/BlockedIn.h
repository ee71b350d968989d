// What a thread of this test process is doing, as the kernel tells it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace vesko {

// The system call a thread of this process named name is blocked in, by its number
// (-1 when there is no such thread or it is running).
inline long BlockedIn(const std::string& name) {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string comm;
    std::getline(std::ifstream(task.path() / "comm"), comm);
    if (comm != name) continue;
    long number = -1;
    std::ifstream(task.path() / "syscall") >> number;  // "running" reads as no number
    return number;
  }
  return -1;
}

// The same for the thread with the given id.
inline long BlockedIn(pid_t tid) {
  long number = -1;
  std::ifstream("/proc/self/task/" + std::to_string(tid) + "/syscall") >> number;
  return number;
}

}  // namespace vesko
