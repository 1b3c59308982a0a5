#pragma once
// A drawing that loads for long: after the first second the main frame's status bar shows how
// much of the file has been read, and the windows keep painting (the panel's timer and the
// links keep running, so a job streams on). The operator's input waits meanwhile, except for
// Escape, which stops the load; every other key, click and close asked of a window during the
// load is dropped, so nothing starts in the middle of it.
#include <QElapsedTimer>
#include <QObject>
#include <QString>

class QStatusBar;

namespace vellisk::ui {

class LoadWatch : public QObject {
public:
    // `text` leads the progress shown in `bar` (the file's name follows it).
    LoadWatch(QStatusBar* bar, QString text, QString file);
    ~LoadWatch() override;
    LoadWatch(const LoadWatch&) = delete;
    LoadWatch& operator=(const LoadWatch&) = delete;

    // The load has read `fraction` of its file (0 to 1). Returns false once the load is to stop.
    bool Tick(double fraction);
    // Stops the load at its next step (the program ends).
    void Stop() { stopped_ = true; }
    bool Stopped() const { return stopped_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QStatusBar* bar_;
    QString text_, file_;
    QElapsedTimer clock_;
    qint64 lastLook_ = 0;
    bool stopped_ = false;
    bool inside_ = false;
};

}  // namespace vellisk::ui
