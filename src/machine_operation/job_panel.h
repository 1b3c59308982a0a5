#pragma once
// What job control and the control panel need of each other.
//
// The control panel owns the program's timer, parks and resumes the machine (hold and continue)
// and shows the machine's state. Job control starts jobs (START, Repeat, the selected-figure
// commands, the bitmap burn). Job control reaches the panel through `JobPanel`; the panel's
// timer turns the machine's own START, STOP and continue keys into job-control commands through
// `PanelJobCommands`. The program joins the two at start-up; tests put a recording fake on
// either side.
#include "machine_operation/job_session.h"

namespace vellisk {

// What job control needs of the control panel.
class JobPanel {
public:
    virtual ~JobPanel() = default;
    // Parks a job that runs from the controller's memory: "Q", the tool lifted and moved off;
    // true when the job is held. Job control holds the session meanwhile.
    virtual bool Hold() = 0;
    // Takes the held job back up: back to the held point, spindle or laser on, "K"; true when
    // the job runs again.
    virtual bool Continue() = 0;
    // Jog, homing and move controls on or off (off while a job runs).
    virtual void EnableMotionControls(bool on) = 0;
    // Speed and power bars on or off (off while a burn runs unpaused).
    virtual void EnableSpeedPower(bool on) = 0;
    // The panel's timer off and on again (around the parallel-port transfer, which has its own).
    virtual void StopTimer() = 0;
    virtual void StartTimer() = 0;
    // One status refresh of the panel, as its timer does it; the burn asks for it between lines
    // (always on the GUI thread).
    virtual void RefreshStatus() = 0;
    // Before a job is made for the newer controller: the machine on the link names itself once
    // per connection, and its model is put in force.
    virtual void IdentifyMachine() {}
};

// What the control panel needs of job control: the commands behind the machine's own keys.
class PanelJobCommands {
public:
    virtual ~PanelJobCommands() = default;
    // The session that everyone who talks to the machine takes (see job_session.h).
    virtual JobSession& Session() = 0;
    // The session's state now (job control first lets go of a held job whose connection went).
    virtual JobState State() { return Session().State(); }
    virtual void Start1Click() = 0;        // START key (key byte 0x08)
    virtual void Wstrzymaj1Click() = 0;    // STOP key (0x10), the panel's STOP: hold the job or pause the burn
    virtual void Kontynuacja1Click() = 0;  // continue key (0x20): take the held job up or the paused burn
    // Another machine model than the one in force has answered on the link (a reconnect to
    // another machine at the same address): the job file made for the previous model must not
    // go to this one.
    virtual void MachineModelChanged() {}
};

}  // namespace vellisk
