#pragma once
// The program's waits on the machine (a go-to of START, homing, a hold, the spindle's spin-up)
// run on the GUI thread. While one runs the windows repaint, timers fire and the status bar
// says the machine is busy and how to stop it, but of the operator's input only STOP gets
// through: Space or Escape anywhere, a click on a STOP button (marked with MarkStop), and the
// machine's own STOP key (the command layer watches that one). A click counts wherever the window
// system hands it over first: to the top-level window that shows the button (its QWindow, which
// would pass it on to the widget under the pointer) or to the button itself. Every other key,
// click, wheel turn and window close given during the wait is dropped, not delivered once it
// ends, so no menu command, panel control, dialog or close runs inside another command; the
// release of a key or of the left mouse button is dropped too, but told to the release listener
// (a jog runs from press to release, also when the release falls in a wait). A message box that
// the wait itself opens takes its input as usual.
#include <QObject>
#include <QPointer>
#include <functional>

class QLabel;
class QStatusBar;
class QTimer;
class QWidget;

namespace vellisk {
class CommandLayer;
}

namespace vellisk::ui {

class MachineWaitGate : public QObject {
public:
    // `bar` gets the busy word while a wait runs.
    MachineWaitGate(CommandLayer& layer, QStatusBar* bar, const QString& busyText);
    ~MachineWaitGate() override;
    MachineWaitGate(const MachineWaitGate&) = delete;
    MachineWaitGate& operator=(const MachineWaitGate&) = delete;

    // A button whose click ends the wait.
    static void MarkStop(QWidget* button);
    // Told of each release given during a wait (a key's, not its auto-repeat, or the left mouse
    // button's); the event is dropped all the same.
    void SetReleaseListener(std::function<void(QEvent*)> listener) { releaseListener_ = std::move(listener); }
    // The command layer's keep-alive: one round of the event loop with the operator's input
    // shut out but for STOP.
    void KeepAlive();
    // Input dropped during waits since the start (for the tests).
    int Dropped() const { return dropped_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool FromModalOpenedInside(QObject* watched) const;
    void Stop();
    void TellRelease(QEvent* event);

    CommandLayer& layer_;
    QLabel* label_ = nullptr;
    QTimer* hide_ = nullptr;
    std::function<void(QEvent*)> releaseListener_;
    QPointer<QWidget> modalAtEntry_;
    int depth_ = 0;
    int dropped_ = 0;
};

}  // namespace vellisk::ui
