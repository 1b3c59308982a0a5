/*
 * Keeps one list of HID device objects built from the backend's enumeration, and keeps that list
 * in step with plug and unplug events. A device opens its backend handle only when needed, to
 * write a report or to read an indexed string. A process-wide flag lets only one controller live
 * at a time. Devices move between free, checked out and unplugged. DeviceChanged and Enumerate
 * both survive handlers that reshape the list, because they find each device again by its pointer.
 */
#include "machine_link/hid_controller.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <span>

namespace vellisk {

namespace {
// Set by the constructor and cleared by the destructor or by a failed first scan, so a second
// controller is refused only while one is alive.
std::atomic<bool> g_controllerExists{false};
}

// ---- device ----

TJvHidDevice::TJvHidDevice(TJvHidDeviceController& controller, const HidDeviceInfo& info)
    : controller_(controller), info_(info) {
    // Only readable devices copy their attributes and report lengths; the others keep the zero
    // defaults.
    if (info_.Readable) {
        attributes_ = {info_.VendorId, info_.ProductId, info_.VersionNumber};
        caps_ = {info_.InputReportLength, info_.OutputReportLength};
    } else {
        // A device that cannot be opened keeps empty identity texts and zero attributes.
        info_.Manufacturer.clear();
        info_.Product.clear();
        info_.Serial.clear();
    }
}

TJvHidDevice::~TJvHidDevice() { CloseFile(); }

bool TJvHidDevice::OpenFile() {
    if (handle_) return true;
    // A device that cannot be opened has not taken anything: never the "not functioning" code,
    // which the USB link counts as a sent report.
    if (!pluggedIn_ || !(checkedOut_ || enumerating_)) {
        lastError_ = kHidErrFileNotFound;
        return false;
    }
    int error = kHidOk;
    handle_ = controller_.backend_.Open(info_.Path, error);
    // A failed open that reports kHidOk still leaves an error code, so LastError never reads as
    // success after a failure.
    if (!handle_) lastError_ = error == kHidOk ? kHidErrFileNotFound : error;
    return handle_ != nullptr;
}

void TJvHidDevice::CloseFile() { handle_.reset(); }

bool TJvHidDevice::WriteFile(const std::uint8_t* buffer, std::size_t length, std::size_t& written) {
    written = 0;
    if (!OpenFile()) return false;
    const int r = handle_->WriteReport(std::span<const std::uint8_t>(buffer, length));
    if (r != kHidOk) {
        lastError_ = r;
        return false;
    }
    // The report is counted as written in full or not at all.
    written = length;
    return true;
}

bool TJvHidDevice::GetIndexedString(int index, std::uint8_t* buffer, std::size_t length) {
    std::memset(buffer, 0, length);
    // Unlike WriteFile, this never opens the device, so the caller must call OpenFile first.
    if (!handle_) {
        lastError_ = kHidErrFileNotFound;
        return false;
    }
    std::size_t got = 0;
    const int r = handle_->ReadIndexedString(index, std::span<std::uint8_t>(buffer, length), got);
    if (r != kHidOk) {
        // Zeroed again on failure, so a failed read leaves no partial bytes in the buffer.
        std::memset(buffer, 0, length);
        lastError_ = r;
        return false;
    }
    return true;
}

void TJvHidDevice::Unplug() {
    CloseFile();
    pluggedIn_ = false;
    if (OnUnplug) {
        // The handler is moved out and cleared before it runs, so it fires at most once, even if
        // it leads to the same device being unplugged again.
        auto handler = std::move(OnUnplug);
        OnUnplug = nullptr;
        handler(*this);
    }
}

// ---- controller ----

TJvHidDeviceController::TJvHidDeviceController(HidBackend& backend) : backend_(backend) {
    // exchange sets the flag and returns the old value in one atomic step, so two constructors
    // racing each other cannot both get past this check.
    if (g_controllerExists.exchange(true))
        throw EControllerError("Only one TJvHidDeviceController allowed per program");
    try {
        list_ = ScanDevices();
    } catch (...) {
        g_controllerExists = false;
        throw;
    }
}

TJvHidDeviceController::~TJvHidDeviceController() {
    // Checked-out devices are unplugged so that their owners learn of it; then all go.
    for (auto& d : list_)
        if (d->checkedOut_ && d->pluggedIn_) d->Unplug();
    list_.clear();
    g_controllerExists = false;
}

std::vector<std::unique_ptr<TJvHidDevice>> TJvHidDeviceController::ScanDevices() {
    std::vector<std::unique_ptr<TJvHidDevice>> out;
    for (const HidDeviceInfo& info : backend_.Enumerate()) out.push_back(std::make_unique<TJvHidDevice>(*this, info));
    return out;
}

std::size_t TJvHidDeviceController::IndexOf(const TJvHidDevice* device) const {
    for (std::size_t i = 0; i < list_.size(); ++i)
        if (list_[i].get() == device) return i;
    // list_.size() stands for "not found"; callers compare against it.
    return list_.size();
}

void TJvHidDeviceController::SetOnDeviceChange(TDeviceChangeEvent handler) {
    onDeviceChange_ = std::move(handler);
    // Assigning a null handler does not use up the single immediate call.
    if (!deviceChangeFired_ && onDeviceChange_) {
        deviceChangeFired_ = true;
        onDeviceChange_(*this);
    }
}

int TJvHidDeviceController::Enumerate() {
    int calls = 0;
    for (std::size_t i = 0; i < list_.size(); ++i) {
        TJvHidDevice* dev = list_[i].get();
        if (!dev->pluggedIn_) continue;
        ++calls;
        bool goOn = true;
        // This flag lets OpenFile open a free device while the handler runs.
        dev->enumerating_ = true;
        if (onEnumerate_) goOn = onEnumerate_(*dev, static_cast<int>(i));
        // The handler may have replaced or removed list entries; find the device again.
        const std::size_t at = IndexOf(dev);
        if (at < list_.size()) {
            dev->enumerating_ = false;
            if (!dev->checkedOut_) dev->CloseFile();
            // The loop resumes from the device's new place. Example: the device was at 2 and the
            // handler erased entry 0, so at is 1, i becomes 1 and entry 2 is visited next. A
            // device no longer in the list leaves i unchanged.
            i = at;
        }
        if (!goOn) break;
    }
    return calls;
}

TJvHidDevice* TJvHidDeviceController::CheckOutByIndex(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= list_.size()) return nullptr;
    TJvHidDevice* dev = list_[static_cast<std::size_t>(index)].get();
    if (dev->checkedOut_ || !dev->pluggedIn_) return nullptr;
    dev->checkedOut_ = true;
    return dev;
}

void TJvHidDeviceController::CheckIn(TJvHidDevice*& device) {
    if (!device) return;
    const std::size_t at = IndexOf(device);
    device->CloseFile();
    if (at < list_.size()) {
        if (device->pluggedIn_)
            device->checkedOut_ = false;
        else
            list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(at));
    }
    device = nullptr;
}

void TJvHidDeviceController::FreeDevice(TJvHidDevice*& device) {
    if (!device) return;
    const std::size_t at = IndexOf(device);
    if (at < list_.size()) {
        if (device->pluggedIn_) {
            HidDeviceInfo info = device->info_;
            // The old object is destroyed here. Its replacement is free and has no handle and no
            // OnUnplug.
            list_[at] = std::make_unique<TJvHidDevice>(*this, info);
        } else {
            list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(at));
        }
    }
    device = nullptr;
}

void TJvHidDeviceController::DeviceChanged() {
    try {
        std::vector<std::unique_ptr<TJvHidDevice>> fresh = ScanDevices();
        auto inFresh = [&](const std::string& path) {
            return std::any_of(fresh.begin(), fresh.end(), [&](const auto& d) { return d->info_.Path == path; });
        };
        bool changed = false;
        // Devices that went (or were unplugged before) are unplugged; free ones leave the list.
        for (std::size_t i = list_.size(); i-- > 0;) {
            TJvHidDevice* dev = list_[i].get();
            if (inFresh(dev->info_.Path) && dev->pluggedIn_) continue;
            if (dev->pluggedIn_) {
                changed = true;
                dev->Unplug();
            }
            // A held device stays listed, unplugged, until its owner checks it in or frees it.
            if (!dev->checkedOut_) list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(i));
        }
        // Devices already known and plugged in stay as they are; the others are added.
        for (auto& d : fresh) {
            const bool known = std::any_of(list_.begin(), list_.end(), [&](const auto& old) {
                // A path that returns while its old object is still held unplugged gets a second,
                // new object appended.
                return old->pluggedIn_ && old->info_.Path == d->info_.Path;
            });
            if (known) continue;
            list_.push_back(std::move(d));
            changed = true;
        }
        if (changed && onDeviceChange_) onDeviceChange_(*this);
    } catch (...) {
        // A failure while following the devices must not take the program down.
    }
}

bool TJvHidDeviceController::HandleDeviceChangeSignal() {
    if (!backend_.TakeDeviceChange()) return false;
    DeviceChanged();
    return true;
}

}  // namespace vellisk
