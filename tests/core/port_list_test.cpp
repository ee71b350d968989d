// The serial-port list over a fake sysfs tree in a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "link/LinkActions.h"
#include "link/PortList.h"
#include "tests/sensor/Recorders.h"

using namespace vesko;
namespace fs = std::filesystem;

namespace {

class FakeSys {
 public:
  FakeSys() : root_(fs::temp_directory_path() / ("vesko-sys-" + std::to_string(::getpid()) + "-" + std::to_string(seq_++))) {
    fs::create_directories(root_ / "class" / "tty");
  }
  ~FakeSys() { fs::remove_all(root_); }
  std::string Root() const { return root_.string(); }

  // A USB adapter: the tty's device is the interface below the USB device that holds
  // the product string.
  void AddUsb(const std::string& name, const std::string& product) {
    const fs::path usb = root_ / "devices" / "usb1" / ("1-" + name);
    const fs::path intf = usb / "1-1:1.0" / name;
    fs::create_directories(intf);
    Write(usb / "product", product + "\n");
    Write(usb / "idVendor", "1a86\n");
    Tty(name, intf);
  }
  // A USB adapter that reports no product string, bound to the given driver; the USB
  // device above it (the root hub, here) has a product string of its own.
  void AddUsbWithoutProduct(const std::string& name, const std::string& driverName) {
    const fs::path hub = root_ / "devices" / "usb1";
    const fs::path usb = hub / ("1-" + name);
    const fs::path intf = usb / "1-1:1.0" / name;
    const fs::path driver = root_ / "bus" / "usb-serial" / "drivers" / driverName;
    fs::create_directories(intf);
    fs::create_directories(driver);
    Write(hub / "product", "xHCI Host Controller\n");
    Write(hub / "idVendor", "1d6b\n");
    Write(usb / "idVendor", "1a86\n");
    fs::create_directory_symlink(driver, intf / "driver");
    Tty(name, intf);
  }
  // A built-in UART of the given type (0: no hardware behind it).
  void AddUart(const std::string& name, int type) {
    const fs::path dev = root_ / "devices" / "platform" / "serial8250" / name;
    const fs::path driver = root_ / "bus" / "platform" / "drivers" / "serial8250";
    fs::create_directories(dev);
    fs::create_directories(driver);
    if (!fs::exists(dev / "driver")) fs::create_directory_symlink(driver, dev / "driver");
    Tty(name, dev);
    Write(root_ / "class" / "tty" / name / "type", std::to_string(type) + "\n");
  }
  // A terminal without a device (tty0, console).
  void AddVirtual(const std::string& name) { fs::create_directories(root_ / "class" / "tty" / name); }
  void Remove(const std::string& name) { fs::remove_all(root_ / "class" / "tty" / name); }

 private:
  void Tty(const std::string& name, const fs::path& device) {
    const fs::path tty = root_ / "class" / "tty" / name;
    fs::create_directories(tty);
    fs::create_directory_symlink(device, tty / "device");
  }
  static void Write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }
  static inline int seq_ = 0;
  fs::path root_;
};

}  // namespace

TEST(PortList, ListsRealPortsSortedByNumberWithinEachPrefix) {
  FakeSys sys;
  sys.AddUsb("ttyUSB12", "USB2.0-Serial");
  sys.AddUsb("ttyUSB3", "CP2102 USB to UART Bridge Controller");
  sys.AddUsb("ttyACM0", "Sensor CDC");
  sys.AddUart("ttyS0", 4);
  sys.AddUart("ttyS1", 0);  // a reserved slot without a UART
  sys.AddVirtual("tty0");
  sys.AddUsb("ttyUSB7", "USB2.0-Serial");
  // A node in a folder of /dev has each "/" written as "!" in sysfs: /dev/usb/ttyUSB5.
  sys.AddUsb("usb!ttyUSB5", "Adapter");
  SerialPortList list(sys.Root());
  EXPECT_EQ(list.FillSerialPortCombo(), SerialPortList::Fill::Rebuilt);
  EXPECT_EQ(list.Entries(), (std::vector<std::string>{"ttyACM0 #Sensor CDC", "ttyS0 #serial8250",
                                                      "ttyUSB3 #CP2102 USB to UART Bridge Controller",
                                                      "ttyUSB7 #USB2.0-Serial", "ttyUSB12 #USB2.0-Serial",
                                                      "usb/ttyUSB5 #Adapter"}));
  std::vector<SerialPortInfo> ports;
  ASSERT_EQ(EnumerateSerialPorts(ports, false, sys.Root()), 6);
  struct Port {
    const char *name, *path, *friendly;
  };
  for (const Port& want : {Port{"ttyUSB7", "/dev/ttyUSB7", "USB2.0-Serial (ttyUSB7)"},
                           Port{"usb/ttyUSB5", "/dev/usb/ttyUSB5", "Adapter (usb/ttyUSB5)"}}) {
    const auto usb = std::find_if(ports.begin(), ports.end(), [&](auto& p) { return p.portName == want.name; });
    ASSERT_NE(usb, ports.end()) << want.name;
    EXPECT_TRUE(usb->isUsb);
    EXPECT_EQ(usb->devicePath, want.path);
    EXPECT_EQ(usb->friendlyName, want.friendly);
  }
  // The entry opens the port it names.
  EXPECT_EQ(PortNameFromEntry(list.Entries().back()), "usb/ttyUSB5");
}

// An adapter without a product string is described by its driver, not by the product
// string of the hub or host controller it hangs on.
TEST(PortList, AnAdapterWithoutAProductStringIsNotNamedAfterItsHub) {
  FakeSys sys;
  sys.AddUsbWithoutProduct("ttyUSB0", "ch341-uart");
  sys.AddUsb("ttyUSB1", "USB2.0-Serial");
  SerialPortList list(sys.Root());
  EXPECT_EQ(list.FillSerialPortCombo(), SerialPortList::Fill::Rebuilt);
  EXPECT_EQ(list.Entries(), (std::vector<std::string>{"ttyUSB0 #ch341-uart", "ttyUSB1 #USB2.0-Serial"}));
  std::vector<SerialPortInfo> ports;
  ASSERT_EQ(EnumerateSerialPorts(ports, false, sys.Root()), 2);
  for (const SerialPortInfo& p : ports) EXPECT_TRUE(p.isUsb) << p.portName;
}

TEST(PortList, RebuildsOnlyWhenTheNumberOfPortsChanges) {
  FakeSys sys;
  SerialPortList list(sys.Root());
  EXPECT_EQ(list.FillSerialPortCombo(), SerialPortList::Fill::NoPorts);
  EXPECT_FALSE(list.Built());
  sys.AddUsb("ttyUSB0", "A");
  EXPECT_EQ(list.FillSerialPortCombo(), SerialPortList::Fill::Rebuilt);
  EXPECT_EQ(list.FillSerialPortCombo(), SerialPortList::Fill::Unchanged);
  sys.AddUsb("ttyUSB1", "B");  // plugged in between two ticks
  EXPECT_EQ(list.FillSerialPortCombo(), SerialPortList::Fill::Rebuilt);
  EXPECT_EQ(list.Entries().size(), 2u);
  sys.Remove("ttyUSB0");
  sys.AddUsb("ttyUSB2", "C");  // one out, one in: the same number, not noticed
  EXPECT_EQ(list.FillSerialPortCombo(), SerialPortList::Fill::Unchanged);
  sys.Remove("ttyUSB1");
  sys.Remove("ttyUSB2");  // all gone: the last list stays
  EXPECT_EQ(list.FillSerialPortCombo(), SerialPortList::Fill::NoPorts);
  EXPECT_EQ(list.Entries().size(), 2u);
}

TEST(PortList, KeepsTwentyPortsAndLogsAFailureOnce) {
  FakeSys sys;
  for (int i = 24; i >= 0; --i) sys.AddUsb("ttyUSB" + std::to_string(i), "Adapter");
  SerialPortList list(sys.Root());
  EXPECT_EQ(list.FillSerialPortCombo(), SerialPortList::Fill::Rebuilt);
  ASSERT_EQ(list.Entries().size(), SerialPortList::kMaxPorts);
  EXPECT_EQ(list.Names().front(), "ttyUSB0");
  EXPECT_EQ(list.Names().back(), "ttyUSB19");
  EXPECT_EQ(list.FillSerialPortCombo(), SerialPortList::Fill::Unchanged);  // 25 found again

  sensor::RecordingLog log;
  SerialPortList broken(sys.Root() + "/missing", &log);
  EXPECT_EQ(broken.FillSerialPortCombo(), SerialPortList::Fill::Failed);
  EXPECT_EQ(broken.FillSerialPortCombo(), SerialPortList::Fill::Failed);
  EXPECT_EQ(log.Lines().size(), 1u);
  EXPECT_NE(sensor::Text(log).find("Could not read the serial ports"), std::string::npos);
}
