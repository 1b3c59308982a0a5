#pragma once
// The system's requests to end the program: SIGTERM (logout, shutdown), SIGINT (Ctrl+C in the
// terminal) and SIGHUP (the terminal went away). The handler does nothing but write the signal's
// number into a pipe that the GUI thread watches, so the program ends as a close does, from its
// event loop, after it has put the machine in a safe state. Signals that arrive together (a
// service manager sends SIGTERM and SIGHUP one after the other) are one request. A signal that
// comes once the program has said it may (ForceFromNow: the request was taken and the machine
// had its time) ends the process at once: the system or the user does not want to wait.
//
// One object at a time: it installs the handlers when made and puts back the previous ones when
// it goes.
namespace vellisk {

class EndSignals {
public:
    EndSignals();
    ~EndSignals();
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // The end of the pipe to watch for reading; -1 when the pipe could not be made (the signals
    // then keep their previous handling).
    int ReadFd() const { return readFd_; }
    // Takes the signals that arrived since the last call and returns the number of the first
    // one, 0 if none. Several taken at once count as one.
    int Take();
    // From now on a signal ends the process at once (exit status 128 + its number).
    void ForceFromNow();

private:
    int readFd_ = -1;
    int writeFd_ = -1;
    bool installed_ = false;
};

}  // namespace vellisk
