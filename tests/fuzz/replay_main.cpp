// Runs a fuzz target over every file of a corpus folder, so the seeds stay a
// regression test in builds without libFuzzer. A replay that leaves anything behind in
// the temporary folder fails.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

namespace {
std::set<std::filesystem::path> TemporaryEntries() {
  std::set<std::filesystem::path> entries;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path(ec), ec))
    entries.insert(entry.path());
  return entries;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s corpus-dir\n", argv[0]);
    return 2;
  }
  const auto before = TemporaryEntries();
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[1])) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    ++files;
  }
  std::printf("%d corpus files replayed\n", files);
  int left = 0;
  for (const auto& entry : TemporaryEntries()) {
    if (before.count(entry)) continue;
    std::fprintf(stderr, "left behind: %s\n", entry.c_str());
    ++left;
  }
  return files > 0 && left == 0 ? 0 : 1;
}
