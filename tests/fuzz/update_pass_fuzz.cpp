// One firmware-update pass over an image file of any name and size, against a sensor
// that acknowledges everything: a name without ".bin", a file over 1,000,000 bytes and
// a name that picks no target end the pass before anything is sent; otherwise the
// target the name picks is entered, and the blocks carry the file's bytes in order.
// Byte 0 picks the size (bit 7: one of the sizes at the rules' edges by bits 0-2;
// otherwise bits 0-6 and byte 1 give it) and the verdict's status (bit 6 of byte 0
// set: not written); the rest is the file's name ('/' and NUL dropped).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/update/UpdatePass.h"
#include "protocol/FrameCodec.h"
#include "tests/fuzz/FuzzFiles.h"
#include "tests/fuzz/FuzzUpdate.h"

namespace {

using namespace vesko;
using Bytes = std::vector<uint8_t>;

class View : public UpdatePassView {
 public:
  explicit View(std::string path) : path_(std::move(path)) {}
  bool ChooseNewFile() override { return true; }
  std::string AskFile() override { return path_; }
  void ShowPath(const std::string&) override {}
  void SetBusy(bool) override {}
  void SetProgressRange(int count) override { range = count; }
  void SetProgress(int done) override { progress = done; }
  void SetStatus(const std::string&) override {}
  void Message(const std::string&) override {}
  void Log(const std::string&) override {}
  int range = -1, progress = 0;

 private:
  std::string path_;
};

bool Has(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// The target the rules give the image.
std::optional<uint8_t> Target(std::string_view name, std::size_t size) {
  if (size == 0) return std::nullopt;
  if (Has(name, "APD_Power")) return 3;
  if (Has(name, "SAVE_CTRL_APP")) return 4;
  if (Has(name, "WIRE_CTRL_APP")) return 5;
  if (Has(name, "Norvane") && size > 500'000) return 2;
  return std::nullopt;
}

Bytes Frame(uint8_t cmd, uint8_t sub, uint8_t status) {
  Bytes f(kFrameOverhead + 1);
  uint32_t len = 0;
  BuildFrame(cmd, sub, &status, 1, f.data(), &len);
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static const std::size_t kEdges[] = {0, 1, 1024, 1025, 500'000, 500'001, 1'000'000, 1'000'001};
  const std::size_t imageSize = (data[0] & 0x80) ? kEdges[data[0] & 7] : (std::size_t(data[0] & 0x7F) << 8 | data[1]);
  const uint8_t status = (data[0] & 0x40) ? 1 : 0;
  std::string name(reinterpret_cast<const char*>(data + 2), size - 2);
  name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return c == '/' || c == '\0'; }), name.end());
  name.resize(std::min<std::size_t>(name.size(), 200));
  if (name.empty() || name == "." || name == "..") return 0;

  const fuzz::TemporaryFolder folder;
  const std::string path = (folder.Path() / name).string();
  Bytes image(imageSize);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 13 + i / 1024);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));

  // The sensor: acknowledges the control frames, every block and the EOT, then gives its
  // verdict.
  fuzz::UpdateLink link(false);
  auto answer = [&](const Bytes& bytes) { link.Answer(bytes.data(), bytes.size()); };
  std::vector<int> entered;  // the target of each control frame
  Bytes received;            // the blocks' data fields, in order
  UpdateExchange exchange = link.Exchange([&](const uint8_t* bytes, uint32_t len) {
    if (len == kUpdateBlockSize) {
      received.insert(received.end(), bytes + 3, bytes + 3 + kUpdatePacketSize);
      answer({kXmAck});
    } else if (len >= kMinFrameLen && bytes[4] == kCmdUpdate) {
      entered.push_back(bytes[10]);
      answer(Frame(kCmdUpdateReply, bytes[5], 0));
    } else if (len == 1 && bytes[0] == kXmEot) {
      Bytes reply{kXmAck};
      const Bytes v = Frame(kCmdUpdateReply, 3, status);
      reply.insert(reply.end(), v.begin(), v.end());
      answer(reply);
    }
    return 0;
  });
  View view(path);
  const UpdatePassEnd end = RunUpdatePass(view, exchange, {});

  const std::string_view shortName = std::string_view(name).substr(name.find_last_of('\\') + 1);
  const std::optional<uint8_t> target = Target(shortName, imageSize);
  UpdatePassEnd expected;
  if (!Has(shortName, ".bin"))
    expected = UpdatePassEnd::BadName;
  else if (imageSize > kUpdateFileMax)
    expected = UpdatePassEnd::TooLarge;
  else if (!target)
    expected = UpdatePassEnd::NoTarget;
  else
    expected = status == 0 ? UpdatePassEnd::Written : UpdatePassEnd::NotWritten;
  if (end != expected) std::abort();
  if (!link.TapsOff()) std::abort();
  if (!target || end == UpdatePassEnd::BadName || end == UpdatePassEnd::TooLarge) {
    if (!entered.empty() || !received.empty()) std::abort();
    return 0;
  }
  const int blocks = int((imageSize + kUpdatePacketSize - 1) / kUpdatePacketSize);
  if (entered != std::vector<int>{*target, *target} || view.range != blocks || view.progress != blocks) std::abort();
  // The file's bytes, then (for a short last block) one 0x1A and zeros.
  if (received.size() != std::size_t(blocks) * kUpdatePacketSize) std::abort();
  if (!std::equal(image.begin(), image.end(), received.begin())) std::abort();
  if (imageSize % kUpdatePacketSize != 0) {
    if (received[imageSize] != kXmPad) std::abort();
    if (!std::all_of(received.begin() + std::ptrdiff_t(imageSize) + 1, received.end(), [](uint8_t b) { return b == 0; }))
      std::abort();
  }
  return 0;
}
