#pragma once
// The operator's mouse and keys as the window system delivers them: to the top-level window at
// the place of the widget (or holding the focus), which hands them on through the application's
// and the window's filters to the widget under the pointer. A test that sends straight to a
// widget skips those filters, and with them the faults that live there.
#include <QPoint>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace vellisk::test {

// The window-system window that holds `w` (its top-level widget's window).
inline QWindow* WindowOf(QWidget* w) { return w->window()->windowHandle(); }

// `local` (default: the widget's centre) in the coordinates of the window that holds `w`.
inline QPoint WindowPos(QWidget* w, QPoint local = QPoint(-1, -1)) {
    if (local.x() < 0 || local.y() < 0) local = w->rect().center();
    return w->mapTo(w->window(), local);
}

// A click at `w`'s place, delivered to its top-level window.
inline void ClickAt(QWidget* w, QPoint local = QPoint(-1, -1), Qt::MouseButton button = Qt::LeftButton,
                    Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::mouseClick(WindowOf(w), button, mods, WindowPos(w, local));
}
inline void PressAt(QWidget* w, QPoint local = QPoint(-1, -1), Qt::MouseButton button = Qt::LeftButton) {
    QTest::mousePress(WindowOf(w), button, Qt::NoModifier, WindowPos(w, local));
}
inline void ReleaseAt(QWidget* w, QPoint local = QPoint(-1, -1), Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseRelease(WindowOf(w), button, Qt::NoModifier, WindowPos(w, local));
}

// A key given to the top-level window that holds `w`; the window hands it to its focus widget.
inline void KeyTo(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(WindowOf(w), key, mods);
}
inline void KeyDownTo(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyPress(WindowOf(w), key, mods);
}
inline void KeyUpTo(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyRelease(WindowOf(w), key, mods);
}

}  // namespace vellisk::test
