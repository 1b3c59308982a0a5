#pragma once
// The control panel's link pump, the program's only periodic driver. On every timer event it
// wakes the Ethernet watch, takes up what the links have for the main thread (Ethernet texts,
// USB plug and unplug), feeds the job streamer while a job streams, and refreshes the status
// (every fifth event while streaming, not while a bitmap burn runs unpaused). The status
// refresh holds a job after STOP, watches the link, turns the machine's own START, STOP and
// continue keys into job-control commands, polls the machine's state and has manual control
// and the display show it.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "machine_operation/manual_control.h"
#include "machine_operation/panel_display.h"
#include "machine_operation/panel_shared.h"

namespace vellisk {

class tEthernetCzuwanie;

class LinkPump {
public:
    static constexpr int kIntervalFast = 10;
    static constexpr int kIntervalNormal = 100;
    // Timer events before a failed identity read of a connected machine is tried again.
    static constexpr int kIdentifyRetryTicks = 30;
    static constexpr int kIntervalIdleArm = 500;
    static constexpr int kIntervalNoLink = 3000;

    LinkPump(PanelShared& shared, PanelDisplay& display, ManualControl& manual);
    ~LinkPump();
    LinkPump(const LinkPump&) = delete;
    LinkPump& operator=(const LinkPump&) = delete;

    void Timer1Timer();
    // The status refresh.
    void Tick();

    // Once per connection of the newer controller (USB machine plugged in, Ethernet connected):
    // the machine's identity is read and its model put in force before anything is made for it,
    // so that a job is never written with the step sizes of the start-up default. The timer asks
    // once per connection (a controller that does not answer would hold the window for the
    // identity's whole time limit on every event); `askAgain` asks again until the machine has
    // named itself (before a job).
    void IdentifyMachine(bool askAgain);
    // The machine has just named itself (here, or at the panel's creation or activation): its
    // model is put in force and kept in "typ.txt" when the file names another one or is missing.
    // A model other than the one in force (named by "typ.txt" or by the machine before) is told
    // to the operator with both names; a job streaming or held for the previous model ends, and
    // job control is told so that it does not send that model's job file again.
    void TakeIdentity();
    // The model now in force is the one the program knows the machine by (read from "typ.txt").
    void NoteModelInForce();
    // The model "typ.txt" in the program folder names (its first line); none without the file.
    std::optional<std::string> KeptMachineType() const;

    std::int64_t TickCount() const { return ticks_; }
    std::int64_t StreamerTickCount() const { return streamerTicks_; }

private:
    std::filesystem::path MachineTypeFile() const;
    // Keeps the model in force in "typ.txt" (written whole).
    void KeepMachineType();
    // The machine's keys of the second status byte.
    void MachineKeys();
    // One key: run when the session allows its request now, else refused with a word.
    template <typename F>
    void MachineKey(JobRequest request, TextId key, F run);
    // The START and continue presses read by whoever had the session since the last refresh:
    // they were not for it, nor for what comes after it. Those in `acted` were acted on (the
    // command they started read the same press again) and go without a word.
    void KeysWhileTaken(std::uint8_t acted);
    void ShowStatus();
    void ModelChanged(const std::string& before);
    // The streamer is fed in `state`: a stream is open and it is what runs.
    bool Feeds(JobState state) const;

    PanelShared& s_;
    PanelDisplay& display_;
    ManualControl& manual_;
    std::unique_ptr<tEthernetCzuwanie> ethernetWatch_;
    int tickDivider_ = 0;
    bool inTick_ = false;
    bool inTimer_ = false;         // the timer event runs (a message box inside it runs the timer again)
    bool identified_ = false;      // the machine on the link now has named itself
    bool asked_ = false;           // its identity was asked for on this connection
    int askAgainIn_ = 0;           // timer events until an identity read that failed is tried again
    std::string modelInForce_;     // the model text the program knows the machine by ("" none)
    std::string modelKeyInForce_;  // and its code and parameter set
    std::int64_t ticks_ = 0;
    std::int64_t streamerTicks_ = 0;
    unsigned letGoSeen_ = 0;         // the session's let-go count at the last look at the keys
    bool keysOfOccupation_ = false;  // the next keys read were pressed while an occupation lasted
};

}  // namespace vellisk
