// The zone editor's flows without a window: clicks and typed points to frames, replies
// to drawn shapes, read-backs and log lines, through recording painter, notifier and
// controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "TestHex.h"
#include "ZoneReplyFrames.h"
#include "protocol/FrameCodec.h"
#include "platform/Controls.h"
#include "zones/ZoneDialogTemplate.h"
#include "zones/ZoneEditor.h"
#include "zones/ZoneFrames.h"

namespace vesko::zones {
namespace {

std::string P(Pixel p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

class RecordingPainter : public ZonePainter {
 public:
  void Clear() override { ops.push_back("clear"); }
  void SetPen(uint32_t rgb, bool dashed) override {
    char text[32];
    std::snprintf(text, sizeof text, "pen %06X%s", rgb, dashed ? " dashed" : "");
    ops.push_back(text);
  }
  void Line(Pixel a, Pixel b) override { ops.push_back("line " + P(a) + " " + P(b)); }
  void Arc(Box b, Pixel s, Pixel e) override { ops.push_back("arc " + BoxText(b) + " " + P(s) + " " + P(e)); }
  void Circle(Box b) override { ops.push_back("circle " + BoxText(b)); }
  void Text(Pixel at, const std::string& text) override { ops.push_back("text " + P(at) + " " + text); }

  static std::string BoxText(Box b) {
    return std::to_string(b.left) + "," + std::to_string(b.top) + "," + std::to_string(b.right) + "," +
           std::to_string(b.bottom);
  }
  bool Has(const std::string& op) const { return std::find(ops.begin(), ops.end(), op) != ops.end(); }
  int Count(const std::string& prefix) const {
    return int(std::count_if(ops.begin(), ops.end(), [&](const std::string& o) { return o.rfind(prefix, 0) == 0; }));
  }
  std::vector<std::string> ops;
};

class RecordingNotifier : public ZoneNotifier {
 public:
  void MessageBox(const std::string& text) override { boxes.push_back(text); }
  void Log(const std::string& text) override { log.push_back(text); }
  std::vector<std::string> boxes, log;
};

class FakeControls : public ZoneControls {
 public:
  std::string Text(int id) const override {
    auto it = texts.find(id);
    return it == texts.end() ? "" : it->second;
  }
  int Selected(int id) const override {
    auto it = selected.find(id);
    return it == selected.end() ? -1 : it->second;
  }
  void SetText(int id, const std::string& text) override { texts[id] = text; }
  void Select(int id, int index) override { selected[id] = index; }
  void Enable(int id, bool e) override { enabled[id] = e; }
  void Show(int id, bool v) override { shown[id] = v; }
  void Focus(int id) override { focus = id; }
  int Position(int id) const override { return position; }
  std::map<int, std::string> texts;
  std::map<int, int> selected;
  std::map<int, bool> enabled, shown;
  int focus = 0, position = 0;
};

struct Rig {
  Rig() : editor(state, painter, notifier, controls, [this](const std::vector<uint8_t>& f) {
            sent.push_back(f);
            return sendResult;
          }) {
    editor.OnInitDialog();
    editor.OnPaint();
  }
  void Type(std::array<const char*, 6> texts) {
    for (std::size_t i = 0; i < 6; ++i) controls.texts[kInputEdits[i]] = texts[i];
  }
  void ChooseShape(int shape) {
    controls.selected[ctl::kComboShape] = shape;
    editor.OnSelchangeShape();
  }
  void Click(int x, int y) { editor.OnLButtonUp(x, y); }
  // The payload of the last frame sent.
  std::vector<uint8_t> Payload() const {
    const std::vector<uint8_t>& f = sent.back();
    return std::vector<uint8_t>(f.begin() + 10, f.end() - 5);
  }
  ZoneEditorState state;
  RecordingPainter painter;
  RecordingNotifier notifier;
  FakeControls controls;
  std::vector<std::vector<uint8_t>> sent;
  int sendResult = 0;
  ZoneEditor editor;
};

int16_t WordAt(const std::vector<uint8_t>& payload, std::size_t off) { return int16_t(ReadBe16(&payload[off])); }

TEST(ZoneEditor, OpensWithAxesAndAsksForAShape) {
  Rig rig;
  EXPECT_EQ(rig.controls.selected[ctl::kComboZone], 0);
  EXPECT_EQ(rig.controls.selected[ctl::kComboSensitivity], 0);
  EXPECT_EQ(rig.state.fScale, 5.0f);
  for (const char* label : {"text 340,355 0", "text 420,355 400", "text 500,355 800", "text 580,355 1200",
                            "text 256,355 -400", "text 172,355 -800", "text 88,355 -1200", "text 660,355 x/cm"})
    EXPECT_TRUE(rig.painter.Has(label)) << label;
  rig.editor.OnBnClickedSet();
  EXPECT_EQ(rig.notifier.boxes, std::vector<std::string>{"请选择区域形状"});
  EXPECT_TRUE(rig.sent.empty());

  // At zoom 20 the labels read 0, 40, 80, 120.
  rig.painter.ops.clear();
  rig.editor.DrawAxes(0.5f);
  EXPECT_TRUE(rig.painter.Has("text 420,355 40"));
  EXPECT_TRUE(rig.painter.Has("text 580,355 120"));
}

TEST(ZoneEditor, TypedRectangleIsDrawnAndSent) {
  Rig rig;
  rig.ChooseShape(ZONE_SHAPE_RECT);
  rig.Type({"-100", "100", "100", "100", "0", "200"});
  rig.painter.ops.clear();
  rig.editor.OnBnClickedSet();
  EXPECT_EQ(rig.notifier.log, std::vector<std::string>{"\n开始设置检测区域\n"});
  ASSERT_EQ(rig.sent.size(), 1u);
  const std::vector<uint8_t> p = rig.Payload();
  ASSERT_EQ(p.size(), 733u);
  EXPECT_EQ(std::vector<uint8_t>(p.begin(), p.begin() + 9), test::Hex("00 00 00 01 03 11 94 34 BC"));
  EXPECT_EQ(WordAt(p, 9 + 4 * 90), 100);  // straight up: near 100, far 200
  EXPECT_EQ(WordAt(p, 11 + 4 * 90), 200);
  EXPECT_FLOAT_EQ(rig.state.fScale, 1.338f);
  // The four edges at 1.338 cm per pixel, and the corner labels.
  EXPECT_TRUE(rig.painter.Has("line 276,276 424,276"));
EXPECT_EQ(rig.painter.Count("text"), 13 + 2 + 4);  // tick labels, axis captions, corners
  EXPECT_TRUE(rig.painter.Has("text 256,281 P1"));
  EXPECT_TRUE(rig.painter.Has("text 429,191 P4"));
}

// The overlapping sectors kept the angles of the shape drawn before them: after a single
// sector from -45 to 225 degrees, these sectors from 5.5 to 174.5 went out with -45 and
// 225, and their end ray was drawn at 225.
TEST(ZoneEditor, TypedOverlapSectorsGoOutWithTheirOwnAngles) {
  Rig rig;
  rig.ChooseShape(ZONE_SHAPE_SECTOR);
  rig.Type({"-1000", "-1000", "1000", "-1000", "", ""});
  rig.editor.OnBnClickedSet();
  ASSERT_EQ(rig.sent.size(), 1u);

  rig.ChooseShape(ZONE_SHAPE_OVERLAP_SECTOR);
  rig.Type({"-100", "10", "100", "10", "-200", "20"});
  rig.painter.ops.clear();
  rig.editor.OnBnClickedSet();
  ASSERT_EQ(rig.sent.size(), 2u);
  EXPECT_EQ(rig.Payload(), test::Hex("00 00 02 01 03 02 26 44 2A 00 64 00 CF"));  // 550, 17450, R1 100, R2 207
  EXPECT_EQ(rig.state.fStartAngle, 5.5f);
  EXPECT_EQ(rig.state.fEndAngle, 174.5f);
  // The inner end point, R1 on the end ray at 174.5 degrees: (99, 9) cm at 1.242 cm per pixel.
  EXPECT_TRUE(rig.painter.Has("line 350,350 429,343")) << "dashed ray to the inner end point";
}

TEST(ZoneEditor, TypedSectorThatFailsDrawsTheDefaultAndSendsNothing) {
  Rig rig;
  rig.ChooseShape(ZONE_SHAPE_SECTOR);
  rig.Type({"-100", "-150", "1000", "0", "", ""});
  rig.editor.OnBnClickedSet();
  EXPECT_EQ(rig.notifier.boxes, std::vector<std::string>{"第三象限P1的横坐标绝对值应大于等于纵坐标绝对值"});
  EXPECT_TRUE(rig.sent.empty());
  EXPECT_FALSE(rig.state.bInputError);
  EXPECT_FLOAT_EQ(rig.state.fScale, 8.484f);  // the default sector's
  EXPECT_EQ(rig.controls.texts[ctl::kEditP3X], " ");
  EXPECT_EQ(rig.controls.texts[ctl::kEditP1X], "-100");

  // Typed correctly: the worked frame.
  rig.Type({"-1000", "-1000", "1000", "-1000", "", ""});
  rig.editor.OnBnClickedSet();
  ASSERT_EQ(rig.sent.size(), 1u);
  EXPECT_EQ(rig.sent[0],
            test::Hex("AA 88 88 AA E3 01 00 00 00 1C 00 00 01 01 03 EE 6C 57 E4 00 00 05 86 4F 88 AA AA 88"));
  rig.sendResult = -103;
  rig.editor.OnBnClickedSet();
  EXPECT_EQ(rig.notifier.boxes.back(), "数据发送失败");
}

// Typed numbers past 16 bits were read by their low 16 bits: 65636 typed for the
// rectangle's P2x went out as 100, a corner 656 m away sent as one 1 m away.
TEST(ZoneEditor, TypedCoordinateBeyond16BitsIsRefused) {
  struct Case {
    int shape;
    std::array<const char*, 6> wrapping, typed;
  } cases[] = {
      {ZONE_SHAPE_RECT, {"-100", "100", "65636", "100", "0", "200"}, {"-100", "100", "100", "100", "0", "200"}},
      {ZONE_SHAPE_SECTOR, {"-1000", "-1000", "1000", "-66536", "", ""}, {"-1000", "-1000", "1000", "-1000", "", ""}},
      {ZONE_SHAPE_OVERLAP_SECTOR, {"-600", "-600", "600", "-600", "-1000", "-32769"},
       {"-600", "-600", "600", "-600", "-1000", "-1000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    Rig rig;
    rig.ChooseShape(c.shape);
    rig.Type(c.wrapping);
    rig.painter.ops.clear();
    rig.editor.OnBnClickedSet();
    EXPECT_EQ(rig.notifier.boxes, std::vector<std::string>{"请输入相应坐标"});
    EXPECT_TRUE(rig.sent.empty());
    EXPECT_TRUE(rig.notifier.log.empty());
    EXPECT_TRUE(rig.painter.ops.empty());
    // The same shape typed within 16 bits goes out.
    rig.Type(c.typed);
    rig.editor.OnBnClickedSet();
    EXPECT_EQ(rig.sent.size(), 1u);
  }
}

TEST(ZoneEditor, SetRefusesAllZonesAndWrongSensitivityComesAfter) {
  Rig rig;
  rig.ChooseShape(ZONE_SHAPE_RECT);
  rig.controls.selected[ctl::kComboZone] = 8;
  rig.controls.selected[ctl::kComboSensitivity] = -1;
  rig.editor.OnBnClickedSet();
  EXPECT_EQ(rig.notifier.boxes, std::vector<std::string>{"不能对全部区域进行设置，请设置其他区域"});
  // Enable, disable and query take zone 8.
  rig.editor.OnBnClickedEnable();
  EXPECT_EQ(rig.sent.back(), test::Hex("AA 88 88 AA E3 02 00 00 00 11 08 01 F9 88 AA AA 88"));
  rig.editor.OnBnClickedQuery();
  EXPECT_EQ(rig.sent.back(), ZoneQueryFrame(8));
  EXPECT_TRUE(rig.state.bQueryAllZones);
}

TEST(ZoneEditor, EnableAndDisableTheChosenZone) {
  const std::string start = "\n开始设置区域状态\n";
  struct Case {
    bool enable;
    int zone, sendResult;
    const char* frame;  // "" nothing sent
    std::vector<std::string> log, boxes;
  } const cases[] = {
      {false, 3, 0, "AA 88 88 AA E3 02 00 00 00 11 03 00 F3 88 AA AA 88", {start}, {}},
      {true, 0, 0, "AA 88 88 AA E3 02 00 00 00 11 00 01 F1 88 AA AA 88", {start}, {}},
      {false, 8, 0, "AA 88 88 AA E3 02 00 00 00 11 08 00 F8 88 AA AA 88", {start}, {}},
      {false, -1, 0, "", {}, {"请选择禁止区域"}},
      {true, -1, 0, "", {}, {"请选择使能区域"}},
      {true, 7, -103, "AA 88 88 AA E3 02 00 00 00 11 07 01 F6 88 AA AA 88", {start}, {"发送失败"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.enable) + " zone " + std::to_string(c.zone));
    Rig rig;
    rig.controls.selected[ctl::kComboZone] = c.zone;
    rig.sendResult = c.sendResult;
    if (c.enable) rig.editor.OnBnClickedEnable();
    else rig.editor.OnBnClickedDisable();
    if (*c.frame) {
      ASSERT_EQ(rig.sent.size(), 1u);
      EXPECT_EQ(rig.sent[0], test::Hex(c.frame));
    } else {
      EXPECT_TRUE(rig.sent.empty());
    }
    EXPECT_EQ(rig.notifier.log, c.log);
    EXPECT_EQ(rig.notifier.boxes, c.boxes);
  }
}

TEST(ZoneEditor, SketchedSector) {
  Rig rig;
  rig.ChooseShape(ZONE_SHAPE_SECTOR_SKETCH);
  EXPECT_FALSE(rig.controls.enabled[ctl::kEditP1X]);
  rig.Click(200, 300);
  rig.Click(500, 300);
  EXPECT_EQ(rig.state.nSectorClicks, 2);
  EXPECT_EQ(rig.state.nRadius1, 1581);  // the first click is (-1500, 500) cm
  EXPECT_EQ(rig.painter.Count("arc 192,192,508,508"), 1);
  rig.Click(400, 300);
  EXPECT_EQ(rig.notifier.boxes.back(), "若想重画图形，请选择清空重画");
  rig.editor.OnBnClickedSet();
  ASSERT_EQ(rig.sent.size(), 1u);
  const std::vector<uint8_t> p = rig.Payload();
  EXPECT_EQ(p[2], ZONE_SHAPE_SECTOR_SKETCH);
  EXPECT_EQ(WordAt(p, 11), 1581);
  EXPECT_EQ(rig.state.nSectorClicks, 0);

  // The other order is refused, leaves no ray, and the count does not wrap below 0.
  rig.Click(500, 300);
  rig.Click(200, 300);
  EXPECT_EQ(rig.notifier.boxes.back(), "P1与原点连接所成夹角应小于P2与原点连接所成夹角");
  EXPECT_EQ(rig.state.nSectorClicks, 0);
  EXPECT_TRUE(rig.painter.Has("pen D3ECFF"));
  rig.state.nSectorClicks = 1;
  rig.editor.DrawSingleSector({1000, 10}, {-1000, 10});  // rule 30 takes two off one click
  EXPECT_EQ(rig.state.nSectorClicks, 0);
}

// Every ray of a sector sketch that is refused or taken back comes off the canvas where
// it was drawn, at any zoom. The rays were erased at points worked back from centimetres
// (the refusal) or at the sector's start point worked out from them (a right click after
// a sector), which zoomed in lie a pixel off the clicks: a ray stayed on the canvas with
// no sector held.
TEST(ZoneEditor, SectorSketchRaysRefusedOrTakenBackLeaveTheCanvas) {
  const Pixel a{355, 318}, b{480, 368}, wrongWay{216, 225}, rightClick{-1, -1};
  const std::vector<Pixel> sequences[] = {
      {b, wrongWay},                        // refused
      {a, b, rightClick, rightClick},       // drawn, then both rays taken back
      {a, b, rightClick, wrongWay},         // second ray taken back, then one refused
  };
  for (const std::vector<Pixel>& clicks : sequences) {
    for (int zoom : {1, 3, 7, 20}) {
      SCOPED_TRACE(std::to_string(zoom) + " " + std::to_string(&clicks - sequences));
      Rig rig;
      rig.ChooseShape(ZONE_SHAPE_SECTOR_SKETCH);
      rig.editor.OnMouseMove(300, 300);
      for (int i = 1; i < zoom; ++i) rig.editor.OnMouseWheel(120);
      rig.painter.ops.clear();
      for (Pixel c : clicks) {
        if (c == rightClick) rig.editor.OnRButtonUp(0, 0);
        else rig.Click(c.x, c.y);
      }
      EXPECT_EQ(rig.state.nSectorClicks, 0);
      // Each ray drawn is last drawn with the erasing pen.
      std::map<std::string, std::string> lastPen;
      std::string pen;
      for (const std::string& op : rig.painter.ops) {
        if (op.rfind("pen ", 0) == 0) pen = op;
        else if (op.rfind("line 350,350 ", 0) == 0 && (lastPen.count(op) || pen == "pen 00008B")) lastPen[op] = pen;
      }
      EXPECT_TRUE(lastPen.count("line 350,350 " + P(clicks[0])));
      for (const auto& [ray, last] : lastPen) EXPECT_EQ(last, "pen D3ECFF") << ray;
    }
  }
}

TEST(ZoneEditor, SketchedPolygon) {
  Rig rig;
  rig.ChooseShape(ZONE_SHAPE_POLYGON_SKETCH);
  rig.Click(300, 300);
  rig.Click(351, 352);  // second click near the origin: an ordinary vertex
  EXPECT_FALSE(rig.state.bPolyClosed);
  rig.editor.OnRButtonUp(0, 0);
  EXPECT_EQ(rig.state.nPolyPoints, 1);
  rig.Click(400, 300);
  rig.editor.OnMouseMove(351, 351);
  EXPECT_TRUE(rig.painter.Has("circle 347,347,353,353"));  // the origin marker
  rig.Click(351, 352);
  EXPECT_TRUE(rig.state.bPolyClosed);
  rig.editor.OnBnClickedSet();
  ASSERT_EQ(rig.sent.size(), 1u);
  const std::vector<uint8_t> p = rig.Payload();
  EXPECT_EQ(p[2], ZONE_SHAPE_POLYGON_SKETCH);
  EXPECT_EQ(WordAt(p, 5), 4500);
  EXPECT_EQ(WordAt(p, 7), 13500);
  EXPECT_EQ(p.size(), 9u + 2 * 181);
  EXPECT_EQ(WordAt(p, 9 + 2 * 90), 500);  // the top edge, 50 pixels up at 10 cm per pixel

  // First edge at a greater angle than the last: refused, and the counters are cleared.
  rig.Click(400, 300);
  rig.Click(300, 300);
  rig.Click(350, 350);
  rig.editor.OnBnClickedSet();
  EXPECT_EQ(rig.notifier.boxes.back(), "多边形的起始边角度必须大于终止边角度,请重绘");
  EXPECT_EQ(rig.sent.size(), 1u);
  rig.editor.OnBnClickedSet();
  EXPECT_EQ(rig.notifier.boxes.back(), "请设置区域");

  // An edge through the blind wedge discards the polygon.
  rig.Click(200, 380);
  rig.Click(500, 380);
  EXPECT_EQ(rig.notifier.boxes.back(), "图形超出限定区域,请重画");
  EXPECT_EQ(rig.state.nPolyPoints, 0);
}

// Choosing the polygon again clears the canvas and its vertices but kept it closed (the
// counters stay for the same shape): "设置" then sent a polygon of no words at 0 degrees
// to the sensor without a word to the operator, and a polygon drawn anew on the empty
// canvas was refused with "若想重画图形，请选择清空重画". The hidden 1440 button forgets
// the vertices the same way (and leaves the polygon closed).
TEST(ZoneEditor, PolygonWithoutItsVerticesIsNotSent) {
  for (const bool byButton : {false, true}) {
    SCOPED_TRACE(byButton ? "vertices forgotten by 1440" : "polygon chosen again");
    Rig rig;
    rig.ChooseShape(ZONE_SHAPE_POLYGON_SKETCH);
    rig.Click(300, 300);
    rig.Click(400, 300);
    rig.Click(350, 350);
    ASSERT_TRUE(rig.state.bPolyClosed);
    if (byButton) rig.editor.OnBnClickedResetCounts();
    else rig.ChooseShape(ZONE_SHAPE_POLYGON_SKETCH);
    EXPECT_EQ(rig.state.nPolyPoints, 0);
    rig.editor.OnBnClickedSet();
    EXPECT_TRUE(rig.sent.empty());
    EXPECT_EQ(rig.notifier.boxes, std::vector<std::string>{"请设置区域"});
    if (byButton) continue;
    for (auto [x, y] : {std::pair{300, 300}, {400, 300}, {350, 350}}) rig.Click(x, y);
    rig.editor.OnBnClickedSet();
    EXPECT_EQ(rig.sent.size(), 1u);
    EXPECT_EQ(rig.notifier.boxes, std::vector<std::string>{"请设置区域"});
  }
}

// Choosing the circle or the sector sketch again wipes the canvas and goes back to zoom 1,
// but the circle (or the first ray) stayed held in pixels of the zoom it was drawn at:
// "设置" sent a circle drawn at zoom 5 five times too large while the canvas was empty,
// a new circle was refused, and a second ray turned the old first one into centimetres at
// the new scale.
TEST(ZoneEditor, SketchWipedByChoosingItsShapeAgainIsNotSent) {
  for (const int shape : {ZONE_SHAPE_SECTOR_SKETCH, ZONE_SHAPE_CIRCLE_SKETCH}) {
    SCOPED_TRACE(shape);
    Rig rig;
    rig.ChooseShape(shape);
    rig.editor.OnMouseMove(300, 300);
    for (int i = 0; i < 4; ++i) rig.editor.OnMouseWheel(120);
    ASSERT_EQ(rig.state.byZoom, 5);
    rig.Click(250, 250);  // a circle, or the first ray, 100 pixels left and up at 2 cm per pixel
    ASSERT_EQ(shape == ZONE_SHAPE_CIRCLE_SKETCH ? rig.state.nCircleCount : rig.state.nSectorClicks, 1);
    rig.ChooseShape(shape);
    EXPECT_EQ(rig.state.byZoom, 1);
    if (shape == ZONE_SHAPE_CIRCLE_SKETCH) {
      rig.editor.OnBnClickedSet();
      EXPECT_TRUE(rig.sent.empty());
      EXPECT_EQ(rig.notifier.boxes, std::vector<std::string>{"请设置区域"});
      rig.notifier.boxes.clear();
      rig.Click(350, 250);  // drawn anew on the empty canvas: 100 pixels at 10 cm per pixel
    } else {
      rig.Click(200, 300);
      rig.Click(500, 300);
    }
    EXPECT_TRUE(rig.notifier.boxes.empty());
    rig.editor.OnBnClickedSet();
    ASSERT_EQ(rig.sent.size(), 1u);
    const std::vector<uint8_t> p = rig.Payload();
    EXPECT_EQ(p[3], 1);  // zoom
    if (shape == ZONE_SHAPE_CIRCLE_SKETCH) EXPECT_EQ(WordAt(p, 9 + 2 * 180), 999);
    else EXPECT_EQ(WordAt(p, 11), 1581);  // the new first ray, (-1500, 500) cm
  }
}

// A polygon that turns back in angle so that its last vertex lies below a ray an earlier
// edge has reached: its profile ran past its own end angle, and the frame went out with
// more words than its start and end angles have rays (352 words for 5 to 126.5 degrees).
// Such a polygon is refused as one drawn the wrong way round; one that turns back and
// then goes on past the rays covered has a profile for its angles and is sent.
TEST(ZoneEditor, PolygonIsSentOnlyWithOneWordPerRayOfItsAngles) {
  struct Case {
    const char* name;
    std::vector<Pixel> clicks;
    bool sent;
  };
  const Case cases[] = {
      {"ends below a ray reached before", {{248, 341}, {495, 352}, {374, 279}, {543, 86}, {350, 350}}, false},
      {"turns back and goes on", {{250, 330}, {300, 250}, {250, 260}, {450, 250}, {350, 350}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.ChooseShape(ZONE_SHAPE_POLYGON_SKETCH);
    rig.editor.OnMouseMove(300, 300);
    for (int i = 0; i < 3; ++i) rig.editor.OnMouseWheel(120);
    ASSERT_EQ(rig.state.byZoom, 4);
    for (const Pixel& click : c.clicks) rig.Click(click.x, click.y);
    ASSERT_TRUE(rig.state.bPolyClosed);
    ASSERT_TRUE(rig.notifier.boxes.empty());
    rig.editor.OnBnClickedSet();
    if (!c.sent) {
      EXPECT_TRUE(rig.sent.empty());
      EXPECT_EQ(rig.notifier.boxes, std::vector<std::string>{"多边形的起始边角度必须大于终止边角度,请重绘"});
      EXPECT_FALSE(rig.state.bPolyClosed);
      continue;
    }
    ASSERT_EQ(rig.sent.size(), 1u);
    const std::vector<uint8_t> p = rig.Payload();
    const int start100 = WordAt(p, 5), end100 = WordAt(p, 7);
    EXPECT_EQ(p.size(), 9u + 2u * std::size_t((end100 - start100) / 50 + 1)) << start100 << " " << end100;
  }
}

// The polygon starts and ends at the sensor. A first click on the sensor (within the
// square that closes a polygon) was taken as a vertex at 90 degrees, the angle of a
// point with x 0, and below the sensor as far round as 252 degrees: the triangle up to
// (250, 250) and (450, 250) went out from 90 degrees on, its left half lost and 0 cm
// straight up; a last vertex clicked just below the sensor sent the polygon on to 243.5
// degrees, outside the field of view.
TEST(ZoneEditor, PolygonClickedOnTheSensorStartsAndEndsThere) {
  struct Case {
    const char* name;
    std::vector<Pixel> clicks;
    int start100, end100;
    std::size_t up;  // the word straight up, -1 none
    int upCm;
  } const cases[] = {
      {"first click on the sensor", {{350, 350}, {250, 250}, {450, 250}, {350, 350}}, 4500, 13500, 90, 1000},
      {"first click below the sensor", {{350, 352}, {250, 250}, {450, 250}, {350, 350}}, 4500, 13500, 90, 1000},
      {"first click beside the sensor", {{348, 349}, {250, 250}, {450, 250}, {350, 350}}, 4500, 13500, 90, 1000},
      {"last vertex below the sensor", {{250, 250}, {351, 352}, {350, 350}}, 4500, 4500, std::size_t(-1), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.ChooseShape(ZONE_SHAPE_POLYGON_SKETCH);
    for (const Pixel& click : c.clicks) rig.Click(click.x, click.y);
    ASSERT_TRUE(rig.state.bPolyClosed);
    rig.editor.OnBnClickedSet();
    ASSERT_EQ(rig.sent.size(), 1u) << (rig.notifier.boxes.empty() ? "" : rig.notifier.boxes.back());
    const std::vector<uint8_t> p = rig.Payload();
    EXPECT_EQ(WordAt(p, 5), c.start100);
    EXPECT_EQ(WordAt(p, 7), c.end100);
    EXPECT_EQ(p.size(), 9u + 2u * std::size_t((c.end100 - c.start100) / 50 + 1));
    if (c.up != std::size_t(-1)) {
      EXPECT_EQ(WordAt(p, 9 + 2 * c.up), c.upCm);
    }
  }
}

TEST(ZoneEditor, PolygonKeepsItsLastVertexForTheClosingClick) {
  Rig rig;
  rig.ChooseShape(ZONE_SHAPE_POLYGON_SKETCH);
  for (int i = 0; i < kMaxPolygonPoints - 1; ++i) rig.Click(250 + 5 * i, 300 - (i % 2));
  EXPECT_EQ(rig.state.nPolyPoints, kMaxPolygonPoints - 1);
  EXPECT_TRUE(rig.notifier.boxes.empty());
  rig.Click(400, 250);
  EXPECT_EQ(rig.notifier.boxes.back(), "若想重画图形，请选择清空重画");
  EXPECT_EQ(rig.state.nPolyPoints, kMaxPolygonPoints - 1);
  rig.Click(350, 350);
  EXPECT_TRUE(rig.state.bPolyClosed);
  EXPECT_EQ(rig.state.nPolyPoints, kMaxPolygonPoints);
}

TEST(ZoneEditor, SketchedCircle) {
  Rig rig;
  rig.ChooseShape(ZONE_SHAPE_CIRCLE_SKETCH);
  rig.Click(360, 340);
  EXPECT_TRUE(rig.painter.Has("circle 348,338,362,352"));  // radius 7 about (355, 345)
  rig.editor.OnBnClickedUndo();
  EXPECT_EQ(rig.state.nCircleCount, 0);
  rig.Click(350, 250);
  rig.editor.OnBnClickedSet();
  ASSERT_EQ(rig.sent.size(), 1u);
  const std::vector<uint8_t> p = rig.Payload();
  EXPECT_EQ(p.size(), 9u + 2 * 361);
  EXPECT_EQ(WordAt(p, 9 + 2 * 180), 999);
}

TEST(ZoneEditor, WheelZoomsOnlyInsideTheCanvas) {
  Rig rig;
  rig.ChooseShape(ZONE_SHAPE_POLYGON_SKETCH);
  // Outside the field (here in the blind wedge, and past the rim) the wheel leaves the
  // polygon being drawn alone, its next edge too: that was drawn from the sensor, while
  // the polygon sent went on from the vertex.
  rig.Click(300, 300);
  for (const Pixel outside : {Pixel{350, 380}, Pixel{680, 350}}) {
    rig.editor.OnMouseMove(outside.x, outside.y);
    rig.editor.OnMouseWheel(120);
  }
  EXPECT_EQ(rig.state.byZoom, 1);
  rig.Click(400, 300);
  EXPECT_TRUE(rig.painter.Has("line 300,300 400,300"));
  EXPECT_EQ(rig.state.nPolyPoints, 2);
  rig.editor.OnMouseMove(300, 300);
  rig.editor.OnMouseWheel(120);  // inside: the polygon starts afresh at the new zoom
  EXPECT_EQ(rig.state.nPolyPoints, 0);
  EXPECT_EQ(rig.state.ptPolyLast, (Pixel{350, 350}));
  rig.editor.OnMouseWheel(-120);
  for (int i = 0; i < 25; ++i) rig.editor.OnMouseWheel(120);
  EXPECT_EQ(rig.state.byZoom, 20);
  EXPECT_FLOAT_EQ(rig.state.fScale, 0.5f);
  for (int i = 0; i < 25; ++i) rig.editor.OnMouseWheel(-120);
  EXPECT_EQ(rig.state.byZoom, 1);
}

// Zoomed in past 10 (under 1 cm per pixel), a click one pixel inside an edge of the
// blind wedge, (200, 501) or (500, 501), truncated to the edge in centimetres and was
// taken: a polygon vertex there, whose profile is worked out in pixels, lies at -45.2 or
// 225.2 degrees, and the polygon went out starting at -45.5 or ending at 225.5 degrees,
// outside the field of view.
TEST(ZoneEditor, SketchZoomedInStaysInsideTheFieldOfView) {
  const std::vector<Pixel> polygons[] = {
      {{200, 501}, {350, 100}, {500, 350}, {350, 350}},
      {{200, 350}, {350, 100}, {500, 501}, {350, 350}},
  };
  for (const std::vector<Pixel>& clicks : polygons) {
    SCOPED_TRACE(P(clicks[0]) + " " + P(clicks[2]));
    Rig rig;
    rig.ChooseShape(ZONE_SHAPE_POLYGON_SKETCH);
    rig.editor.OnMouseMove(300, 300);
    for (int i = 0; i < 19; ++i) rig.editor.OnMouseWheel(120);
    ASSERT_EQ(rig.state.byZoom, 20);
    for (Pixel c : clicks) rig.Click(c.x, c.y);
    EXPECT_EQ(int(rig.state.nPolyPoints), 3);  // the click in the wedge is not a vertex
    rig.editor.OnBnClickedSet();
    for (const std::vector<uint8_t>& f : rig.sent) {
      const std::vector<uint8_t> payload(f.begin() + 10, f.end() - 5);
      EXPECT_GE(WordAt(payload, 5), -4500);
      EXPECT_LE(WordAt(payload, 7), 22500);
    }
  }
}

// The pixels next to the sensor are in the field so that a polygon can be closed there,
// below the sensor too. A sector ray clicked there, at (349, 353), went out starting at
// -72 degrees, in the blind wedge; one straight below, at (350, 353), and a circle
// clicked there were turned straight up (90 degrees) and sent so. The refusal is said at
// the click, as for a sketch that leaves the field. A sector ray clicked on the sensor
// itself, (0, 0) cm, went out too: as the first ray a sector of radius 0, which the
// editor's own query then refused as a sector with P1 at (0, 0); as the second ray one
// that ended straight up, whichever way the operator meant. They are refused as the
// typed sector's P1 and P2 at (0, 0) are, as a sector drawn the wrong way round is.
TEST(ZoneEditor, SectorRayOrCircleNextToTheSensorButBelowItIsNotTaken) {
  struct Case {
    int shape;
    std::vector<Pixel> clicks;
    const char* refusal = "图形超出限定区域,请重画";
  } const cases[] = {
      {ZONE_SHAPE_SECTOR_SKETCH, {{349, 353}, {200, 200}}},
      {ZONE_SHAPE_SECTOR_SKETCH, {{350, 353}, {500, 200}}},
      {ZONE_SHAPE_CIRCLE_SKETCH, {{350, 353}}},
      {ZONE_SHAPE_CIRCLE_SKETCH, {{349, 352}}},
      {ZONE_SHAPE_SECTOR_SKETCH, {{350, 350}, {500, 200}}, "P1的纵横坐标不能同时为0"},
      {ZONE_SHAPE_SECTOR_SKETCH, {{200, 200}, {350, 350}}, "P2的纵横坐标不能同时为0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.shape) + " " + P(c.clicks[0]) + " " + P(c.clicks.back()));
    Rig rig;
    rig.ChooseShape(c.shape);
    for (Pixel p : c.clicks) rig.Click(p.x, p.y);
    rig.editor.OnBnClickedSet();
    EXPECT_TRUE(rig.sent.empty());
    EXPECT_EQ(rig.notifier.boxes, (std::vector<std::string>{c.refusal, "请设置区域"}));
  }
  // Beside or above the sensor they are taken as before.
  Rig rig;
  rig.ChooseShape(ZONE_SHAPE_SECTOR_SKETCH);
  rig.Click(347, 350);
  rig.Click(352, 348);
  EXPECT_EQ(int(rig.state.nSectorClicks), 2);
}

std::vector<uint8_t> Reply(int count, int index, int shape, int zoom, int sens, const std::vector<int>& words) {
  return test::ZoneReplyFrame(count, index, shape, zoom, sens, words);
}

// "查询" forgets a polygon being drawn; its next edge was still drawn from the vertex
// clicked last before, while the polygon sent started at the sensor.
TEST(ZoneEditor, PolygonDrawnAfterAQueryStartsAtTheSensor) {
  Rig rig;
  rig.ChooseShape(ZONE_SHAPE_POLYGON_SKETCH);
  rig.Click(300, 300);
  rig.Click(400, 300);
  rig.editor.OnBnClickedQuery();
  ASSERT_EQ(rig.state.nPolyPoints, 0);
  rig.Click(300, 250);
  EXPECT_TRUE(rig.painter.Has("line 350,350 300,250"));
  EXPECT_FALSE(rig.painter.Has("line 400,300 300,250"));
}

// A sketch drawn while a query's answer was on its way is wiped when the zone queried is
// shown over it; it was still held, so "设置" sent it worked out at the queried zone's
// scale (or, for a sector, with the queried sector's angles and radius) in place of
// asking for a sketch.
TEST(ZoneEditor, SketchWipedByAQueriedZoneIsNotSent) {
  const std::vector<Pixel> sketches[] = {
      {{250, 300}, {450, 250}},                          // sector
      {{450, 250}},                                      // circle
      {{250, 300}, {350, 150}, {450, 250}, {350, 350}},  // polygon
  };
  for (int shape : {ZONE_SHAPE_SECTOR_SKETCH, ZONE_SHAPE_CIRCLE_SKETCH, ZONE_SHAPE_POLYGON_SKETCH}) {
    for (int queried : {0, 8}) {  // the zone, or all zones
      SCOPED_TRACE(std::to_string(shape) + " " + std::to_string(queried));
      const std::vector<Pixel>& sketch = sketches[shape - ZONE_SHAPE_SECTOR_SKETCH];
      Rig rig;
      rig.ChooseShape(shape);
      rig.editor.OnMouseMove(300, 300);
      rig.editor.OnMouseWheel(120);  // zoom 2
      for (Pixel c : sketch) rig.Click(c.x, c.y);
      rig.editor.OnBnClickedSet();
      ASSERT_EQ(rig.sent.size(), 1u);
      const std::vector<uint8_t> p = rig.Payload();
      std::vector<int> words;
      for (std::size_t off = 5; off + 1 < p.size(); off += 2) words.push_back(WordAt(p, off));

      rig.editor.OnMouseWheel(-120);  // zoom 1
      rig.controls.selected[ctl::kComboZone] = queried;
      rig.editor.OnBnClickedQuery();
      // Before the answer; the polygon is left open at its last vertex.
      for (std::size_t i = 0; i < sketch.size() - (shape == ZONE_SHAPE_POLYGON_SKETCH); ++i)
        rig.Click(sketch[i].x, sketch[i].y);
      rig.editor.OnZoneQueryReply(Reply(1, 0, p[2], p[3], p[4], words));
      ASSERT_EQ(rig.notifier.log.back(), "查询成功\n");
      rig.controls.selected[ctl::kComboZone] = 0;
      rig.controls.selected[ctl::kComboSensitivity] = 0;  // all zones leave none chosen
      rig.editor.OnBnClickedSet();
      EXPECT_EQ(rig.sent.size(), 2u);  // the query
      EXPECT_EQ(rig.notifier.boxes, std::vector<std::string>{"请设置区域"});
      if (shape == ZONE_SHAPE_POLYGON_SKETCH) {  // the next polygon starts at the sensor
        rig.Click(300, 250);
        EXPECT_TRUE(rig.painter.Has("line 350,350 300,250"));
      }
    }
  }
}

TEST(ZoneEditor, QueriedSectorIsDrawnAndReadBack) {
  Rig rig;
  rig.controls.selected[ctl::kComboZone] = 0;
  rig.editor.OnBnClickedQuery();
  rig.painter.ops.clear();
  rig.editor.OnZoneQueryReply(Reply(1, 0, 1, 1, 7, {3000, 6000, 0, 1000}));
  EXPECT_EQ(rig.controls.texts[ctl::kReadP1X], "-866");
  EXPECT_EQ(rig.controls.texts[ctl::kReadP1Y], "499");
  EXPECT_EQ(rig.controls.texts[ctl::kReadP2X], "-500");
  EXPECT_EQ(rig.controls.texts[ctl::kReadP2Y], "866");
  EXPECT_EQ(rig.controls.texts[ctl::kReadP3X], " ");
  EXPECT_EQ(rig.controls.selected[ctl::kComboSensitivity], 2);
  EXPECT_EQ(rig.controls.selected[ctl::kComboShape], 1);
  EXPECT_TRUE(rig.painter.Has("pen E546EC"));  // the query pen
  EXPECT_EQ(rig.painter.Count("arc"), 1);
  EXPECT_EQ(rig.notifier.log.back(), "查询成功\n");
}

// The canvas takes a click whose distance from the sensor is under 301 pixels, up to
// 3009 cm at zoom 1. A sector sketched from the rim went out with that radius, past the
// 3000 cm a zone reaches, and the editor's own query of it refused to show it.
TEST(ZoneEditor, SectorSketchedAtTheRimComesBackFromTheSensor) {
  Rig rig;
  rig.ChooseShape(ZONE_SHAPE_SECTOR_SKETCH);
  rig.Click(50, 326);  // (-300, 24) pixels: (-3000, 240) cm, 3009 cm out
  rig.Click(650, 326);
  rig.editor.OnBnClickedSet();
  ASSERT_EQ(rig.sent.size(), 1u);
  const std::vector<uint8_t> p = rig.Payload();
  EXPECT_EQ(WordAt(p, 11), 3000);

  // What the sensor keeps, read back.
  std::vector<int> words;
  for (std::size_t off = 5; off + 1 < p.size(); off += 2) words.push_back(WordAt(p, off));
  rig.editor.OnBnClickedQuery();
  rig.painter.ops.clear();
  rig.editor.OnZoneQueryReply(Reply(1, 0, p[2], p[3], p[4], words));
  EXPECT_EQ(rig.notifier.boxes, std::vector<std::string>{});
  EXPECT_EQ(rig.painter.Count("arc"), 2);  // the field of view and the sector
  EXPECT_EQ(rig.notifier.log.back(), "查询成功\n");
}

// The red hint "输入坐标不能组成扇形，已修正。" speaks of the typed sector drawn with it.
// It stayed up when the canvas was wiped for another picture: beside the default
// rectangle, a sketch, or zones read back.
TEST(ZoneEditor, SectorHintGoesWithTheSectorItWasShownFor) {
  struct Case {
    const char* name;
    std::function<void(Rig&)> next;
  } const cases[] = {
      {"rectangle chosen", [](Rig& rig) { rig.ChooseShape(ZONE_SHAPE_RECT); }},
      {"polygon sketch chosen", [](Rig& rig) { rig.ChooseShape(ZONE_SHAPE_POLYGON_SKETCH); }},
      {"a rectangle read back",
       [](Rig& rig) {
         rig.editor.OnBnClickedQuery();
         rig.editor.OnZoneQueryReply(Reply(1, 0, 0, 1, 3, {9000, 9000, 100, 200}));
       }},
      {"all zones read back",
       [](Rig& rig) {
         rig.controls.selected[ctl::kComboZone] = 8;
         rig.editor.OnBnClickedQuery();
         rig.editor.OnZoneQueryReply(Reply(1, 0, 1, 1, 3, {3000, 6000, 0, 1000}));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.ChooseShape(ZONE_SHAPE_SECTOR);
    rig.Type({"-1000", "-1000", "1000", "-500", "", ""});  // P2 off P1's circle
    rig.editor.OnBnClickedSet();
    ASSERT_EQ(rig.sent.size(), 1u);
    ASSERT_TRUE(rig.controls.shown[ctl::kStaticHint]);
    c.next(rig);
    ASSERT_TRUE(rig.notifier.boxes.empty());
    EXPECT_FALSE(rig.controls.shown[ctl::kStaticHint]);
  }
}

// A sector read back is shown with the angles the sensor holds. They were worked out
// again from its points rebuilt in whole centimetres, which lie a little off its rays:
// the start came out half a degree early, and the outer radius of overlapping sectors,
// taken on that ray, grew past the 3000 cm the editor sent, so the editor refused its
// own zone ("扇形半径大于3000，请重新输入坐标"), alone or among all zones. Overlapping
// sectors starting just off the x axis with an inner radius near 1 m have their inner
// start point rebuilt on the axis (under 1 cm above it), and were refused as typed points
// are with "P1纵坐标为0时，P3纵坐标也应为0", though both start on the same ray.
TEST(ZoneEditor, TypedSectorsComeBackWithTheAnglesSent) {
  struct Case {
    int shape;
    std::array<const char*, 6> typed;
    int start100 = 2750;
    int radius2Slack = 3;  // the rebuilt point's whole centimetres
  } const cases[] = {
      {ZONE_SHAPE_SECTOR, {"-900", "470", "670", "190", "", ""}},
      {ZONE_SHAPE_OVERLAP_SECTOR, {"-900", "470", "670", "190", "0", "1370"}},  // outer radius 2966 cm
      // Radii 100 and 1145 cm; on a ray half a degree off the axis one centimetre of
      // height is 115 cm along it.
      {ZONE_SHAPE_OVERLAP_SECTOR, {"-100", "1", "100", "1", "-100", "10"}, 50, 115},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    Rig rig;
    rig.ChooseShape(c.shape);
    rig.Type(c.typed);
    rig.editor.OnBnClickedSet();
    ASSERT_EQ(rig.sent.size(), 1u);
    const std::vector<uint8_t> p = rig.Payload();
    std::vector<int> words;
    for (std::size_t off = 5; off + 1 < p.size(); off += 2) words.push_back(WordAt(p, off));
    ASSERT_EQ(words[0], c.start100);

    rig.editor.OnBnClickedQuery();
    rig.editor.OnZoneQueryReply(Reply(1, 0, p[2], p[3], p[4], words));
    EXPECT_EQ(rig.notifier.boxes, std::vector<std::string>{});
    EXPECT_EQ(rig.notifier.log.back(), "查询成功\n");
    EXPECT_EQ(Angle100(rig.state.fStartAngle), c.start100);
    EXPECT_EQ(Angle100(rig.state.fEndAngle), words[1]);
    if (c.shape == ZONE_SHAPE_OVERLAP_SECTOR) {
      EXPECT_NEAR(rig.state.nRadius2, words[3], c.radius2Slack);
    }

    rig.controls.selected[ctl::kComboZone] = 8;
    rig.editor.OnBnClickedQuery();
    rig.editor.OnZoneQueryReply(Reply(1, 0, p[2], p[3], p[4], words));
    EXPECT_EQ(rig.notifier.boxes, std::vector<std::string>{});
    ASSERT_GE(rig.notifier.log.size(), 3u);
    EXPECT_EQ(rig.notifier.log[rig.notifier.log.size() - 3], "有效区域为：区域1 \n");
  }
}

// A rectangle's words come in (near, far) pairs: this one has one word left over.
std::vector<uint8_t> RectReplyWithExtraWord() {
  const RectProfile typed = ComputeRectProfile({-100, 100}, {100, 100}, {0, 200});
  std::vector<int> words = {typed.start100, typed.end100};
  for (const NearFar& nf : typed.steps) words.insert(words.end(), {nf.nearCm, nf.farCm});
  words.push_back(5000);
  return Reply(1, 0, 0, 1, 3, words);
}

// The full-range form of a rectangle around the sensor with a corner at (-2500, 2000).
std::vector<uint8_t> RectReplyWithAFarCorner() {
  std::vector<int> words(544, 100);
  words[0] = -4500, words[1] = 22500, words[93] = 2500, words[273] = 2000, words[453] = 2500;
  return Reply(1, 0, 0, 1, 3, words);
}

TEST(ZoneEditor, MalformedRepliesDrawNothing) {
  struct Case {
    const char* name;
    std::vector<uint8_t> reply;
    std::string log, box;
  } cases[] = {
      {"zone index 9", Reply(1, 9, 1, 1, 3, {3000, 6000, 0, 1000}), "查询失败\n", ""},
      {"zoom 0", Reply(1, 0, 5, 0, 3, {0, 100, 5, 5, 5}), "查询失败\n", ""},
      {"too short for a sector", Reply(1, 0, 1, 1, 3, {3000, 6000}), "查询失败\n", ""},
      {"shape 6", Reply(1, 0, 6, 1, 3, {0, 100}), "查询失败\n", ""},
      {"empty payload", test::Hex("AA 88 88 AA F4 01 00 00 00 0F 00 88 AA AA 88"), "", "此区域未设置"},
      {"nothing received", std::vector<uint8_t>(30, 0), "查询失败\n", "未接收到数据"},
      {"cut short", std::vector<uint8_t>{0xAA, 0x88}, "查询失败\n", ""},
      {"rectangle with a lone last word", RectReplyWithExtraWord(), "查询失败\n", ""},
      // Zones the sensor holds that the editor's own rules refuse to draw (set by another
      // tool, say), as an all-zones query lists them as invalid: the refusal's message
      // came up and the log said "查询成功".
      {"sector of 3100 cm", Reply(1, 0, 1, 1, 3, {3000, 6000, 0, 3100}), "查询失败\n",
       "扇形半径大于3000，请重新输入坐标"},
      {"overlapping sectors out to 3100 cm", Reply(1, 0, 2, 1, 3, {3000, 6000, 1000, 3100}), "查询失败\n",
       "扇形半径大于3000，请重新输入坐标"},
      {"sector ending before it starts", Reply(1, 0, 1, 1, 3, {6000, 3000, 0, 1000}), "查询失败\n",
       "P1与原点连接所成夹角应小于P2与原点连接所成夹角"},
      {"rectangle with a corner 32 m out", RectReplyWithAFarCorner(), "查询失败\n",
       "矩形顶点与原点距离超过30m，请重新输入!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.controls.selected[ctl::kComboZone] = 0;
    rig.editor.OnBnClickedQuery();
    rig.painter.ops.clear();
    rig.notifier.log.clear();
    rig.editor.OnZoneQueryReply(c.reply);
    EXPECT_EQ(rig.painter.Count("line") + rig.painter.Count("arc") + rig.painter.Count("circle"), 0);
    EXPECT_EQ(rig.notifier.log.empty() ? "" : rig.notifier.log.back(), c.log);
    EXPECT_EQ(rig.notifier.boxes.empty() ? "" : rig.notifier.boxes.back(), c.box);
  }
}

// The sensor answers each query in turn, so the answer to an earlier query for another
// zone can come after the operator asked for the next one.
TEST(ZoneEditor, ReplyForAnotherZoneThanTheOneAskedForIsNotShown) {
  Rig rig;
  rig.controls.selected[ctl::kComboZone] = 0;
  rig.editor.OnBnClickedQuery();
  rig.controls.selected[ctl::kComboZone] = 2;
  rig.editor.OnBnClickedQuery();
  rig.state.nRadius1 = 123;
  rig.painter.ops.clear();
  rig.notifier.log.clear();
  rig.editor.OnZoneQueryReply(Reply(1, 0, 1, 1, 7, {3000, 6000, 0, 1000}));  // zone 1's, late
  EXPECT_TRUE(rig.painter.ops.empty());
  EXPECT_TRUE(rig.notifier.log.empty());
  EXPECT_EQ(rig.controls.texts.count(ctl::kReadP1X), 0u);
  EXPECT_EQ(rig.controls.selected[ctl::kComboSensitivity], 0);
  EXPECT_EQ(rig.controls.Selected(ctl::kComboShape), -1);
  EXPECT_EQ(rig.state.nRadius1, 123);

  rig.editor.OnZoneQueryReply(Reply(1, 2, 1, 1, 7, {3000, 6000, 0, 500}));  // zone 3's own
  EXPECT_EQ(rig.controls.texts[ctl::kReadP1X], "-433");
  EXPECT_EQ(rig.controls.selected[ctl::kComboShape], ZONE_SHAPE_SECTOR);
  EXPECT_EQ(rig.notifier.log, std::vector<std::string>{"查询成功\n"});
}

// The shape list is set to the queried shape without its change notification; the
// coordinate edits follow it as a shape change would set them.
TEST(ZoneEditor, QueriedShapeSetsTheCoordinateEditsForItsKind) {
  struct Case {
    int chosen, replied;
    bool editable;
  } const cases[] = {
      {ZONE_SHAPE_POLYGON_SKETCH, ZONE_SHAPE_SECTOR, true},
      {ZONE_SHAPE_CIRCLE_SKETCH, ZONE_SHAPE_OVERLAP_SECTOR, true},
      {ZONE_SHAPE_SECTOR, ZONE_SHAPE_SECTOR_SKETCH, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.chosen) + " -> " + std::to_string(c.replied));
    Rig rig;
    rig.ChooseShape(c.chosen);
    rig.controls.selected[ctl::kComboZone] = 0;
    rig.editor.OnBnClickedQuery();
    rig.editor.OnZoneQueryReply(Reply(1, 0, c.replied, 1, 3, {3000, 6000, 500, 1000}));
    ASSERT_EQ(rig.notifier.log.back(), "查询成功\n");
    EXPECT_EQ(rig.controls.selected[ctl::kComboShape], c.replied);
    for (int id : kInputEdits) EXPECT_EQ(rig.controls.enabled[id], c.editable) << id;
  }
}

// A zoom byte of 0 leaves a sketched shape without a scale, but a typed shape does not
// use it: read back alone or in an all-zones cycle, it is shown and counted as valid.
TEST(ZoneEditor, TypedShapesAreShownWhateverTheirZoomByte) {
  Rig rig;
  rig.controls.selected[ctl::kComboZone] = 0;
  rig.editor.OnBnClickedQuery();
  rig.editor.OnZoneQueryReply(Reply(1, 0, 1, 0, 7, {3000, 6000, 0, 1000}));
  EXPECT_EQ(rig.controls.texts[ctl::kReadP1X], "-866");
  EXPECT_EQ(rig.controls.texts[ctl::kReadP2Y], "866");
  EXPECT_EQ(rig.notifier.log.back(), "查询成功\n");

  rig.controls.selected[ctl::kComboZone] = 8;
  rig.editor.OnBnClickedQuery();
  rig.painter.ops.clear();
  rig.editor.OnZoneQueryReply(Reply(2, 0, 1, 0, 3, {3000, 6000, 0, 1000}));
  rig.editor.OnZoneQueryReply(Reply(2, 3, 4, 0, 3, {-4500, 4500, 1000}));  // a circle: no scale
  EXPECT_EQ(rig.painter.Count("arc"), 1);
  const std::vector<std::string> tail(rig.notifier.log.end() - 3, rig.notifier.log.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"有效区域为：区域1 \n",
                                            "无效区域为：区域2 区域3 区域4 区域5 区域6 区域7 区域8 \n", "查询成功\n"}));
}

// The scale an all-zones query fits a rectangle to came from its corners rebuilt with
// the end angle cut to whole degrees, which is another ray than the one whose distances
// are read. A rectangle whose corner lies 2996 cm out was put past 30 m, refused with a
// message and listed as invalid; one ending at 0.5 degrees was rebuilt by the case of
// one ending at 0 and drawn more than twice too large for the canvas.
TEST(ZoneEditor, AllZonesFitsARectangleByItsOwnRays) {
  struct Case {
    CmPoint p1, p2, p3;
    float scale;
  } const cases[] = {
      {{-2635, -1425}, {-2615, -1425}, {0, -881}, 17.97f},
      {{-2900, -9}, {-940, -9}, {0, 11}, 17.4f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.p1.x) + "," + std::to_string(c.p1.y));
    const RectProfile typed = ComputeRectProfile(c.p1, c.p2, c.p3);
    ASSERT_EQ(typed.rule, 0);
    std::vector<int> words = {typed.start100, typed.end100};
    for (const NearFar& nf : typed.steps) words.insert(words.end(), {nf.nearCm, nf.farCm});
    Rig rig;
    rig.controls.selected[ctl::kComboZone] = 8;
    rig.editor.OnBnClickedQuery();
    rig.editor.OnZoneQueryReply(Reply(1, 0, 0, 1, 3, words));
    EXPECT_TRUE(rig.notifier.boxes.empty());
    EXPECT_NEAR(rig.state.fScale, c.scale, c.scale * 0.02f);
    ASSERT_GE(rig.notifier.log.size(), 3u);
    EXPECT_EQ(rig.notifier.log[rig.notifier.log.size() - 3], "有效区域为：区域1 \n");
  }
}

// The sensor's answer that no zone is valid (an empty reply, or a zone count of 0) ends
// the all-zones query: nothing more comes. The editor went on waiting for the cycle, so
// the typed shape set next was drawn at the scale of the shape before, with no axes or
// labels, as an all-zones display draws each zone, until another shape was chosen. So it
// was when a reply of the cycle was lost or came unreadable: "设置" ends the wait.
TEST(ZoneEditor, AllZonesQueryEndedOrLeftLeavesTheNextShapeItsAxes) {
  struct Case {
    const char* name;
    std::vector<uint8_t> reply;
    const char* box;
    const char* log;
  } const cases[] = {
      {"empty reply", test::Hex("AA 88 88 AA F4 01 00 00 00 0F 00 88 AA AA 88"), "所有区域均无效", "\n开始查询区域\n"},
      {"zone count 0", Reply(0, 0, 0, 1, 3, {}), "", "所有区域均无效\n\n"},
      {"one reply of two, the other lost", Reply(2, 0, 1, 1, 3, {3000, 6000, 0, 1000}), "", "\n开始查询区域\n"},
      {"a reply unreadable", std::vector<uint8_t>(20, 0), "未接收到数据", "查询失败\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.ChooseShape(ZONE_SHAPE_RECT);
    rig.controls.selected[ctl::kComboZone] = 8;
    rig.editor.OnBnClickedQuery();
    rig.editor.OnZoneQueryReply(c.reply);
    EXPECT_EQ(rig.notifier.boxes.empty() ? "" : rig.notifier.boxes.back(), c.box);
    EXPECT_EQ(rig.notifier.log.back(), c.log);

    rig.controls.selected[ctl::kComboZone] = 0;
    rig.Type({"-1000", "1000", "1000", "1000", "0", "2000"});
    rig.painter.ops.clear();
    rig.editor.OnBnClickedSet();
    ASSERT_EQ(rig.sent.size(), 2u);
    EXPECT_FLOAT_EQ(rig.state.fScale, RectScale(2236));
    EXPECT_TRUE(rig.painter.Has("pen FF0000"));  // the axes
    EXPECT_TRUE(std::any_of(rig.painter.ops.begin(), rig.painter.ops.end(),
                            [](const std::string& op) { return op.rfind("text ", 0) == 0 && op.ends_with(" P4"); }))
        << "the corners' labels";
  }
}

TEST(ZoneEditor, AllZonesAreDrawnWhenTheLastAnnouncedReplyCame) {
  Rig rig;
  rig.controls.selected[ctl::kComboZone] = 8;
  rig.editor.OnBnClickedQuery();
  rig.painter.ops.clear();
  rig.editor.OnZoneQueryReply(Reply(3, 0, 1, 1, 3, {3000, 6000, 0, 1000}));
  rig.editor.OnZoneQueryReply(Reply(3, 1, 1, 1, 3, {3000, 6000, 0, 500}));
  EXPECT_TRUE(rig.painter.ops.empty());
  rig.editor.OnZoneQueryReply(Reply(3, 4, 4, 2, 3, {-4500, 4500, 1000}));
  EXPECT_EQ(rig.painter.Count("arc"), 2);
  EXPECT_EQ(rig.painter.Count("circle"), 1);
  EXPECT_FLOAT_EQ(rig.state.fScale, 5.994f);
  const std::vector<std::string> tail(rig.notifier.log.end() - 3, rig.notifier.log.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"有效区域为：区域1 区域2 区域5 \n",
                                            "无效区域为：区域3 区域4 区域6 区域7 区域8 \n", "查询成功\n"}));
  EXPECT_FALSE(rig.state.bQueryAllZones);
  EXPECT_EQ(rig.controls.selected[ctl::kComboSensitivity], -1);

  // A cycle cut short is forgotten when the next query is sent.
  rig.editor.OnBnClickedQuery();
  rig.editor.OnZoneQueryReply(Reply(2, 0, 1, 1, 3, {3000, 6000, 0, 1000}));
  rig.editor.OnBnClickedQuery();
  rig.painter.ops.clear();
  rig.editor.OnZoneQueryReply(Reply(2, 1, 1, 1, 3, {3000, 6000, 0, 1000}));
  EXPECT_TRUE(rig.painter.ops.empty());
}

// An all-zones query draws the zones at the scale the largest of them needs (0 when none
// is valid) and leaves a sketch shape chosen. A sketch clicked on that canvas was worked
// out at the query's scale while its frame carries the sketch zoom: with no valid zone
// the circle went out with a diameter of 0, beside a sector of 3000 cm the circle went
// out 1.8 times as large as its zoom says (and a sector past the 3000 cm a zone reaches).
TEST(ZoneEditor, SketchAfterAnAllZonesQueryIsTakenAtItsZoom) {
  struct Case {
    const char* what;
    std::vector<int> reply;  // shape, then the words
  } const cases[] = {
      {"no valid zone", {7, 3000, 6000, 0, 1000}},
      {"a sector of 3000 cm", {ZONE_SHAPE_SECTOR, 3000, 6000, 0, 3000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    rig.ChooseShape(ZONE_SHAPE_CIRCLE_SKETCH);
    rig.controls.selected[ctl::kComboZone] = 8;
    rig.editor.OnBnClickedQuery();
    rig.editor.OnZoneQueryReply(Reply(1, 0, c.reply[0], 1, 3, {c.reply.begin() + 1, c.reply.end()}));
    ASSERT_FALSE(rig.state.bQueryAllZones);

    rig.controls.selected[ctl::kComboZone] = 0;
    rig.controls.selected[ctl::kComboSensitivity] = 0;  // the cycle cleared it
    rig.Click(350, 250);  // 100 pixels up: a diameter of 1000 cm at zoom 1
    rig.Click(350, 250);
    rig.editor.OnBnClickedSet();
    ASSERT_EQ(rig.sent.size(), 2u);  // the query, then the circle
    const std::vector<uint8_t> p = rig.Payload();
    EXPECT_EQ(p[2], ZONE_SHAPE_CIRCLE_SKETCH);
    EXPECT_EQ(p[3], 1);                     // zoom 1: 10 cm per pixel
    EXPECT_EQ(WordAt(p, 9 + 2 * 180), 999);  // the ray straight up
  }
}

TEST(ZoneEditor, ShapeChangeKeepsCountersOnlyForTheSameShape) {
  Rig rig;
  rig.ChooseShape(ZONE_SHAPE_POLYGON_SKETCH);
  rig.Click(300, 300);
  rig.state.nSectorClicks = 1;
  rig.controls.selected[ctl::kComboShape] = ZONE_SHAPE_POLYGON_SKETCH;
  rig.editor.OnSelchangeShape();
  EXPECT_EQ(rig.state.nSectorClicks, 1);
  rig.ChooseShape(ZONE_SHAPE_RECT);
  EXPECT_EQ(rig.state.nSectorClicks, 0);
  EXPECT_TRUE(rig.controls.enabled[ctl::kEditP1X]);
  rig.editor.OnBnClickedClearLog();
  EXPECT_EQ(rig.controls.texts[ctl::kLogPane], " ");
}

}  // namespace
}  // namespace vesko::zones

namespace vesko::zones {
namespace {

TEST(ZoneDialogTemplate, ControlsAsTheEditorNamesThem) {
  const DialogTemplate& t = ZoneDialogTemplate();
  EXPECT_EQ(t.id, kZoneDlg);
  EXPECT_EQ(t.caption, "对话");
  using K = ControlKind;
  struct Row {
    int id;
    K kind;
    bool visible;
  } rows[] = {
      {ctl::kComboShape, K::ComboBox, true},  {ctl::kComboSensitivity, K::ComboBox, true},
      {ctl::kComboZone, K::ComboBox, true},   {ctl::kStaticHint, K::Static, false},
      {ctl::kBtnSet, K::Button, true},        {ctl::kBtnQuery, K::Button, true},
      {ctl::kBtnDisable, K::Button, true},    {ctl::kBtnEnable, K::Button, true},
      {ctl::kLogPane, K::RichEdit, true},     {ctl::kBtnClearLog, K::Button, true},
      {ctl::kBtnClearRedraw, K::Button, true}, {ctl::kBtnResetCounts, K::Button, false},
      {ctl::kBtnUndo, K::Button, false},      {ctl::kBtnResend, K::Button, false},
      {ctl::kEditMinWidth, K::Edit, false},   {ctl::kEditUnused, K::Edit, false},
      {ctl::kSliderZoom, K::Slider, false},   {ctl::kEditZoom, K::Edit, false},
  };
  for (const Row& r : rows) {
    const ControlTemplate* c = t.Find(r.id);
    ASSERT_NE(c, nullptr) << r.id;
    EXPECT_EQ(c->kind, r.kind) << r.id;
    EXPECT_EQ(c->visible, r.visible) << r.id;
  }
  for (int id : kInputEdits) EXPECT_FALSE(t.Find(id)->readOnly) << id;
  for (int id : kReadBackEdits) EXPECT_TRUE(t.Find(id)->readOnly) << id;
  EXPECT_EQ(t.Find(ctl::kComboShape)->entries.size(), 6u);
  EXPECT_EQ(t.Find(ctl::kComboSensitivity)->entries.size(), 5u);
  EXPECT_EQ(t.Find(ctl::kComboZone)->entries.back(), "全部区域");
  // The canvas fits: the axes reach pixel 670 across and 665 down.
  EXPECT_GE(t.width * t.pxPerDluX, 670);
  EXPECT_GE(t.height * t.pxPerDluY, 665);
  for (const ControlTemplate& c : t.controls)
    if (c.visible) {
      EXPECT_GE(c.rect.x * t.pxPerDluX, kCanvasWidth) << c.id << " " << c.caption;
    }
}

}  // namespace
}  // namespace vesko::zones
