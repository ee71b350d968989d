// The window system's entries that tests use, as a platform plugin hands events over
// (Qt's platform interface, exported by QtGui): a wheel turn, the desktop's focus
// moving to a window, or away to another program's (null), and a window's close box.
#pragma once

#include <QPoint>
#include <QPointF>
#include <QWindow>

QT_BEGIN_NAMESPACE
class Q_GUI_EXPORT QWindowSystemInterface {
 public:
  struct DefaultDelivery;
  struct SynchronousDelivery;
  static bool handleWheelEvent(QWindow* window, const QPointF& local, const QPointF& global, QPoint pixelDelta,
                               QPoint angleDelta, Qt::KeyboardModifiers mods, Qt::ScrollPhase phase,
                               Qt::MouseEventSource source);
  template <typename Delivery = DefaultDelivery>
  static void handleWindowActivated(QWindow* window, Qt::FocusReason reason = Qt::OtherFocusReason);
  template <typename Delivery = DefaultDelivery>
  static bool handleCloseEvent(QWindow* window);
};
QT_END_NAMESPACE
