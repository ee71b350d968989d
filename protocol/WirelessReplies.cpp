// The wireless module's answers: 0xF7 (linking and unlinking) and 0xF8 (the linked
// device, scan results, version, link state). They keep the link flag and the device
// table and, while the wireless dialog is open, its buttons, address edit and list.
#include "platform/TextEncoding.h"
#include "protocol/ReplyFamilies.h"
#include "protocol/WireDevices.h"

namespace vesko {

namespace {

bool WireDialogOpen() { return g_bWireDlgOpen.load() == 1; }

// Link flag and, with the dialog open, the buttons that follow it.
void SetLinkUp(bool up) {
  g_bWireLinkUp.store(up ? 1 : 0);
  if (WireDialogOpen()) WireDialog().ShowLinkUp(up);
}

WireAddress AddressAt(const PayloadReader& p, std::size_t offset) {
  WireAddress a{};
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = p.U8At(offset + i);
  return a;
}

}  // namespace

void DecodeWireLinkReply(const Reply& reply, ReplyContext& ctx) {
  PayloadReader p(reply);
  switch (reply.Sub()) {
    case 0: {
      // The address sent with the request comes back first; the status follows. A reply
      // without its status says nothing.
      if (!p.Has(5, 1)) return;
      const uint8_t status = p.U8At(5);
      if (status == 0) {
        ctx.Router("设置成功\n");
        SetLinkUp(true);
      } else if (status == 1) {
        g_bWireLinkUp.store(0);
        ctx.Router("等待超时\n");
      }
      return;
    }
    case 3:
      if (!p.Has(0, 1)) return;
      ctx.Router(p.U8At(0) == 0 ? "设置成功,无线连接断开\n" : "设置失败,无线已处于断开状态\n");
      SetLinkUp(false);
      return;
    default:
      return;
  }
}

void DecodeWireQueryReply(const Reply& reply, ReplyContext& ctx) {
  PayloadReader p(reply);
  switch (reply.Sub()) {
    case 0:  // the linked device
      // A reply too short to hold the address names no device: no zeros for one.
      if (!WireDialogOpen() || !p.Has(0, 6)) return;
      if (p.U8At(0) > 1) ctx.Router("连接设备数错\n");
      ctx.SetText(kWireDlg, wire::kEditLinkedAddress, WireAddressText(AddressAt(p, 1)));
      return;
    case 1:
      ctx.Router("无线地址查询成功\n");
      return;
    case 2: {  // one device in range
      // A result too short to hold an address names no device.
      if (!p.Has(0, 5)) return;
      WireDeviceTable::Change change = g_WireDevices.OnScanResult(AddressAt(p, 0));
      if ((change.compacted || change.appended) && WireDialogOpen()) WireDialog().DevicesChanged();
      return;
    }
    case 3:
      ctx.Router(Format("无线控制程序 软件版本为:\n\t%s\n", GbkToUtf8(p.Text(50)).c_str()));
      ctx.Router("查询成功\n");
      return;
    case 5:  // link state
      if (!WireDialogOpen() || !p.Has(0, 1)) return;
      SetLinkUp(p.U8At(0) != 0);
      return;
    default:
      return;
  }
}

}  // namespace vesko
