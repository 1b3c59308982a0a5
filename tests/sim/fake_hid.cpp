/*
 * Simulates HID devices in-process for tests: FakeHidBackend keeps every device in a path-keyed
 * map and the plugged ones in a list that sets the enumeration order, and Open hands out
 * FakeHidHandle objects that share the Device through a shared_ptr, so an Unplug is seen by
 * handles already open. Handles read and consume the backend's fault switches and counters
 * directly as a friend, so a switch set on the backend applies to the next call on every open
 * handle. Written reports are logged and, when a controller model sits behind the device, passed
 * to it as one USB command.
 */
#include "sim/fake_hid.h"

#include <algorithm>
#include <cstring>

namespace vellisk::sim {

class FakeHidHandle : public HidHandle {
public:
    FakeHidHandle(FakeHidBackend& backend, std::shared_ptr<FakeHidBackend::Device> dev)
        : backend_(backend), dev_(std::move(dev)) {}

    int WriteReport(std::span<const std::uint8_t> report) override {
        // The checks run in a fixed order: an unplugged device reports gone even while hung, and a
        // pending failure is used up before the report's length is checked, so even a malformed
        // report consumes one.
        if (!dev_->plugged) return kHidErrDeviceGone;
        if (backend_.hung) return TimedOut();
        if (backend_.failWrites > 0) {
            --backend_.failWrites;
            // A time-out failure goes through TimedOut, so it costs the transfer time on the clock
            // like the hung case; other codes return at once.
            return backend_.writeError == kHidErrTimedOut ? TimedOut() : backend_.writeError;
        }
        // Only a report exactly OutputReportLength bytes long with report ID 0 in its first byte
        // is accepted; a rejected report is not logged.
        if (report.size() != dev_->info.OutputReportLength || report[0] != 0) return kHidErrInvalidParameter;
        dev_->reports.emplace_back(report.begin(), report.end());
        if (dev_->model) {
            // One report is one command: a packet text ("S...") fills the payload, any other
            // command is as long as its letter says.
            std::string payload(reinterpret_cast<const char*>(report.data()) + 1, report.size() - 1);
            const char c = payload[0];
            std::size_t len = payload.size();
            // A non-packet command is cut to the length the model gives it, so the zero padding
            // after a short command never reaches the model; min keeps that length within the
            // payload.
            if (c != 'S' && c != 's') len = std::min(len, dev_->model->CommandLength(payload, LinkKind::Usb));
            dev_->model->Receive(std::string_view(payload).substr(0, len), LinkKind::Usb);
        }
        return kHidOk;
    }

    int ReadIndexedString(int index, std::span<std::uint8_t> out, std::size_t& got) override {
        // got is reset first so every failing path reports zero bytes, and stringReads counts
        // failed calls too.
        got = 0;
        ++backend_.stringReads;
        if (!dev_->plugged) return kHidErrDeviceGone;
        if (backend_.hung) return TimedOut();
        // readsBeforeFailing delays pending failures: with failReads 2 and readsBeforeFailing 1,
        // the next read is answered, the two after it fail, and later reads succeed again.
        if (backend_.failReads > 0 && backend_.readsBeforeFailing > 0) {
            --backend_.readsBeforeFailing;
        } else if (backend_.failReads > 0) {
            --backend_.failReads;
            return backend_.readError == kHidErrTimedOut ? TimedOut() : backend_.readError;
        }
        // Only indexes 10 to 15 are served, and only by a device with a model.
        if (!dev_->model || index < 10 || index > 15) return kHidErrNotFunctioning;
        const UsbStateString s = dev_->model->UsbString(index);
        // The copy is cut to the caller's buffer and no terminator is added; got is the byte
        // count.
        got = std::min(out.size(), s.size());
        std::memcpy(out.data(), s.data(), got);
        return kHidOk;
    }

private:
    // Advances the injected clock by the transfer time-out when one is set; without a clock it
    // returns at once.
    int TimedOut() {
        if (backend_.clock) backend_.clock->SleepMs(backend_.transferTimeoutMs);
        return kHidErrTimedOut;
    }

    FakeHidBackend& backend_;
    std::shared_ptr<FakeHidBackend::Device> dev_;
};

std::string FakeHidBackend::Add(const std::string& vendor, const std::string& product, const std::string& serial,
                                ControllerModel* model, bool quiet) {
    auto d = std::make_shared<Device>();
    // next_ is incremented first, so paths and product IDs start at 1 and never repeat, even after
    // unplugging.
    d->info.Path = "fake-hid:" + std::to_string(++next_);
    d->info.VendorId = 0x1234;
    d->info.ProductId = static_cast<std::uint16_t>(next_);
    d->info.Manufacturer = vendor;
    d->info.Product = product;
    d->info.Serial = serial;
    // Readable is fixed here, so changing unreadableIdentity later affects only devices added
    // afterwards.
    d->info.Readable = !unreadableIdentity;
    d->model = model;
    const std::string path = d->info.Path;
    // The map keeps unplugged devices so At, Reports and open handles still reach them; order_
    // holds only plugged paths.
    devices_[path] = std::move(d);
    order_.push_back(path);
    if (!quiet) SignalChange();
    return path;
}

std::string FakeHidBackend::AddMachine(ControllerModel& model, const std::string& product, const std::string& serial,
                                       bool quiet) {
    return Add("DranHolt", product, serial, &model, quiet);
}

void FakeHidBackend::Unplug(const std::string& path, bool signal) {
    // at() throws std::out_of_range for an unknown path; unplugging twice changes nothing more.
    devices_.at(path)->plugged = false;
    order_.erase(std::remove(order_.begin(), order_.end(), path), order_.end());
    if (signal) SignalChange();
}

void FakeHidBackend::SignalChange() {
    // The flag stays set until TakeDeviceChange reads it, so several changes before one poll merge
    // into one.
    change_ = true;
    if (wake_) wake_();
}

std::vector<HidDeviceInfo> FakeHidBackend::Enumerate() {
    ++enumerations;
    std::vector<HidDeviceInfo> out;
    for (const std::string& p : order_) out.push_back(devices_.at(p)->info);
    return out;
}

std::unique_ptr<HidHandle> FakeHidBackend::Open(const std::string& path, int& error) {
    ++opens;
    auto it = devices_.find(path);
    // A missing or unplugged device is reported as kHidErrFileNotFound even when openError is set.
    if (it == devices_.end() || !it->second->plugged) {
        error = kHidErrFileNotFound;
        return nullptr;
    }
    if (openError != kHidOk) {
        error = openError;
        return nullptr;
    }
    error = kHidOk;
    return std::make_unique<FakeHidHandle>(*this, it->second);
}

bool FakeHidBackend::TakeDeviceChange() {
    const bool c = change_;
    change_ = false;
    return c;
}

}  // namespace vellisk::sim
