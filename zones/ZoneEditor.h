// The zone editor without its window: the editor's state, which lives as long as the
// process and keeps its values from one opening of the dialog to the next, and the
// handlers of the dialog, which read and write controls, draw on the canvas, show
// messages, log and send frames through four small interfaces. The dialog
// (zones/ui/) only routes its events here; tests run whole flows with recorders.
//
// The handlers are defined in the file of their concern:
//   ZoneEditor.cpp         the state, the dialog's life, the pointer, the shape list and
//                          the plain controls
//   ZoneDrawing.cpp        the canvas: axes, point labels, field of view, markers, resets
//   ZoneTypedShapes.cpp    rectangle, single and overlapping sectors from typed points
//   ZoneSketch.cpp         the sketch clicks, taking a point back, a sketch's profile
//   ZoneSetFlow.cpp        the frames: set (after the rules), send again, query, state
//   ZoneQueryDisplay.cpp   a queried zone shown
//   ZoneAllZonesCycle.cpp  the all-zones query, drawn at one scale once complete
//
// Everything here runs on the GUI thread: a zone query reply arrives as a copy posted
// by the command-reply thread (protocol/FactoryZoneReplies.h).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "zones/ZoneEditorIds.h"
#include "zones/ZoneGeometry.h"
#include "zones/ZoneReply.h"

namespace vesko::zones {

// Colours as 0xRRGGBB.
inline constexpr uint32_t kPenAxes = 0xFF0000;
inline constexpr uint32_t kPenViewLimit = 0x00FF00;
inline constexpr uint32_t kPenShape = 0x00008B;
inline constexpr uint32_t kPenQuery = 0xE546EC;
inline constexpr uint32_t kPenEraseCircle = 0xD3EBFF;
inline constexpr uint32_t kPenErase = 0xD3ECFF;

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const Box&) const = default;
};

// Where the editor draws: the canvas (the dialog's client area), one-pixel pens.
class ZonePainter {
 public:
  virtual ~ZonePainter() = default;
  // Erases everything drawn.
  virtual void Clear() = 0;
  virtual void SetPen(uint32_t rgb, bool dashed = false) = 0;
  virtual void Line(Pixel from, Pixel to) = 0;
  // The arc of the ellipse in the box, counter-clockwise on screen from the radial
  // through start to the radial through end; equal radials give the whole ellipse.
  virtual void Arc(Box box, Pixel start, Pixel end) = 0;
  virtual void Circle(Box box) = 0;
  // Text in the default font and colours, placed by its top-left corner.
  virtual void Text(Pixel topLeft, const std::string& text) = 0;
};

// Message boxes (OK, no icon) and the editor's log pane.
class ZoneNotifier {
 public:
  virtual ~ZoneNotifier() = default;
  virtual void MessageBox(const std::string& text) = 0;
  virtual void Log(const std::string& text) = 0;
};

// The dialog's controls by id.
class ZoneControls {
 public:
  virtual ~ZoneControls() = default;
  virtual std::string Text(int id) const = 0;
  virtual int Selected(int id) const = 0;  // -1 none
  virtual void SetText(int id, const std::string& text) = 0;
  // Selects without a change notification; an index out of range clears.
  virtual void Select(int id, int index) = 0;
  virtual void Enable(int id, bool enabled) = 0;
  virtual void Show(int id, bool visible) = 0;
  virtual void Focus(int id) = 0;
  virtual int Position(int id) const = 0;  // slider
};

// Sends one frame; 0 or a send result.
using ZoneSender = std::function<int(const std::vector<uint8_t>& frame)>;

inline constexpr int kMaxPolygonPoints = 24;

// The editor's state, kept for the life of the process.
struct ZoneEditorState {
  int16_t nP1X = 0, nP1Y = 0, nP2X = 0, nP2Y = 0, nP3X = 0, nP3Y = 0;
  float fStartAngle = 0, fEndAngle = 0;
  std::vector<int16_t> nZoneData;  // rectangle: angles x 100, then (near, far) pairs
  uint16_t nZoneDataCount = 0;
  uint8_t byZoneIndex = 0xFF;
  uint8_t bySensitivity = 0;
  int16_t nRadius1 = 0, nRadius2 = 0;
  uint8_t byZoom = 1;
  int16_t nMinWidth = 200;
  float fScale = kDefaultScale;
  Pixel ptOrigin{kOriginX, kOriginY};
  Pixel ptPolyLast{kOriginX, kOriginY};
  std::array<Pixel, 2> ptSector{};
  Box rcSectorArc;
  std::array<Pixel, 2> ptSectorRay{};
  Pixel ptCircle;
  std::array<Pixel, kMaxPolygonPoints> ptPolygon{};
  uint8_t nSectorClicks = 0, nCircleCount = 0, nPolyPoints = 0;
  bool bPolyClosed = false;
  uint8_t byPrevShape = 0;
  bool bShowingQuery = false;
  bool bQueryAllZones = false;
  uint8_t byQueriedZone = 0xFF;  // the zone the last query asked for: 0 to 7, 8 all, 0xFF none
  bool bInputError = false;
  bool bFirstPaintDone = false;
  bool bPaintPending = false;
  bool bMouseInCanvas = false;
  ZoneQueryCycle queryCycle;
};

// The editor state of the process.
ZoneEditorState& ZoneState();

class ZoneEditor {
 public:
  ZoneEditor(ZoneEditorState& state, ZonePainter& painter, ZoneNotifier& notifier, ZoneControls& controls,
             ZoneSender send);

  // ---- the dialog's life ----
  void OnInitDialog();
  // Paints; only the first paint after the launcher draws (the axes at 5 cm per pixel).
  void OnPaint();
  void OnClose();

  // ---- pointer, wheel, clicks (client pixels) ----
  void OnMouseMove(int x, int y);
  void OnMouseWheel(int delta);
  void OnLButtonUp(int x, int y);
  void OnRButtonUp(int x, int y);

  // ---- controls ----
  void OnSelchangeShape();
  void OnBnClickedSet();
  void OnBnClickedQuery();
  void OnBnClickedDisable() { SendState(false); }
  void OnBnClickedEnable() { SendState(true); }
  void OnBnClickedClearLog();
  void OnBnClickedUndo() { RemoveLastPoint(false); }
  void OnBnClickedClearRedraw();
  void OnBnClickedResetCounts();
  void OnBnClickedResend();
  void OnCustomdrawZoomSlider();
  void OnReleasedcaptureZoomSlider();

  // ---- a zone query reply (a copy of at most 4096 bytes of the frame) ----
  void OnZoneQueryReply(const std::vector<uint8_t>& reply);

  // ---- drawing operations ----
  void DrawAxes(float scale);
  void DrawPointLabels(const std::array<Pixel, 4>& corners, int count);
  void DrawPointLabelsAlt(const std::array<Pixel, 4>& corners, int count);
  void DrawViewLimit();
  void DrawSketchLine(Pixel from, Pixel to) { PenShape(), painter_.Line(from, to); }
  void EraseSketchLine(Pixel from, Pixel to) { painter_.SetPen(kPenErase), painter_.Line(from, to); }
  void DrawCircleThroughOrigin(Pixel p);
  void EraseCircleThroughOrigin(Pixel p);
  void DrawOriginMarker(int n);
  void EraseOriginMarker(int n);
  void ResetSectorCanvas(int zoom);
  void ResetCircleCanvas(int zoom);
  void ResetPolygonCanvas(int zoom);
  // The typed shapes: false when a rule failed (its message shown, nothing drawn). A
  // sector read back comes with the angles the sensor holds (held), which it keeps.
  bool DrawSingleSector(CmPoint p1, CmPoint p2, const SectorAngles* held = nullptr);
  bool DrawOverlapSector(CmPoint p1, CmPoint p2, CmPoint p3, const SectorAngles* held = nullptr);
  bool DrawRectZone(CmPoint p1, CmPoint p2, CmPoint p3);
  bool DrawSectorFromPoints(CmPoint p1, CmPoint p2, const SectorAngles* held = nullptr);

  ZoneEditorState& State() { return st_; }

 private:
  int Shape() const;
  void PenShape();
  void Fail(int rule);
  void Refuse(const char* text) { notifier_.MessageBox(text); }
  bool Send(const std::vector<uint8_t>& frame);
  bool SendZone(uint8_t shape, const std::vector<int16_t>& words);
  void SendState(bool enable);
  void ReadInputs();
  // Erases the canvas, and with it the typed sector the red hint (1425) speaks of.
  void WipeCanvas();
  void DrawDefault(int shape);
  void ResetCanvasFor(int shape, int zoom);
  void ClearCoordEdits();
  void EnableInputEdits(bool enabled);
  void BlankReadBacks();
  void WriteReadBacks(std::initializer_list<CmPoint> points);
  void SketchSector(CmPoint p1, CmPoint p2);
  // The circle's or polygon's profile from the sketch, kept as the zone data.
  Profile BuildSketchProfile(int shape);
  void RemoveLastPoint(bool redrawAxes);
  CmPoint ClickToCm(Pixel p) const;
  // Query display: false when the reply gives no shape or a rule refused it (its message
  // shown).
  bool ShowQueried(const ZoneReply& r);
  bool ShowQueriedRect(const ZoneReply& r);
  bool ShowQueriedSingleSector(const ZoneReply& r);
  bool ShowQueriedOverlapSector(const ZoneReply& r);
  bool ShowQueriedSectorDraw(const ZoneReply& r);
  bool ShowQueriedCircle(const ZoneReply& r);
  bool ShowQueriedPolygon(const ZoneReply& r);
  void AddToCycle(const ZoneReply& r);
  // The all-zones query is over (its cycle complete, or no zone valid): no reply is
  // waited for.
  void EndAllZonesQuery();

  ZoneEditorState& st_;
  ZonePainter& painter_;
  ZoneNotifier& notifier_;
  ZoneControls& controls_;
  ZoneSender send_;
};

}  // namespace vesko::zones
